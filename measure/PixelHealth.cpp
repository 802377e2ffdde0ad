/*
 * Classifies every pixel of the side×side sensor from reference frames, on and off means plus
 * noise. For the response (on minus off), the dark level and the dark noise it takes a median and
 * a MAD-based sigma, and sets thresholds from them. Each pixel is then checked in turn for Dead,
 * Hot or Noisy. Rows and columns are flagged when they hold too many defects or when their median
 * response departs from their neighbours'. markDefectiveLines then marks those lines as Line and
 * recounts. The two public entry points differ only in how medians are found, by selection or by
 * full sort, and give the same values.
 */
#include "measure/PixelHealth.h"

#include "acquisition/FrameFormat.h"

#include <algorithm>
#include <cmath>

namespace quorin::measure {
namespace {

constexpr int side = frame::side;
constexpr std::size_t pixels = frame::pixelCount;

// A median of values it may reorder; for an even count the mean of the two middle values.
using Median = double (*)(std::vector<double>&);

// nth_element puts the upper middle value in place with nothing larger before it, so for an even
// count the lower middle is the largest of the first half; e.g. {4,1,3,2} gives middle 3, max of
// the front 2, median 2.5. Empty input gives 0.
double medianBySelection(std::vector<double>& values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 != 0)
        return *middle;
    return (*std::max_element(values.begin(), middle) + *middle) / 2;
}

// Same result as medianBySelection by sorting everything, at more cost.
double medianBySorting(std::vector<double>& values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Takes the values by copy because the median reorders them and the loop then overwrites them with
// absolute deviations; e.g. {1,2,3,4,100} has median 3 and deviations {2,1,0,1,97}, whose median
// is 1, so the outlier barely widens sigma.
RobustSpread spreadOf(std::vector<double> values, Median median) {
    RobustSpread spread;
    spread.median = median(values);
    for (double& v : values)
        v = std::abs(v - spread.median);
    spread.sigma = health::madToSigma * median(values);
    return spread;
}

// Each line's median response relative to the median of its neighbours' medians, minus one.
std::vector<double> departures(const std::vector<double>& lineMedians, Median median) {
    // Neighbours reach lineNeighbours lines on each side, clipped at the edges, so the first line
    // compares only with later ones; a non-positive neighbour median yields 0 rather than a
    // division. E.g. neighbours at 100 and this line at 90 give −0.1.
    const int lines = static_cast<int>(lineMedians.size());
    std::vector<double> result(lineMedians.size()), neighbours;
    for (int i = 0; i < lines; ++i) {
        neighbours.clear();
        for (int j = std::max(0, i - health::lineNeighbours);
             j <= std::min(lines - 1, i + health::lineNeighbours); ++j)
            if (j != i)
                neighbours.push_back(lineMedians[j]);
        const double around = median(neighbours);
        result[i] = around > 0 ? lineMedians[i] / around - 1 : 0;
    }
    return result;
}

// A departure beyond outlierSigmas σ of all lines' departures, and beyond the floor.
double departureLimit(const std::vector<double>& lineDepartures, Median median) {
    // The floor keeps a very uniform sensor, whose departures have a sigma near zero, from
    // flagging lines over tiny departures.
    return std::max(health::outlierSigmas * spreadOf(lineDepartures, median).sigma,
                    health::lineDepartureShare);
}

// Row i reads the row-major stretch i*side..i*side+side−1; column i takes one value from each row
// at offset i.
std::vector<double> lineMedians(const std::vector<double>& response, bool rows, Median median) {
    std::vector<double> medians(side), line(side);
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j)
            line[j] = rows ? response[static_cast<std::size_t>(i) * side + j]
                           : response[static_cast<std::size_t>(j) * side + i];
        medians[i] = median(line);
    }
    return medians;
}

// Any reference of the wrong size returns a default PixelHealth with no classes; onNoise alone may
// be empty.
PixelHealth evaluate(const HealthReferences& references, Median median) {
    PixelHealth health;
    if (references.onMean.size() != pixels || references.offMean.size() != pixels ||
        references.offNoise.size() != pixels ||
        (!references.onNoise.empty() && references.onNoise.size() != pixels))
        return health;

    std::vector<double> response(pixels), dark(pixels), noise(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        // Converted before subtracting, so a pixel whose on mean lies below its off mean gets a
        // negative response.
        response[p] = static_cast<double>(references.onMean[p]) - static_cast<double>(references.offMean[p]);
        dark[p] = references.offMean[p];
        noise[p] = references.offNoise[p];
    }
    health.response = spreadOf(response, median);
    health.dark = spreadOf(dark, median);
    health.noise = spreadOf(noise, median);
    if (!references.onNoise.empty()) {
        std::vector<double> bright(references.onNoise.begin(), references.onNoise.end());
        health.brightNoiseMedian = median(bright);
    }
    // Without a positive median response there is no dead test, no line departures, and the hot
    // threshold drops its response term.
    health.responseUsable = health.response.median > 0;

    constexpr double k = health::outlierSigmas;
    HealthThresholds& t = health.thresholds;
    const RobustSpread& r = health.response;
    // Dead needs a response below both the statistical bound and the share of the median, since
    // the lower of the two is taken.
    t.deadBelow =
        health.responseUsable ? std::min(r.median - k * r.sigma, health::deadResponseShare * r.median) : 0;
    t.hotAbove = health.dark.median +
                 std::max(k * health.dark.sigma,
                          health.responseUsable ? health::hotExcessShareOfResponse * r.median : 0.0);
    t.noisyAbove = std::max(health.noise.median + k * health.noise.sigma,
                            health::noisyNoiseFactor * health.noise.median);

    // Each pixel gets the first class it matches in the order Dead, Hot, Noisy, so a dead pixel
    // that is also noisy counts only as dead; only non-Good pixels add to their row and column
    // tallies.
    health.classes.assign(pixels, PixelClass::Good);
    std::vector<int> rowDefects(side), columnDefects(side);
    for (std::size_t p = 0; p < pixels; ++p) {
        PixelClass c = PixelClass::Good;
        if (health.responseUsable && response[p] < t.deadBelow)
            c = PixelClass::Dead;
        else if (dark[p] > t.hotAbove)
            c = PixelClass::Hot;
        else if (noise[p] > t.noisyAbove)
            c = PixelClass::Noisy;
        if (c != PixelClass::Good) {
            health.classes[p] = c;
            ++rowDefects[p / side];
            ++columnDefects[p % side];
        }
    }

    // When the response is unusable the departures stay zero and the limits keep their defaults,
    // and defectiveLine then judges by defect count alone.
    std::vector<double> rowDepartures(side, 0.0), columnDepartures(side, 0.0);
    if (health.responseUsable) {
        rowDepartures = departures(lineMedians(response, true, median), median);
        columnDepartures = departures(lineMedians(response, false, median), median);
        t.rowDeparture = departureLimit(rowDepartures, median);
        t.columnDeparture = departureLimit(columnDepartures, median);
    }
    // A line is defective when its defects exceed lineDefectiveShare of its length, or when its
    // departure magnitude passes the limit.
    const auto defectiveLine = [&](int defects, double departure, double limit) {
        return defects > health::lineDefectiveShare * side ||
               (health.responseUsable && std::abs(departure) > limit);
    };
    for (int i = 0; i < side; ++i) {
        if (defectiveLine(rowDefects[i], rowDepartures[i], t.rowDeparture))
            health.rows.push_back(i);
        if (defectiveLine(columnDefects[i], columnDepartures[i], t.columnDeparture))
            health.columns.push_back(i);
    }
    // Runs after per-pixel classing so that Line overrides those classes and the counts include
    // it.
    markDefectiveLines(health);
    health.noiseMap.assign(references.offNoise.begin(), references.offNoise.end());
    return health;
}

} // namespace

// Needs a full class vector. It overwrites every listed row and column with Line, then recounts
// all classes from scratch, so counts always match the classes.
void markDefectiveLines(PixelHealth& health) {
    if (health.classes.size() != pixels)
        return;
    for (int row : health.rows)
        std::fill_n(health.classes.begin() + row * side, side, PixelClass::Line);
    for (int column : health.columns)
        for (int row = 0; row < side; ++row)
            health.classes[static_cast<std::size_t>(row) * side + column] = PixelClass::Line;
    health.counts = {};
    for (PixelClass c : health.classes)
        ++health.counts[static_cast<std::size_t>(c)];
}

// One byte per pixel holding the enum's value.
std::vector<std::uint8_t> PixelHealth::defectMask() const {
    std::vector<std::uint8_t> mask(classes.size());
    std::transform(classes.begin(), classes.end(), mask.begin(),
                   [](PixelClass c) { return static_cast<std::uint8_t>(c); });
    return mask;
}

PixelHealth evaluatePixelHealth(const HealthReferences& references) {
    return evaluate(references, medianBySelection);
}

PixelHealth evaluatePixelHealthReference(const HealthReferences& references) {
    return evaluate(references, medianBySorting);
}

} // namespace quorin::measure
