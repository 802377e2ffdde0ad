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

// The histogram bin of every 20-bit code and above for one range, from a table: what frameStatistics
// uses in place of a conversion and a division per pixel. Equal to histogramBin of currentValue.
class CodeBins {
public:
    CodeBins(int rangeFactor, int int0Time);
    int bin(std::uint32_t code) const {
        if (code >= lastEdge_)
            return histogramBins - 1;
        // The cell's first bin, then up over the few edges inside the cell (bins are wider than cells).
        int b = coarse_[std::min(code, frame::fullScale) >> cellBits];
        while (code >= edges_[static_cast<std::size_t>(b) + 1])
            ++b;
        return b;
    }
    bool covers(int rangeFactor, int int0Time) const {
        return rangeFactor == rangeFactor_ && int0Time == int0Time_;
    }

private:
    static constexpr int cellBits = 10;
    int rangeFactor_;
    int int0Time_;
    // edges_[k]: the smallest code whose bin is k or more; 2^32 where no code reaches bin k.
    std::array<std::uint64_t, histogramBins + 1> edges_{};
    std::uint64_t lastEdge_ = 0;                                            // edges_[255]
    std::array<std::uint8_t, (frame::fullScale >> cellBits) + 1> coarse_{}; // bin of each cell's first code
};

} // namespace quorin::measure
