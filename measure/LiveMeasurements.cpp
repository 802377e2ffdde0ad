/*
 * Holds the newest frame and the region. Each added frame recomputes the statistics, appends the
 * mean and deviation to the series and feeds the rate meter. setRegion recomputes from the same
 * frame, and profile and pixel read the newest frame on demand.
 */
#include "measure/LiveMeasurements.h"

#include "acquisition/CalibrationFiles.h"
#include "measure/SensorRegion.h"

namespace quorin::measure {

// Before the first frame: nothing counted, over the whole frame, on the scale of the default range.
LiveMeasurements::LiveMeasurements() : region_(sensorFrame()) {
    const CapturedFrame defaults;
    statistics_.region = region_;
    statistics_.fullScale = fullScaleCurrent(defaults.conversion.rangeFactor, defaults.conversion.int0Time);
}

void LiveMeasurements::addFrame(CapturedFramePtr frame, std::uint64_t skipped) {
    // The reset comes before skipped is added, so frames skipped just before a new capture's first
    // frame count towards that capture.
    if (frame && latest_ && frame->capture != latest_->capture) {
        taken_ = 0;
        skipped_ = 0;
        rate_.reset();
    }
    skipped_ += skipped;
    // A null frame adds only its skipped count and keeps the previous frame and statistics.
    if (!frame)
        return;
    ++taken_;
    latest_ = std::move(frame);
    statistics_ = frameStatistics(*latest_, region_);
    series_.add(latest_->time, statistics_.mean, statistics_.standardDeviation);
    rate_.add(latest_->sequence, latest_->time);
}

void LiveMeasurements::setRegion(QRect region) {
    const QRect clipped = clippedToSensor(region);
    // An empty clip falls back to the whole frame, so the region is never empty.
    region_ = clipped.isEmpty() ? sensorFrame() : clipped;
    series_.clear();
    if (latest_)
        statistics_ = frameStatistics(*latest_, region_);
}

bool LiveMeasurements::wholeFrame() const {
    return region_ == sensorFrame();
}

LineProfile LiveMeasurements::profile() const {
    return latest_ ? lineProfile(*latest_, region_, axis_) : LineProfile{axis_, 0, 0, {}};
}

std::optional<PixelReading> LiveMeasurements::pixel(QPoint sensorPixel) const {
    if (!latest_ || !sensorFrame().contains(sensorPixel) || latest_->samples.size() != frame::pixelCount)
        return std::nullopt;
    const std::uint32_t code =
        latest_->samples[static_cast<std::size_t>(sensorPixel.y() * frame::side + sensorPixel.x())];
    return PixelReading{sensorPixel, code, latest_->conversion.current(code)};
}

} // namespace quorin::measure
