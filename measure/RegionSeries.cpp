/*
 * Keeps the region's points in arrival order, each timed in seconds from the first point after
 * construction or the last clear. Every add and every span change trims the front so only the span
 * before the newest point remains; pausing ignores new points and keeps the old.
 */
#include "measure/RegionSeries.h"

namespace quorin::measure {

void RegionSeries::add(Clock::time_point time, double mean, double standardDeviation) {
    if (paused_)
        return;
    if (!origin_)
        origin_ = time;
    points_.push_back({std::chrono::duration<double>(time - *origin_).count(), mean, standardDeviation});
    dropOld();
}

void RegionSeries::clear() {
    points_.clear();
    origin_.reset();
}

void RegionSeries::setSpan(std::chrono::seconds span) {
    span_ = span;
    dropOld();
}

void RegionSeries::dropOld() {
    if (points_.empty())
        return;
    // A newest point at 75.2 s with a 60 s span drops points before 15.2 s; one at exactly 15.2 s
    // stays. The loop relies on times rising from front to back.
    const double oldest = points_.back().seconds - static_cast<double>(span_.count());
    while (points_.front().seconds < oldest)
        points_.pop_front();
}

QByteArray RegionSeries::csv() const {
    QByteArray text("time_s,mean_nA,std_nA\n");
    for (const Point& p : points_) {
        text += QByteArray::number(p.seconds, 'f', 3);
        text += ',';
        text += QByteArray::number(p.mean, 'g', 7);
        text += ',';
        text += QByteArray::number(p.standardDeviation, 'g', 7);
        text += '\n';
    }
    return text;
}

} // namespace quorin::measure
