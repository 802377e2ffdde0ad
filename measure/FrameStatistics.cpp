#include "measure/FrameStatistics.h"

#include "acquisition/CalibrationFiles.h"
#include "measure/SensorRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quorin::measure {
namespace {

constexpr std::uint64_t noCode = std::uint64_t{1} << 32;

// A mean or a deviation in codes above zero signal, converted as currentValue converts one code.
double currentOfCodes(double codes, int rangeFactor, int int0Time) {
    return codes * 9.5367431640625e-7 * rangeFactor / int0Time * 1000;
}

// The clipped region, its size and the range's full scale: what both paths start from. A frame of the
// wrong size has no pixel to count.
FrameStatistics emptyStatistics(const CapturedFrame& frame, QRect region) {
    FrameStatistics s;
    s.region = frame.samples.size() == frame::pixelCount ? clippedToSensor(region) : QRect();
    s.pixels = s.region.isEmpty() ? 0 : static_cast<std::uint32_t>(s.region.width() * s.region.height());
    s.fullScale = fullScaleCurrent(frame.rangeFactor, frame.int0Time);
    return s;
}

// Mean, deviation and extremes from the exact sums of the codes above zero signal. The variance
// n·Σx² − (Σx)² is formed in integers, so both paths round only here and in the same way.
void finish(FrameStatistics& s, const CapturedFrame& frame, std::uint64_t sum,
            unsigned __int128 sumOfSquares) {
    const double n = s.pixels;
    const unsigned __int128 spread = sumOfSquares * s.pixels - static_cast<unsigned __int128>(sum) * sum;
    s.mean = currentOfCodes(static_cast<double>(sum) / n, frame.rangeFactor, frame.int0Time);
    s.standardDeviation =
        currentOfCodes(std::sqrt(static_cast<double>(spread)) / n, frame.rangeFactor, frame.int0Time);
    s.min = currentValue(s.minCode, frame.rangeFactor, frame.int0Time);
    s.max = currentValue(s.maxCode, frame.rangeFactor, frame.int0Time);
}

std::uint32_t aboveZeroSignal(std::uint32_t code) {
    return std::max(code, frame::zeroSignal) - frame::zeroSignal;
}

// The table of the last range asked for: building one costs as much as a small region.
const CodeBins& codeBinsFor(int rangeFactor, int int0Time) {
    thread_local std::optional<CodeBins> bins;
    if (!bins || !bins->covers(rangeFactor, int0Time))
        bins.emplace(rangeFactor, int0Time);
    return *bins;
}

} // namespace

double fullScaleCurrent(int rangeFactor, int int0Time) {
    return currentValue(frame::fullScale, rangeFactor, int0Time);
}

int histogramBin(double current, double fullScale) {
    if (!(fullScale > 0) || !(current > 0))
        return 0;
    const double position = current / fullScale * histogramBins;
    return position >= histogramBins - 1 ? histogramBins - 1 : static_cast<int>(position);
}

CodeBins::CodeBins(int rangeFactor, int int0Time) : rangeFactor_(rangeFactor), int0Time_(int0Time) {
    const double fullScale = fullScaleCurrent(rangeFactor, int0Time);
    auto binOf = [&](std::uint64_t code) {
        return histogramBin(currentValue(static_cast<std::uint32_t>(code), rangeFactor, int0Time), fullScale);
    };
    // The bin grows with the code, so each edge is found by bisection over every 32-bit code.
    for (std::size_t k = 1; k < edges_.size(); ++k) {
        std::uint64_t low = 0, high = noCode; // the edge lies in [low, high]; high = none
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (binOf(middle) >= static_cast<int>(k))
                high = middle;
            else
                low = middle + 1;
        }
        edges_[k] = low;
    }
    lastEdge_ = edges_[histogramBins - 1];
    for (std::size_t cell = 0; cell < coarse_.size(); ++cell)
        coarse_[cell] = static_cast<std::uint8_t>(binOf(cell << cellBits));
}

FrameStatistics frameStatisticsReference(const CapturedFrame& frame, QRect region) {
    FrameStatistics s = emptyStatistics(frame, region);
    if (s.pixels == 0)
        return s;
    std::uint64_t sum = 0;
    unsigned __int128 sumOfSquares = 0;
    s.minCode = std::numeric_limits<std::uint32_t>::max();
    for (int row = s.region.top(); row <= s.region.bottom(); ++row)
        for (int column = s.region.left(); column <= s.region.right(); ++column) {
            const std::uint32_t code = frame.samples[static_cast<std::size_t>(row * frame::side + column)];
            const std::uint64_t x = code > 4095 ? code - 4096u : 0;
            sum += x;
            sumOfSquares += static_cast<unsigned __int128>(x) * x;
            s.minCode = std::min(s.minCode, code);
            s.maxCode = std::max(s.maxCode, code);
            s.saturated += code >= frame::fullScale ? 1 : 0;
            s.zeroSignal += code <= frame::zeroSignal ? 1 : 0;
            ++s.histogram[static_cast<std::size_t>(
                histogramBin(currentValue(code, frame.rangeFactor, frame.int0Time), s.fullScale))];
        }
    finish(s, frame, sum, sumOfSquares);
    return s;
}

// Two passes a row: sums, extremes and counts in a loop the compiler vectorises, then the histogram
// from the table. Within 20 bits every square and sum fits 64 bits.
FrameStatistics frameStatistics(const CapturedFrame& frame, QRect region) {
    FrameStatistics s = emptyStatistics(frame, region);
    if (s.pixels == 0)
        return s;
    std::uint64_t sum = 0, sumOfSquares = 0;
    std::uint32_t minCode = std::numeric_limits<std::uint32_t>::max(), maxCode = 0;
    std::uint32_t saturated = 0, zeroSignal = 0;
    const int width = s.region.width();
    for (int row = s.region.top(); row <= s.region.bottom(); ++row) {
        const std::uint32_t* line = frame.samples.data() + row * frame::side + s.region.left();
        for (int i = 0; i < width; ++i) {
            const std::uint32_t code = line[i];
            const std::uint64_t x = aboveZeroSignal(code);
            sum += x;
            sumOfSquares += x * x;
            minCode = std::min(minCode, code);
            maxCode = std::max(maxCode, code);
            saturated += code >= frame::fullScale;
            zeroSignal += code <= frame::zeroSignal;
        }
    }
    if (maxCode > frame::fullScale)
        return frameStatisticsReference(frame, region);
    s.minCode = minCode;
    s.maxCode = maxCode;
    s.saturated = saturated;
    s.zeroSignal = zeroSignal;

    const CodeBins& bins = codeBinsFor(frame.rangeFactor, frame.int0Time);
    for (int row = s.region.top(); row <= s.region.bottom(); ++row) {
        const std::uint32_t* line = frame.samples.data() + row * frame::side + s.region.left();
        for (int i = 0; i < width; ++i)
            ++s.histogram[static_cast<std::size_t>(bins.bin(line[i]))];
    }
    finish(s, frame, sum, sumOfSquares);
    return s;
}

} // namespace quorin::measure
