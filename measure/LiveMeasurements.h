// What the Measurements window shows, without the window: the frames taken from the hand-over, the
// region of interest, the statistics of the newest frame over it, its mean over time, the measured
// frame rate and the value of any one pixel. A headless caller can drive it the same way.
#pragma once

#include "acquisition/CapturedFrame.h"
#include "measure/FrameRateMeter.h"
#include "measure/FrameStatistics.h"
#include "measure/LineProfile.h"
#include "measure/RegionSeries.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

namespace quorin::measure {

struct PixelReading {
    QPoint pixel; // QPoint(column, row), board coordinates
    std::uint32_t code = 0;
    double current = 0; // nA
};

class LiveMeasurements {
public:
    LiveMeasurements();

    // A frame taken from the hand-over and the frames it replaced unseen. The first frame of another
    // capture starts the counts and the frame rate over, as the acquisition loop starts its own.
    void addFrame(CapturedFramePtr frame, std::uint64_t skipped);

    // A new region (clipped to the sensor; empty means the whole frame) starts a new time series,
    // since the old one measured other pixels.
    void setRegion(QRect region);
    QRect region() const { return region_; }
    bool wholeFrame() const;

    void setProfileAxis(ProfileAxis axis) { axis_ = axis; }

    const CapturedFramePtr& latest() const { return latest_; }
    const FrameStatistics& statistics() const { return statistics_; } // of the newest frame
    LineProfile profile() const;
    RegionSeries& series() { return series_; }
    const RegionSeries& series() const { return series_; }
    std::optional<double> framesPerSecond() const { return rate_.framesPerSecond(); }
    // Of the newest frame's capture.
    std::uint64_t framesTaken() const { return taken_; }
    std::uint64_t framesSkipped() const { return skipped_; }

    // The pixel in the newest frame; none before the first frame or off the sensor.
    std::optional<PixelReading> pixel(QPoint sensorPixel) const;

private:
    CapturedFramePtr latest_;
    QRect region_;
    ProfileAxis axis_ = ProfileAxis::Row;
    FrameStatistics statistics_;
    RegionSeries series_;
    FrameRateMeter rate_;
    std::uint64_t taken_ = 0;
    std::uint64_t skipped_ = 0;
};

} // namespace quorin::measure
