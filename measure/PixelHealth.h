// The health of every pixel, read from the latest Full-OFF and Full-ON references: dead, hot and noisy
// pixels, and defective gate lines (rows) and data lines (columns). Every threshold is set by the
// panel's own robust statistics — the median and the median absolute deviation of the whole panel —
// so a panel's normal spread is never mistaken for defects.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quorin::measure {

// One class per pixel. A pixel on a defective line is of the line, whatever else it is; otherwise dead
// before hot before noisy.
enum class PixelClass : std::uint8_t { Good, Dead, Hot, Noisy, Line };
inline constexpr int pixelClassCount = 5;
inline constexpr std::array<const char*, pixelClassCount> pixelClassNames = {"good", "dead", "hot", "noisy",
                                                                             "line"};

namespace health {

// How far outside the panel's spread a value must lie, in units of the robust standard deviation
// σ = 1.4826 × MAD (the standard deviation a normally distributed panel would have). At 6σ a normal
// panel flags one good pixel in five hundred million, so none of its 65,536. Real panels have heavier
// tails than normal ones; the floors below keep a very uniform panel (tiny σ) from flagging pixels
// that are merely a little off.
inline constexpr double outlierSigmas = 6.0;
inline constexpr double madToSigma = 1.4826;

// Dead: a response (Full-ON − Full-OFF) below half the panel's median as well. Below that a pixel
// sees too little of the light for its references to stretch it into the picture.
inline constexpr double deadResponseShare = 0.5;

// Hot: a dark level (Full-OFF) above the panel's by a tenth of the panel's median response as well:
// such a pixel's leakage eats a tenth of its range.
inline constexpr double hotExcessShareOfResponse = 0.1;

// Noisy: dark noise at least twice the panel's median as well. With 15 frames each pixel's noise is
// itself only known to about ±20 %, so twice the median is far outside the estimate's own spread.
inline constexpr double noisyNoiseFactor = 2.0;

// A line is defective when more than half its pixels are defective…
inline constexpr double lineDefectiveShare = 0.5;
// …or when its median response departs from its neighbours' (the median of the medians of up to
// lineNeighbours lines on each side, so one bad neighbour does not move it) by more than
// outlierSigmas σ of all lines' departures, and by at least a quarter: neighbouring data lines of a
// good panel differ by their amplifiers' gain, rarely by more than a tenth.
inline constexpr int lineNeighbours = 2;
inline constexpr double lineDepartureShare = 0.25;

} // namespace health

// What the evaluation reads: the trimmed means of both references in codes, and the temporal noise of
// each in nA, all in the board's pixel order.
struct HealthReferences {
    std::span<const std::uint32_t> onMean;
    std::span<const std::uint32_t> offMean;
    std::span<const float> offNoise;
    std::span<const float> onNoise; // may be empty
};

// The median and σ = 1.4826 × MAD of a set of values.
struct RobustSpread {
    double median = 0;
    double sigma = 0;
    bool operator==(const RobustSpread&) const = default;
};

struct HealthThresholds {
    double deadBelow = 0;       // response, codes
    double hotAbove = 0;        // dark level, codes
    double noisyAbove = 0;      // dark noise, nA
    double rowDeparture = 0;    // relative departure of a row's median response from its neighbours'
    double columnDeparture = 0; // the same for a column
    bool operator==(const HealthThresholds&) const = default;
};

struct PixelHealth {
    std::vector<PixelClass> classes; // 65,536 in the board's pixel order (row-major)
    std::vector<int> rows;           // defective gate lines, ascending
    std::vector<int> columns;        // defective data lines, ascending
    std::array<int, pixelClassCount> counts{};
    RobustSpread response;        // Full-ON − Full-OFF, codes
    RobustSpread dark;            // Full-OFF, codes
    RobustSpread noise;           // Full-OFF temporal noise, nA
    double brightNoiseMedian = 0; // Full-ON temporal noise, nA (0 when unknown)
    HealthThresholds thresholds;
    // False when Full-ON is not brighter than Full-OFF: no pixel can then be called dead and no line
    // departs.
    bool responseUsable = true;
    std::vector<float> noiseMap; // the Full-OFF noise, nA; empty when the health was read from a file

    int defective() const { return classes.empty() ? 0 : static_cast<int>(classes.size()) - counts[0]; }
    int count(PixelClass c) const { return counts[static_cast<std::size_t>(c)]; }
    // One byte a pixel in the board's pixel order, its class code (0 good, 1 dead, 2 hot, 3 noisy, 4 on a
    // defective line): non-zero marks a defective pixel. Empty without classes.
    std::vector<std::uint8_t> defectMask() const;
    bool operator==(const PixelHealth&) const = default;
};

// Makes every pixel of the defective rows and columns a Line pixel and counts the classes again.
void markDefectiveLines(PixelHealth& health);

// The evaluation of one pair of references. The spans hold 65,536 values each (the Full-ON noise may
// be empty); anything else gives a health without classes.
PixelHealth evaluatePixelHealth(const HealthReferences& references);
// The same by sorting wherever a median is taken: the reference the fast path must match exactly.
PixelHealth evaluatePixelHealthReference(const HealthReferences& references);

} // namespace quorin::measure
