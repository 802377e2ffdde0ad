/*
 * Turns the running mean of captured frames into an 8-bit index picture for ColourMap's palettes.
 * It also keeps the scale a presentation image was shown with in that image's text. render adds
 * the frame to mean_ and forms each pixel's summed value less k dark means. It marks saturated and
 * defective pixels to skip, measures the percentiles, picks the scale and maps each value to a
 * level. renderCurrentsReference repeats these steps plainly from the frames of the mean and must
 * match byte for byte.
 */
#include "acquisition/CurrentsPicture.h"

#include "acquisition/Conversion.h"

#include <algorithm>

namespace quorin {
namespace {

// Level = value × a + b, with a and b taking the scale's low end to level 0 and its high end to the
// top. A scale narrower than one value's current is widened to it.
struct LevelMapping {
    float a;
    float b;
};

LevelMapping levelMapping(ColourScale scale, double nanoAmperesPerValue) {
    // With 254 levels over 0 … 10 nA and 0.01 nA per value, this gives 25.4 levels per nA, a =
    // 0.254 and b = 0. The floor on the span keeps a zero-width scale from dividing by zero.
    const double span = std::max(scale.high - scale.low, nanoAmperesPerValue);
    const double levelsPerNanoAmpere = levelCount / span;
    return {static_cast<float>(nanoAmperesPerValue * levelsPerNanoAmpere),
            static_cast<float>(-scale.low * levelsPerNanoAmpere)};
}

inline std::uint8_t levelIndex(std::int32_t value, LevelMapping m) {
    const float t = static_cast<float>(value) * m.a + m.b;
    // Clamping comes before the int conversion, so values below the scale land on level 0 and
    // those above it on level 253. For positive t the truncating cast is the floor.
    const int level = t >= levelCount - 1 ? levelCount - 1 : t > 0 ? static_cast<int>(t) : 0;
    return static_cast<std::uint8_t>(firstLevelIndex + level);
}

std::optional<ColourScale> inNanoAmperes(std::optional<QuantilePair> values, double nanoAmperesPerValue) {
    if (!values)
        return std::nullopt;
    return ColourScale{values->low * nanoAmperesPerValue, values->high * nanoAmperesPerValue};
}

// The automatic scale follows the smoothed percentiles; a frame without any pixel to measure keeps
// the scale as it was, or spans the whole range.
ColourScale scaleFor(const PictureSettings& settings, std::optional<ColourScale> percentiles,
                     ContrastSmoother& smoother, const Conversion& conversion) {
    if (!settings.autoContrast)
        return {settings.low, settings.high};
    // A measured frame advances the smoother. Without one, the last smoothed scale stands; before
    // any, the scale runs from 0 to the current of a full-scale sample.
    if (percentiles) {
        const QuantilePair smoothed = smoother.next({percentiles->low, percentiles->high});
        return {smoothed.low, smoothed.high};
    }
    if (const auto smoothed = smoother.smoothed())
        return {smoothed->low, smoothed->high};
    return {0, conversion.current(frame::fullScale)};
}

std::uint32_t darkCodes(const PictureSettings& settings, std::size_t p) {
    // A dark reference of the wrong size counts as none, as it does in render.
    return settings.dark && settings.dark->size() == frame::pixelCount ? signalCodes((*settings.dark)[p]) : 0;
}

bool defective(const PictureSettings& settings, std::size_t p) {
    return settings.defects && settings.defects->size() == frame::pixelCount && (*settings.defects)[p] != 0;
}

} // namespace

namespace {
const QString lowKey = QStringLiteral("Quorin scale low");
const QString highKey = QStringLiteral("Quorin scale high");
const QString mapKey = QStringLiteral("Quorin colour map");
} // namespace

void setShownScale(QImage& picture, const ShownScale& shown) {
    // Seventeen significant digits let shownScaleOf read back the same doubles.
    picture.setText(lowKey, QString::number(shown.scale.low, 'g', 17));
    picture.setText(highKey, QString::number(shown.scale.high, 'g', 17));
    picture.setText(mapKey,
                    shown.map == ColourMap::Viridis ? QStringLiteral("viridis") : QStringLiteral("grey"));
}

std::optional<ShownScale> shownScaleOf(const QImage& picture) {
    bool lowOk = false, highOk = false;
    const double low = picture.text(lowKey).toDouble(&lowOk);
    const double high = picture.text(highKey).toDouble(&highOk);
    // A picture lacking either number has no scale. A missing or unknown map name reads as
    // Viridis.
    if (!lowOk || !highOk)
        return std::nullopt;
    return ShownScale{{low, high},
                      picture.text(mapKey) == QLatin1String("grey") ? ColourMap::Grey : ColourMap::Viridis};
}

double nanoAmperesPerCode(const Conversion& conversion) {
    // The current of the sample one above zeroSignal, that is, the nA a single code adds.
    return conversion.current(frame::zeroSignal + 1);
}

CurrentsFrame CurrentsPicture::render(const CapturedFramePtr& frame, const PictureSettings& settings,
                                      cv::Mat& indices) {
    const bool sameRun = mean_.continues(*frame);
    const std::vector<std::uint32_t>* dark =
        settings.dark && settings.dark->size() == frame::pixelCount ? settings.dark.get() : nullptr;
    // The smoothing restarts when the mean starts a new run, when the dark reference changes
    // (compared by pointer), or when automatic contrast is just switched on.
    if (!sameRun || dark != lastDark_ || (settings.autoContrast && !lastAuto_))
        smoother_.restart();
    lastDark_ = dark;
    lastAuto_ = settings.autoContrast;
    mean_.add(frame, settings.averaging);

    const auto k = static_cast<std::int32_t>(mean_.count());
    const std::uint32_t* sums = mean_.sums().data();
    const std::uint8_t* saturated = mean_.saturated().data();
    if (dark) {
        const std::uint32_t* d = dark->data();
        for (std::size_t p = 0; p < frame::pixelCount; ++p)
            values_[p] =
                static_cast<std::int32_t>(sums[p]) - k * static_cast<std::int32_t>(signalCodes(d[p]));
    } else {
        std::copy(sums, sums + frame::pixelCount, values_.begin());
    }
    const bool defects = settings.defects && settings.defects->size() == frame::pixelCount;
    if (defects) {
        const std::uint8_t* defect = settings.defects->data();
        for (std::size_t p = 0; p < frame::pixelCount; ++p)
            skip_[p] = saturated[p] | defect[p];
    } else {
        std::copy(saturated, saturated + frame::pixelCount, skip_.begin());
    }

    // The value is a sum over k frames, so nA per value is nA per code divided by k, using the
    // added frame's conversion.
    const double perValue = nanoAmperesPerCode(frame->conversion) / k;
    CurrentsFrame result;
    result.percentiles =
        inNanoAmperes(quantiles(values_, skip_, contrastLowQuantile, contrastHighQuantile), perValue);
    result.scale = scaleFor(settings, result.percentiles, smoother_, frame->conversion);
    const LevelMapping mapping = levelMapping(result.scale, perValue);
    indices.create(frame::side, frame::side, CV_8UC1);
    std::uint8_t* out = indices.ptr<std::uint8_t>();
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        out[p] = saturated[p] != 0 ? saturatedIndex : levelIndex(values_[p], mapping);
    return result;
}

CurrentsFrame renderCurrentsReference(std::span<const CapturedFramePtr> frames,
                                      const PictureSettings& settings, std::optional<QuantilePair> smoothed,
                                      cv::Mat& indices) {
    const auto k = static_cast<std::int32_t>(frames.size());
    std::vector<std::int32_t> values(frame::pixelCount);
    std::vector<std::uint8_t> skip(frame::pixelCount), saturated(frame::pixelCount);
    for (std::size_t p = 0; p < frame::pixelCount; ++p) {
        std::int32_t sum = 0;
        for (const CapturedFramePtr& f : frames) {
            sum += static_cast<std::int32_t>(signalCodes(f->samples[p]));
            // A pixel counts as saturated when any frame of the mean has a sample at or above
            // fullScale.
            saturated[p] = saturated[p] || f->samples[p] >= frame::fullScale;
        }
        values[p] = sum - k * static_cast<std::int32_t>(darkCodes(settings, p));
        skip[p] = saturated[p] || defective(settings, p);
    }
    // Uses the newest frame's conversion, as render does with the frame it adds.
    const Conversion& conversion = frames.back()->conversion;
    const double perValue = nanoAmperesPerCode(conversion) / k;
    ContrastSmoother smoother;
    // Continues from the smoothing state render had before this frame, so both take the same step.
    smoother.set(smoothed);
    CurrentsFrame result;
    result.percentiles =
        inNanoAmperes(quantilesReference(values, skip, contrastLowQuantile, contrastHighQuantile), perValue);
    result.scale = scaleFor(settings, result.percentiles, smoother, conversion);
    const LevelMapping mapping = levelMapping(result.scale, perValue);
    indices.create(frame::side, frame::side, CV_8UC1);
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        indices.at<std::uint8_t>(static_cast<int>(p / frame::side), static_cast<int>(p % frame::side)) =
            saturated[p] ? saturatedIndex : levelIndex(values[p], mapping);
    return result;
}

} // namespace quorin
