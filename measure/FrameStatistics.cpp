#include "measure/FrameStatistics.h"

#include "acquisition/CalibrationFiles.h"
#include "measure/SensorRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quorin::measure {
namespace {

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
    s.fullScale = fullScaleCurrent(frame.conversion.rangeFactor, frame.conversion.int0Time);
    return s;
}

// Mean, deviation and extremes from the exact sums of the codes above zero signal. The variance
// n·Σx² − (Σx)² is formed in integers, so both paths round only here and in the same way.
void finish(FrameStatistics& s, const CapturedFrame& frame, std::uint64_t sum,
            unsigned __int128 sumOfSquares) {
    const double n = s.pixels;
    const unsigned __int128 spread = sumOfSquares * s.pixels - static_cast<unsigned __int128>(sum) * sum;
    s.mean =
        currentOfCodes(static_cast<double>(sum) / n, frame.conversion.rangeFactor, frame.conversion.int0Time);
    s.standardDeviation = currentOfCodes(std::sqrt(static_cast<double>(spread)) / n,
                                         frame.conversion.rangeFactor, frame.conversion.int0Time);
    s.min = frame.conversion.current(s.minCode);
    s.max = frame.conversion.current(s.maxCode);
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
    if (!(position >= 0)) // not a number: a frame with INT0 0 has no current to count
        return 0;
    return position >= histogramBins - 1 ? histogramBins - 1 : static_cast<int>(position);
}

CodeBins::CodeBins(int rangeFactor, int int0Time) : rangeFactor_(rangeFactor), int0Time_(int0Time) {
    const double fullScale = fullScaleCurrent(rangeFactor, int0Time);
    auto binOf = [&](std::uint32_t code) {
        return histogramBin(currentValue(code, rangeFactor, int0Time), fullScale);
    };
    for (std::uint32_t cell = 0; cell < cells; ++cell) {
        const std::uint32_t first = cell << cellBits,
                            last = std::min(first + (1u << cellBits) - 1, frame::fullScale);
        const int bin = binOf(first);
        cellBin_[cell] = static_cast<std::uint8_t>(bin);
        // The bin grows with the code: the next one starts where bisection finds it, if in the cell.
        std::uint32_t low = first, high = last + 1;
        while (low < high) {
            const std::uint32_t middle = low + (high - low) / 2;
            if (binOf(middle) > bin)
                high = middle;
            else
                low = middle + 1;
        }
        cellEdge_[cell] = low;
        exact_ = exact_ && binOf(last) <= bin + 1;
    }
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
                histogramBin(frame.conversion.current(code), s.fullScale))];
        }
    finish(s, frame, sum, sumOfSquares);
    return s;
}

namespace {

// The codes of a region summed up exactly (within 20 bits every square and sum fits 64 bits).
struct CodeSums {
    std::uint64_t sum = 0;
    std::uint64_t sumOfSquares = 0;
    std::uint32_t minCode = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t maxCode = 0;
    std::uint32_t saturated = 0;
    std::uint32_t zeroSignal = 0;
};

// One loop over the region's rows with plain accumulators, so the compiler vectorises it; compiled
// into a baseline and an AVX2 variant, chosen when the program runs.
[[gnu::always_inline]] inline CodeSums sumCodesOf(const CapturedFrame& frame, QRect region) {
    std::uint64_t sum = 0, sumOfSquares = 0;
    std::uint32_t minCode = std::numeric_limits<std::uint32_t>::max(), maxCode = 0;
    std::uint32_t saturated = 0, zeroSignal = 0;
    const int width = region.width();
    for (int row = region.top(); row <= region.bottom(); ++row) {
        const std::uint32_t* line = frame.samples.data() + row * frame::side + region.left();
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
    return {sum, sumOfSquares, minCode, maxCode, saturated, zeroSignal};
}

CodeSums sumCodesBaseline(const CapturedFrame& frame, QRect region) {
    return sumCodesOf(frame, region);
}

[[gnu::target("avx2")]] CodeSums sumCodesAvx2(const CapturedFrame& frame, QRect region) {
    return sumCodesOf(frame, region);
}

CodeSums sumCodes(const CapturedFrame& frame, QRect region) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? sumCodesAvx2(frame, region) : sumCodesBaseline(frame, region);
}

// Four histograms in turn, so neighbours in the same bin do not wait for each other's count. The
// tables are the caller's copy, where the compiler sees that the counts cannot change them. Codes up
// to full scale only.
void countBins(const CodeBins& bins, const CapturedFrame& frame, QRect region, FrameStatistics& s) {
    std::array<std::array<std::uint32_t, histogramBins>, 4> partial{};
    const int width = region.width();
    for (int row = region.top(); row <= region.bottom(); ++row) {
        const std::uint32_t* line = frame.samples.data() + row * frame::side + region.left();
        int i = 0;
        for (; i + 4 <= width; i += 4)
            for (std::size_t k = 0; k < 4; ++k)
                ++partial[k][bins.binUpToFullScale(line[i + static_cast<int>(k)])];
        for (; i < width; ++i)
            ++partial[0][bins.binUpToFullScale(line[i])];
    }
    for (std::size_t bin = 0; bin < histogramBins; ++bin)
        s.histogram[bin] = partial[0][bin] + partial[1][bin] + partial[2][bin] + partial[3][bin];
}

} // namespace

// Two passes: the sums, extremes and counts vectorised, then the histogram from the tables. A code
// above 20 bits hands the frame to the reference, whose sums are wide enough for it.
FrameStatistics frameStatistics(const CapturedFrame& frame, QRect region) {
    FrameStatistics s = emptyStatistics(frame, region);
    if (s.pixels == 0)
        return s;
    const CodeSums sums = sumCodes(frame, s.region);
    const CodeBins bins = codeBinsFor(frame.conversion.rangeFactor, frame.conversion.int0Time);
    if (sums.maxCode > frame::fullScale || !bins.exact())
        return frameStatisticsReference(frame, region);
    s.minCode = sums.minCode;
    s.maxCode = sums.maxCode;
    s.saturated = sums.saturated;
    s.zeroSignal = sums.zeroSignal;
    countBins(bins, frame, s.region, s);
    finish(s, frame, sums.sum, sums.sumOfSquares);
    return s;
}

} // namespace quorin::measure
