// The currents picture: each pixel's current in nA (the running mean of the last N frames, less the
// dark reference when asked), mapped through a colour map between the two ends of a scale.
#pragma once

#include "acquisition/ColourMap.h"
#include "acquisition/Contrast.h"
#include "acquisition/RunningMean.h"

#include <QImage>

#include <opencv2/core/mat.hpp>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quorin {

// How the picture is made. The default is the grey picture between the level maps.
struct PictureSettings {
    bool currents = false; // "Currents"; otherwise "Grey levels"
    ColourMap map = ColourMap::Viridis;
    bool autoContrast = true; // the smoothed percentiles; otherwise low … high
    double low = 0;           // nA, the fixed scale
    double high = 10;
    int averaging = 1; // frames in the running mean: 1, 2, 4, 8 or 16
    // Full-OFF means subtracted, pixel by pixel; none: no subtraction.
    std::shared_ptr<const std::vector<std::uint32_t>> dark;
    // Pixel classes of the defect map (non-zero: defective), left out of the percentiles; none: all.
    std::shared_ptr<const std::vector<std::uint8_t>> defects;
};

// The percentiles the automatic contrast spans.
inline constexpr double contrastLowQuantile = 0.005;
inline constexpr double contrastHighQuantile = 0.995;

// The currents at the first and at the last level of the map, nA.
struct ColourScale {
    double low = 0;
    double high = 0;
    bool operator==(const ColourScale&) const = default;
};

// One picture: its index picture (256 × 256 CV_8UC1 in the board's pixel order, ColourMap's indices),
// the scale it was mapped with, and the percentiles of its values (none when every pixel was left out).
struct CurrentsFrame {
    ColourScale scale;
    std::optional<ColourScale> percentiles;
};

// A pixel's value: the sum of its signalCodes over the k frames of the mean, less k times the
// signalCodes of its dark mean; its current is value × nA per code / k.
// Its level: ⌊value × a + b⌋ in single precision, a and b taking the scale's low end to level 0 and its
// high end to the top, clamped to the levels; a pixel saturated in any frame of the mean is saturated.
class CurrentsPicture {
public:
    // Adds the frame to the running mean and maps the mean into `indices`.
    CurrentsFrame render(const CapturedFramePtr& frame, const PictureSettings& settings, cv::Mat& indices);

    const RunningMean& mean() const { return mean_; }
    // The smoothing state before the next frame (for the reference).
    std::optional<QuantilePair> smoothed() const { return smoother_.smoothed(); }

private:
    RunningMean mean_;
    ContrastSmoother smoother_;
    std::vector<std::int32_t> values_ = std::vector<std::int32_t>(frame::pixelCount);
    std::vector<std::uint8_t> skip_ = std::vector<std::uint8_t>(frame::pixelCount);
    const std::vector<std::uint32_t>* lastDark_ = nullptr;
    bool lastAuto_ = false;
};

// The same picture made plainly from the frames of the mean (oldest first): each pixel summed over
// them, the percentiles from a sorted copy, the smoothing continued from `smoothed`. The reference
// render matches byte for byte.
CurrentsFrame renderCurrentsReference(std::span<const CapturedFramePtr> frames,
                                      const PictureSettings& settings, std::optional<QuantilePair> smoothed,
                                      cv::Mat& indices);

// The scale and map a presentation image of the currents picture was made with, carried by the image
// (as its orientation is), so the colour bar beside a picture always tells that picture's scale.
struct ShownScale {
    ColourScale scale;
    ColourMap map = ColourMap::Viridis;
};
void setShownScale(QImage& picture, const ShownScale& shown);
// None for a grey picture.
std::optional<ShownScale> shownScaleOf(const QImage& picture);

// nA of one code above zero signal in this conversion.
double nanoAmperesPerCode(const Conversion& conversion);

} // namespace quorin
