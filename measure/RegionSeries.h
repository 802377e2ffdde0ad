// The mean current of the region over time: the newest points within a span (60 s unless changed),
// pause, clear, and the series as CSV.
#pragma once

#include <QByteArray>

#include <chrono>
#include <deque>
#include <optional>

namespace quorin::measure {

class RegionSeries {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds defaultSpan{60};

    struct Point {
        double seconds; // since the first point after the last clear
        double mean;    // nA
        double standardDeviation;
    };

    // Ignored while paused. Points older than the span before the newest are dropped.
    void add(Clock::time_point time, double mean, double standardDeviation);
    void setPaused(bool paused) { paused_ = paused; }
    // Forgets every point and the time origin: the next point is at 0 s.
    void clear();
    void setSpan(std::chrono::seconds span);
    std::chrono::seconds span() const { return span_; }

    const std::deque<Point>& points() const { return points_; }

    // "time_s,mean_nA,std_nA", then one line a point; the numbers in the C locale whatever the
    // process locale: time with millisecond resolution, currents with 7 significant digits.
    QByteArray csv() const;

private:
    void dropOld();

    std::deque<Point> points_;
    std::optional<Clock::time_point> origin_;
    std::chrono::seconds span_ = defaultSpan;
    bool paused_ = false;
};

} // namespace quorin::measure
