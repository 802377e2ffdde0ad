/*
 * Builds each of the two 256-entry palettes once, on first use, and hands out references to them.
 * Each palette turns an 8-bit index picture's entries into 0xFFRRGGBB colours by stretching a
 * 256-entry OpenCV ramp over the 254 level indices.
 */
#include "acquisition/ColourMap.h"

#include <opencv2/imgproc.hpp>

namespace quorin {
namespace {

// The map's 256 entries spread over the 254 levels, both ends kept.
Palette makePalette(ColourMap map) {
    cv::Mat ramp(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        ramp.at<std::uint8_t>(0, i) = static_cast<std::uint8_t>(i);
    cv::Mat colours; // B, G, R
    if (map == ColourMap::Viridis)
        cv::applyColorMap(ramp, colours, cv::COLORMAP_VIRIDIS);
    else
        cv::cvtColor(ramp, colours, cv::COLOR_GRAY2BGR);
    Palette palette{};
    palette[outsideIndex] = 0xFF000000u;
    for (int level = 0; level < levelCount; ++level) {
        // Rounded level × 255 / 253 keeps both ends: level 0 gives entry 0, level 253 gives 255,
        // and level 1 gives (255 + 126) / 253 = 1.
        const int entry = (level * 255 + (levelCount - 1) / 2) / (levelCount - 1);
        const cv::Vec3b bgr = colours.at<cv::Vec3b>(0, entry);
        palette[static_cast<std::size_t>(firstLevelIndex + level)] =
            0xFF000000u | std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
    }
    palette[saturatedIndex] = saturatedColour;
    return palette;
}

} // namespace

const Palette& palette(ColourMap map) {
    static const Palette viridis = makePalette(ColourMap::Viridis);
    static const Palette grey = makePalette(ColourMap::Grey);
    return map == ColourMap::Viridis ? viridis : grey;
}

} // namespace quorin
