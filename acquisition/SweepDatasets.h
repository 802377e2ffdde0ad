// The summary of a voltage sweep, added to its closed recording file:
//
//   /sweep/voltage   float64 S, the channel's voltage at each step; attribute units = "V"
//   /sweep/mean      float32 S × 256 × 256, each pixel's mean current over the step's frames, nA
//   /sweep/std       float32 S × 256 × 256, their standard deviation (population, as numpy's std), nA
//   /sweep attributes  channel (the DAC channel's name), framesPerStep (K)
//   /entry/sweep     NXdata, @signal = "mean", @axes = ["voltage", ".", "."]: hard links to /sweep/mean
//                    (@interpretation = "image") and /sweep/voltage; the entry's default plot from then on
//
// The frames of step s are frames s·K to s·K + K − 1 of /frames.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <QString>

#include <vector>

namespace quorin {

// Per-pixel mean and standard deviation of currents, frame by frame.
class PixelStatistics {
public:
    PixelStatistics();
    void add(const CapturedFrame& frame);
    int frames() const { return frames_; }
    void appendMean(std::vector<float>& out) const;
    void appendStd(std::vector<float>& out) const;

private:
    std::vector<double> sum_;
    std::vector<double> sumOfSquares_;
    std::vector<float> currents_; // one frame, converted
    int frames_ = 0;
};

struct SweepSummary {
    QString channel;
    int framesPerStep = 0;
    std::vector<double> voltages; // one a step
    std::vector<float> mean;      // steps × frame::pixelCount
    std::vector<float> std;
};

// Adds /sweep to the file at `path`. Returns "Cannot write <path>: <why>", or empty on success.
QString addSweepDatasets(const QString& path, const SweepSummary& summary);

} // namespace quorin
