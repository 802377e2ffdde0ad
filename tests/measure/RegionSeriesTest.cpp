/*
 * Tests of the live region measurements. RegionSeries keeps timed mean/std points over a span,
 * with pausing and clearing, and writes them as CSV in the C locale. FrameRateMeter derives the
 * board's rate from sequence numbers and times. LiveMeasurements takes frames from LatestFrame
 * along with their skipped counts and feeds statistics, counts, rate and series. Each capture
 * restarts the counts and the rate, and a change of region restarts the series.
 */
#include "measure/RegionSeries.h"
#include "acquisition/CalibrationFiles.h"
#include "acquisition/LatestFrame.h"
#include "measure/FrameRateMeter.h"
#include "measure/LiveMeasurements.h"
#include "tests/measure/FrameFixtures.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace quorin;
using namespace quorin::measure;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Shared origin; every test builds its times as offsets from it.
const Clock::time_point start = Clock::now();

TEST(RegionSeries, KeepsTheLastSpanFromTheFirstPointOn) {
    RegionSeries series;
    for (int i = 0; i <= 70; ++i)
        series.add(start + i * 1s, i, 0.5);
    // The first test expects a default span of 60 s: points 0 to 70 s leave 10 to 70, both ends
    // included.
    ASSERT_EQ(series.points().size(), 61u); // 10 s … 70 s
    EXPECT_EQ(series.points().front().seconds, 10.0);
    EXPECT_EQ(series.points().back().seconds, 70.0);

    // Shortening the span trims at once, to 65 … 70 s.
    series.setSpan(5s);
    EXPECT_EQ(series.points().size(), 6u);
    series.setPaused(true);
    series.add(start + 71s, 1, 1);
    EXPECT_EQ(series.points().back().seconds, 70.0) << "nothing is added while paused";
    series.setPaused(false);
    series.add(start + 72s, 1, 1);
    EXPECT_EQ(series.points().back().seconds, 72.0) << "the time goes on across a pause";

    series.clear();
    EXPECT_TRUE(series.points().empty());
    series.add(start + 80s, 2, 0);
    EXPECT_EQ(series.points().front().seconds, 0.0) << "a cleared series starts again at 0 s";
}

// The numbers are written the same in every locale.
TEST(RegionSeries, CsvHasAHeaderAndOneLineAPointInTheCLocale) {
    // The locale name is copied because the string setlocale returns may be overwritten by the
    // next setlocale call.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    RegionSeries series;
    series.add(start, 12.5, 0.25);
    // The mean is written with three decimals (1234.568) and the standard deviation in scientific
    // notation (1.234568e-05).
    series.add(start + 1500ms, 1234.56789, 0.000012345678);
    // 61 s after the first point, so the 60 s span drops the point at 0 s from the CSV.
    series.add(start + 61s, 0, 0);
    const QByteArray csv = series.csv();

    // Both locales are restored before the check, so a failure cannot leave German number formats
    // behind for later tests.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(csv, QByteArray("time_s,mean_nA,std_nA\n"
                              "1.500,1234.568,1.234568e-05\n"
                              "61.000,0,0\n"));
}

TEST(FrameRateMeter, MeasuresTheBoardFromSequenceNumbersAndTimes) {
    FrameRateMeter meter;
    EXPECT_FALSE(meter.framesPerSecond());
    meter.add(0, start);
    EXPECT_FALSE(meter.framesPerSecond());
    // A consumer that takes every third frame of a 9 frames/s board still measures 9.
    for (int i = 1; i <= 30; ++i)
        meter.add(3 * i, start + i * 333'333us);
    ASSERT_TRUE(meter.framesPerSecond());
    EXPECT_NEAR(*meter.framesPerSecond(), 9.0, 0.001);
    // A new capture numbers its frames from 0 again: measuring starts over.
    meter.add(0, start + 20s);
    EXPECT_FALSE(meter.framesPerSecond());
    meter.add(1, start + 22s); // 0.5 frames/s: two frames are enough, however far apart
    EXPECT_NEAR(*meter.framesPerSecond(), 0.5, 1e-9);
}

// A consumer slower than the board: it takes the newest frame and counts what it skipped.
TEST(LiveMeasurements, ASlowConsumerCountsTheFramesItSkipped) {
    LatestFrame latest;
    LiveMeasurements measurements;
    for (std::uint64_t s = 0; s < 10; ++s) {
        auto frame = fixtures::uniformFrame(5000 + static_cast<std::uint32_t>(s));
        frame->sequence = s;
        frame->time = start + s * 100ms;
        latest.publish(frame);
        // Frames are taken at 3 and 7 here, and frame 9 after the loop; each take reports the
        // frames published since the one before.
        if (s % 4 == 3) { // the consumer wakes up every fourth frame
            LatestFrame::Taken taken = latest.take();
            measurements.addFrame(std::move(taken.frame), taken.skipped);
        }
    }
    LatestFrame::Taken taken = latest.take();
    measurements.addFrame(std::move(taken.frame), taken.skipped);
    EXPECT_EQ(measurements.framesTaken(), 3u);   // frames 3, 7, 9
    EXPECT_EQ(measurements.framesSkipped(), 7u); // 0–2, 4–6, 8
    EXPECT_EQ(measurements.latest()->sequence, 9u);
    // The statistics are those of the last frame taken, code 5009.
    EXPECT_EQ(measurements.statistics().mean, currentValue(5009, 25, 180));
    EXPECT_EQ(measurements.series().points().size(), 3u);
    // Sequences 3 → 9 over 300 → 900 ms: 6 frames in 0.6 s is 10 frames/s.
    EXPECT_NEAR(*measurements.framesPerSecond(), 10.0, 1e-6);
}

// The acquisition loop counts each capture from its start; so do the window's figures, while the
// series of the region goes on across captures.
TEST(LiveMeasurements, ANewCaptureStartsTheCountsAndTheRateOver) {
    LiveMeasurements measurements;
    auto add = [&](std::uint64_t capture, std::uint64_t sequence, std::chrono::milliseconds at,
                   std::uint64_t skipped) {
        auto frame = fixtures::uniformFrame(5000);
        frame->capture = capture;
        frame->sequence = sequence;
        frame->time = start + at;
        measurements.addFrame(std::move(frame), skipped);
    };
    add(1, 0, 0ms, 0);
    add(1, 40, 4000ms, 39); // 10 frames/s
    ASSERT_EQ(measurements.framesSkipped(), 39u);
    // The capture number changes, so the taken and skipped counts restart from this frame alone.
    add(2, 50, 9000ms, 50); // a longer second capture, first seen at frame 50
    EXPECT_EQ(measurements.framesTaken(), 1u);
    EXPECT_EQ(measurements.framesSkipped(), 50u);
    EXPECT_FALSE(measurements.framesPerSecond()) << "not measured across the two captures";
    // 10 frames in 5 s; 2 taken plus 59 skipped covers frames 0 to 60.
    add(2, 60, 14000ms, 9); // 2 frames/s
    EXPECT_EQ(measurements.framesTaken() + measurements.framesSkipped(), 61u) << "frames 0 to 60";
    EXPECT_NEAR(*measurements.framesPerSecond(), 2.0, 1e-9);
    EXPECT_EQ(measurements.series().points().size(), 4u);
}

TEST(LiveMeasurements, ANewRegionStartsANewSeriesAndAnEmptyOneMeansTheWholeFrame) {
    LiveMeasurements measurements;
    auto frame = fixtures::frameOf([](int row, int) { return row < 128 ? 4096 : 4096 + 1048; });
    frame->time = start;
    measurements.addFrame(frame, 0);
    EXPECT_TRUE(measurements.wholeFrame());
    EXPECT_EQ(measurements.series().points().size(), 1u);

    // Setting a region empties the series and zeroes the statistics.
    measurements.setRegion(QRect(0, 0, 256, 128));
    EXPECT_EQ(measurements.statistics().mean, 0.0);
    EXPECT_TRUE(measurements.series().points().empty());
    // This region lies wholly outside the 256 × 256 frame, so it counts as the whole frame, all
    // 65536 pixels.
    measurements.setRegion(QRect(300, 300, 4, 4));
    EXPECT_TRUE(measurements.wholeFrame());
    EXPECT_EQ(measurements.statistics().pixels, 65536u);

    // The point is (column, row): row 200 lies in the lower half, whose code is 4096 + 1048.
    // Column 256 is off the frame and gives nothing.
    const std::optional<PixelReading> reading = measurements.pixel({3, 200});
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->code, 4096u + 1048);
    EXPECT_EQ(reading->current, currentValue(4096 + 1048, 25, 180));
    EXPECT_FALSE(measurements.pixel({256, 0}));
}

} // namespace
