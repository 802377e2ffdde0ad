// The colour maps of the currents picture, as palettes of 256 colours over an 8-bit index picture.
#pragma once

#include <array>
#include <cstdint>

namespace quorin {

enum class ColourMap { Viridis, Grey };

// Index 0 is outside the frame (black, like the grey picture's border); 1 … 254 are the map's levels
// from the low end of the scale to the high end; 255 marks a saturated pixel.
inline constexpr std::uint8_t outsideIndex = 0;
inline constexpr std::uint8_t firstLevelIndex = 1;
inline constexpr int levelCount = 254;
inline constexpr std::uint8_t saturatedIndex = 255;

// 0xFFRRGGBB, as QRgb and as Qt's RGB32 images store a pixel.
using Palette = std::array<std::uint32_t, 256>;

// Viridis (perceptually uniform, readable in grey and by most colour-blind eyes) is OpenCV's table;
// grey runs from black to white. A saturated pixel is red, a colour neither map has.
const Palette& palette(ColourMap map);

inline constexpr std::uint32_t saturatedColour = 0xFFFF0000u;

} // namespace quorin
