// Statistics and the current histogram of one frame over a region of interest, in nA: a fast path and
// its plain reference, equal in every field.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>

namespace quorin::measure {

inline constexpr int histogramBins = 256;

struct FrameStatistics {
    QRect region; // the pixels counted, in the board's coordinates (x = column, y = row)
    std::uint32_t pixels = 0;
    double mean = 0; // nA
    double standardDeviation = 0;
    double min = 0;
    double max = 0;
    std::uint32_t minCode = 0;
    std::uint32_t maxCode = 0;
    std::uint32_t saturated = 0;  // at the largest 20-bit code or above
    std::uint32_t zeroSignal = 0; // at or below the code of zero signal
    double fullScale = 0;         // nA of the largest code: the right edge of the histogram
    // Equal bins over 0 … fullScale; currents above full scale count in the last bin.
    std::array<std::uint32_t, histogramBins> histogram{};

    friend bool operator==(const FrameStatistics&, const FrameStatistics&) = default;
};

// The current of the largest 20-bit code: the full scale of the range.
double fullScaleCurrent(int rangeFactor, int int0Time);

// The histogram bin of a current: its share of full scale in 256 equal steps, clamped to the bins.
int histogramBin(double current, double fullScale);

// Both clip the region to the sensor; an empty region counts no pixel. Codes above 20 bits (a faulty
// board) are counted as they are: the fast path then hands the frame to the reference.
FrameStatistics frameStatistics(const CapturedFrame& frame, QRect region);
FrameStatistics frameStatisticsReference(const CapturedFrame& frame, QRect region);

// The histogram bin of every code for one range, from tables: what frameStatistics uses in place of a
// conversion and two divisions a pixel. Equal to histogramBin of currentValue for every 32-bit code.
class CodeBins {
public:
    CodeBins(int rangeFactor, int int0Time);
    // Codes above full scale share its bin.
    std::uint32_t bin(std::uint32_t code) const { return binUpToFullScale(std::min(code, frame::fullScale)); }
    // A bin spans about 4,080 codes, a cell 1,024: a cell's codes lie in its first bin, or from the
    // cell's edge on in the next one.
    std::uint32_t binUpToFullScale(std::uint32_t code) const {
        const std::uint32_t cell = code >> cellBits;
        return cellBin_[cell] + (code >= cellEdge_[cell] ? 1u : 0u);
    }
    // False if some cell held two bin edges (never for a range whose full scale is a current): the
    // tables would then be wrong, and the fast path leaves the frame to the reference.
    bool exact() const { return exact_; }
    bool covers(int rangeFactor, int int0Time) const {
        return rangeFactor == rangeFactor_ && int0Time == int0Time_;
    }

private:
    static constexpr int cellBits = 10;
    static constexpr std::size_t cells = (frame::fullScale >> cellBits) + 1;
    int rangeFactor_;
    int int0Time_;
    bool exact_ = true;
    std::array<std::uint8_t, cells> cellBin_{};   // the bin of the cell's first code
    std::array<std::uint32_t, cells> cellEdge_{}; // the first code of the next bin, or past the cell
};

} // namespace quorin::measure
