#include "sim/FrameSynthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using quorin::sim::BoardConfiguration;
using quorin::sim::FrameSynthesiser;
using quorin::sim::LightSource;
using quorin::sim::PanelDefects;
using Frame = std::vector<std::uint32_t>;

namespace {

constexpr std::uint32_t defaultTicks = 6640; // 166 µs

// A board out of the box (0 V on every DAC), integrating for `ticks`.
BoardConfiguration board(std::uint32_t ticks = defaultTicks, double biasVolts = 0) {
    BoardConfiguration b = BoardConfiguration::fresh();
    b.int0Ticks = ticks;
    b.dacCodes[FrameSynthesiser::tftBiasSlot] = static_cast<std::uint16_t>((biasVolts + 20) / 40 * 65536);
    return b;
}

// The host's reference: trimmed mean of 15 frames per pixel, times a factor.
std::vector<double> level(const FrameSynthesiser& synth, LightSource light, std::uint32_t& noise,
                          double factor) {
    std::vector<Frame> frames(15);
    for (Frame& f : frames)
        synth.synthesise(light, board(), &noise, f);
    std::vector<double> out(quorin::sim::samplesPerFrame);
    std::array<std::uint32_t, 15> v;
    for (std::size_t p = 0; p < out.size(); ++p) {
        for (std::size_t i = 0; i < 15; ++i)
            v[i] = frames[i][p];
        std::sort(v.begin(), v.end());
        std::uint32_t sum = 0;
        for (std::size_t i = 1; i < 14; ++i)
            sum += v[i];
        out[p] = std::trunc((sum / 13) * factor);
    }
    return out;
}

// Standard deviation of the grey levels inside the bright disc of the scene.
double discSpread(const std::vector<double>& grey) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int r = 55; r < 105; ++r)
        for (int c = 55; c < 105; ++c)
            if (std::hypot(r - 80, c - 80) < 25) {
                const double g = grey[r * 256 + c];
                sum += g;
                sq += g * g;
                ++n;
            }
    return std::sqrt(sq / n - (sum / n) * (sum / n));
}

double mapGrey(double sample, double lower, double upper) {
    if (upper - lower < 40000)
        return 255;
    return std::clamp(std::floor((std::max(sample, 4096.0) - lower) * 255 / (upper - lower)), 0.0, 255.0);
}

// The station's conversion of a code, as it reads the board: the inverse of the board's integration.
double nanoamps(std::uint32_t code, double factor, double int0Micros) {
    return code > 4095 ? (code - 4096.0) * std::ldexp(1.0, -20) * factor / int0Micros * 1000 : 0.0;
}

} // namespace

TEST(FrameSynthesiser, FullOffFullOnCalibrationFlattensThePicture) {
    const FrameSynthesiser synth("QS2024A001", PanelDefects{});
    std::uint32_t noise = 12345;
    const auto lower = level(synth, LightSource::Dark, noise, 0.8);
    const auto upper = level(synth, LightSource::FullLight, noise, 1.1);
    Frame scene;
    synth.synthesise(LightSource::Scene, board(), &noise, scene);

    std::vector<double> raw(scene.size()), calibrated(scene.size());
    for (std::size_t p = 0; p < scene.size(); ++p) {
        ASSERT_GT(upper[p] - lower[p], 40000) << p; // no pixel shows white for want of range
        raw[p] = mapGrey(scene[p], 4096, 1048575);
        calibrated[p] = mapGrey(scene[p], lower[p], upper[p]);
    }
    EXPECT_GT(discSpread(raw), 5.0); // the panel's spread is plain to see before calibration
    EXPECT_LT(discSpread(calibrated), discSpread(raw) / 5);
    // The scene stays recognisable: the disc is bright, the square dark, the gradient rises.
    EXPECT_GT(calibrated[80 * 256 + 80], 200);
    EXPECT_LT(calibrated[75 * 256 + 185], 30);
    EXPECT_LT(calibrated[10 * 256 + 10] + 50, calibrated[200 * 256 + 240]);
}

// Codes never leave 20 bits: the dark level stays above the zero-signal code at any integration time,
// and light beyond the integrator's range reads the top code rather than wrapping.
TEST(FrameSynthesiser, CodesStayWithinTwentyBitsAndSaturateAtTheTop) {
    const FrameSynthesiser synth("QS2024A001", PanelDefects{});
    std::uint32_t noise = 1;
    Frame f;
    for (std::uint32_t ticks : {0u, defaultTicks, 160000u, 0xFFFFFFu})
        for (LightSource light : {LightSource::Dark, LightSource::Scene, LightSource::FullLight}) {
            synth.synthesise(light, board(ticks, 20), &noise, f);
            const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
            EXPECT_GT(*lo, quorin::sim::zeroSignalCode);
            EXPECT_LE(*hi, quorin::sim::maxCode);
        }
    synth.synthesise(LightSource::FullLight, board(0xFFFFFFu, 20), &noise, f);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](std::uint32_t v) { return v == quorin::sim::maxCode; }));
}

TEST(FrameSynthesiser, TheSpreadBelongsToTheBoard) {
    Frame a, a2, b;
    FrameSynthesiser("QS2024A001").synthesise(LightSource::FullLight, board(), nullptr, a);
    FrameSynthesiser("QS2024A001").synthesise(LightSource::FullLight, board(), nullptr, a2);
    FrameSynthesiser("QS2024A002").synthesise(LightSource::FullLight, board(), nullptr, b);
    EXPECT_EQ(a, a2);
    EXPECT_NE(a, b);
}

// Each defect of the typical set shows where it is, as the health report must find it; the rest of
// the panel is the flawless panel's, frame for frame.
TEST(FrameSynthesiser, TheTypicalDefectsShowWhereTheyAre) {
    const FrameSynthesiser flawless("QS2024A001", PanelDefects{});
    const FrameSynthesiser typical("QS2024A001");
    const PanelDefects& defects = typical.defects();
    ASSERT_EQ(defects, PanelDefects::typical());
    constexpr int frames = 15;
    std::vector<Frame> dark(frames), light(frames), flawlessDark(frames);
    std::uint32_t noise = 7, noiseFlawless = 7, noiseLight = 9;
    for (int i = 0; i < frames; ++i) {
        typical.synthesise(LightSource::Dark, board(), &noise, dark[i]);
        flawless.synthesise(LightSource::Dark, board(), &noiseFlawless, flawlessDark[i]);
        typical.synthesise(LightSource::FullLight, board(), &noiseLight, light[i]);
    }
    const auto at = [](int row, int column) { return static_cast<std::size_t>(row) * 256 + column; };
    const auto spread = [&](std::size_t p) {
        const auto [lo, hi] = std::minmax_element(
            dark.begin(), dark.end(), [p](const Frame& a, const Frame& b) { return a[p] < b[p]; });
        return double((*hi)[p]) - double((*lo)[p]);
    };
    const auto response = [&](std::size_t p) { return double(light[0][p]) - double(dark[0][p]); };
    const double goodResponse = FrameSynthesiser::lightSignal(board()) * 0.8;

    for (const auto& pixel : defects.dead)
        EXPECT_LT(response(at(pixel.row, pixel.column)), 2000) << pixel.row << "," << pixel.column;
    for (int column = 0; column < 256; ++column) {
        EXPECT_LT(response(at(defects.deadRows[0], column)), 2000) << column;
        EXPECT_GT(response(at(defects.deadRows[0] + 1, column)), goodResponse) << column;
    }
    for (const auto& pixel : defects.hot) {
        const std::size_t p = at(pixel.row, pixel.column);
        EXPECT_GT(dark[0][p], flawlessDark[0][p] + 100000);
        EXPECT_GT(response(p), goodResponse) << "a hot pixel still sees the light";
    }
    // Uniform noise of ±256 codes: a flawless pixel's 15 samples never spread beyond 512.
    for (const auto& pixel : defects.noisy)
        EXPECT_GT(spread(at(pixel.row, pixel.column)), 1024) << pixel.row << "," << pixel.column;
    int noisyInColumn = 0;
    for (int row = 0; row < 256; ++row)
        noisyInColumn += spread(at(row, defects.noisyColumns[0])) > 512;
    EXPECT_GT(noisyInColumn, 240);

    std::size_t differing = 0;
    for (std::size_t p = 0; p < dark[0].size(); ++p)
        differing += dark[frames - 1][p] != flawlessDark[frames - 1][p];
    EXPECT_LE(differing, 13u + 256 + 256) << "the noise of the other pixels is the flawless panel's";
}

// The bias model a voltage sweep shows: the bright signal is the photocurrent scaled by the collection
// efficiency (none at -10 V, twice at +10 V, then no more), until the range saturates; the dark level
// does not follow the bias.
TEST(FrameSynthesiser, TheBrightSignalFollowsTheTftBias) {
    const FrameSynthesiser synth("QS2024A001", PanelDefects{});
    const auto meanOf = [&](LightSource light, double volts) {
        Frame f;
        synth.synthesise(light, board(defaultTicks, volts), nullptr, f);
        return std::accumulate(f.begin(), f.end(), 0.0) / f.size();
    };
    const double dark = meanOf(LightSource::Dark, 0);
    const double atZero = meanOf(LightSource::FullLight, 0) - dark;
    EXPECT_NEAR(meanOf(LightSource::FullLight, -10), dark, 1.0);
    EXPECT_NEAR(meanOf(LightSource::FullLight, -15), dark, 1.0);
    double previous = dark;
    for (double volts : {-7.5, -5.0, -2.5, 0.0, 2.5, 5.0, 7.5, 10.0}) {
        const double bright = meanOf(LightSource::FullLight, volts);
        EXPECT_GT(bright, previous + 10000) << volts << " V";
        if (volts <= 5.0) { // below the 150nA range's top for every pixel
            EXPECT_NEAR((bright - dark) / atZero, 1 + volts / 10, 1e-4) << volts << " V";
        }
        EXPECT_NEAR(meanOf(LightSource::Dark, volts), dark, 1.0) << volts << " V";
        previous = bright;
    }
    EXPECT_NEAR(meanOf(LightSource::FullLight, 15), previous, 1.0) << "no more than twice the collection";
    EXPECT_FLOAT_EQ(FrameSynthesiser::collectionEfficiency(0.5), 1.05f);
    EXPECT_NEAR(FrameSynthesiser::biasVolts(board(defaultTicks, 0.5)), 0.5, 40.0 / 65536);
}

// The board integrates a photocurrent: one scene reads the same current in every current range, as
// the station converts each range's codes, until the range is too small for it and it saturates.
TEST(FrameSynthesiser, OneSceneReadsTheSameCurrentInEveryRangeUntilItSaturates) {
    struct Range {
        const char* name;
        std::uint32_t int0Micros; // the range's preset, as the station programs it
        std::uint16_t cfgReg;
        double factor;            // and converts its codes
        bool holdsTheScene;       // the mean current of the whole picture is the 150nA range's
        double minSaturatedShare; // of the pixels, at 0xFFFFF
        double maxSaturatedShare;
    };
    const Range ranges[] = {
        {"150nA", 166, 0x1BF, 25, true, 0.0, 0.0},
        {"100nA", 250, 0x1BF, 25, true, 0.0, 0.001},
        {"10nA", 400, 0x180, 4, false, 0.85, 0.95},
        {"1nA", 4000, 0x180, 4, false, 0.95, 0.99}, // all but the dead pixels and gate line, and the dark bar
    };
    const FrameSynthesiser synth("QS2024A001"); // with the typical defects
    const auto frameIn = [&](LightSource light, const Range& range) {
        BoardConfiguration b = BoardConfiguration::fresh();
        b.int0Ticks = range.int0Micros * 40;
        b.cfgReg = range.cfgReg;
        Frame f;
        synth.synthesise(light, b, nullptr, f);
        return f;
    };
    const auto currents = [](const Frame& f, const Range& range) {
        std::vector<double> out(f.size());
        std::transform(f.begin(), f.end(), out.begin(),
                       [&](std::uint32_t code) { return nanoamps(code, range.factor, range.int0Micros); });
        return out;
    };
    const auto meanOf = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / v.size();
    };
    const Range& fresh = ranges[0];
    ASSERT_EQ(BoardConfiguration::fresh().cfgReg, fresh.cfgReg);
    ASSERT_EQ(BoardConfiguration::fresh().int0Ticks, fresh.int0Micros * 40);
    const auto freshScene = currents(frameIn(LightSource::Scene, fresh), fresh);
    const auto freshDark = currents(frameIn(LightSource::Dark, fresh), fresh);

    for (const Range& range : ranges) {
        SCOPED_TRACE(range.name);
        const Frame scene = frameIn(LightSource::Scene, range);
        const auto sceneCurrents = currents(scene, range);
        const auto darkCurrents = currents(frameIn(LightSource::Dark, range), range);
        if (range.holdsTheScene) {
            EXPECT_NEAR(meanOf(sceneCurrents), meanOf(freshScene), 0.01 * meanOf(freshScene));
        }
        const double saturated =
            static_cast<double>(std::count(scene.begin(), scene.end(), quorin::sim::maxCode)) / scene.size();
        EXPECT_GE(saturated, range.minSaturatedShare);
        EXPECT_LE(saturated, range.maxSaturatedShare);
        // Below the top, each pixel's current above its dark level is its photocurrent, whatever the
        // range (within a code of the 150nA range each side).
        std::size_t differing = 0;
        for (std::size_t p = 0; p < scene.size(); ++p) {
            if (scene[p] == quorin::sim::maxCode)
                continue;
            const double photo = sceneCurrents[p] - darkCurrents[p];
            const double freshPhoto = freshScene[p] - freshDark[p];
            differing += std::abs(photo - freshPhoto) > 1e-3 + 1e-4 * freshPhoto;
        }
        EXPECT_EQ(differing, 0u);
    }
}
