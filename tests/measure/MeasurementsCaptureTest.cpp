// The Measurements window on the real main window during captures of the simulated board: what the
// operator reads there against what the board sent.
#include "acquisition/CalibrationFiles.h"
#include "acquisition/Quorin_VideoThread.h"
#include "measure/MeasurementsWindow.h"
#include "measure/PictureProbe.h"
#include "measure/ScreenMapping.h"
#include "runstate/RunningDataManager.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/QStringPrinting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorin;
using quorin::measure::MeasurementsWindow;
using quorin::sim::LightSource;

namespace {

QString nA(double value) {
    return QString::number(value, 'f', 4) + QStringLiteral(" nA");
}

// The number at the front of a readout ("12.3456 nA", "9.01 frames/s").
double leadingNumber(const QString& readout) {
    bool ok = false;
    const double value = readout.section(u' ', 0, 0).toDouble(&ok);
    EXPECT_TRUE(ok) << readout.toStdString();
    return value;
}

class MeasurementsCapture : public quorin::test::MainWindowFixture {
protected:
    // Opens the board and the Measurements window from the "Window" menu.
    void SetUp() override {
        MainWindowFixture::SetUp();
        openBoard();
        click("measurementsButton");
        measurements = window->findChild<MeasurementsWindow*>("measurementsWindow");
        ASSERT_NE(measurements, nullptr);
        ASSERT_TRUE(measurements->isVisible());
    }

    Quorin_VideoThread& thread() const { return *window->acquisitionThread(); }
    const measure::LiveMeasurements& live() const { return measurements->measurements(); }

    template <typename Condition> static bool waitUntil(Condition condition, int milliseconds = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < milliseconds)
            QTest::qWait(10);
        return condition();
    }

    // Sends the current range's preset (integration time, frame rate) to the board.
    void applyRange(const char* radioButton) {
        find<QRadioButton>(radioButton)->setChecked(true);
        click("pushButton_6");
        ASSERT_EQ(text("label_save"), "Current set success") << messages.join('|').toStdString();
    }

    void clickCapture() {
        auto* button = find<QPushButton>("pushButton_2");
        ASSERT_TRUE(waitUntil([button] { return button->isEnabled(); })); // locked for a moment
        click("pushButton_2");
    }
    // Captures until the loop has received `frames` frames.
    void captureFrames(std::uint64_t frames) {
        clickCapture();
        ASSERT_TRUE(waitUntil([&] { return thread().framesReceived() >= frames; }, 20000));
    }
    // Stops the capture and waits until the window has taken or counted every frame of it and shows the
    // newest one's statistics and the loop's final counts.
    void stopAndSettle() {
        clickCapture();
        ASSERT_EQ(text("pushButton_2"), "Capture");
        const std::uint64_t received = thread().framesReceived();
        ASSERT_TRUE(waitUntil([&] {
            return live().framesTaken() + live().framesSkipped() == received &&
                   text("framesReceivedValue") == QString::number(received) &&
                   text("meanValue") == nA(live().statistics().mean);
        })) << "taken "
            << live().framesTaken() << " skipped " << live().framesSkipped() << " of " << received;
        EXPECT_EQ(text("framesSkippedValue"), QString::number(live().framesSkipped()));
        EXPECT_EQ(text("framesRestartedValue"), QString::number(thread().framesRestarted()));
    }

    MeasurementsWindow* measurements = nullptr;
};

} // namespace

// Dark, the mean is near zero signal; under full light it stands far above the dark frame's spread.
// Each capture's figures are its own.
TEST_F(MeasurementsCapture, DarkIsNearZeroAndFullLightManyDeviationsAbove) {
    applyRange("radioButton"); // 150 nA
    board().setLightSource(LightSource::Dark);
    captureFrames(5);
    stopAndSettle();
    const double fullScale = currentValue(frame::fullScale, 25, 166);
    const double darkMean = leadingNumber(text("meanValue"));
    const double darkDeviation = leadingNumber(text("deviationValue"));
    EXPECT_GE(darkMean, 0.0);
    EXPECT_LT(darkMean, 0.01 * fullScale);
    EXPECT_GT(darkDeviation, 0.0);
    EXPECT_EQ(text("framesRestartedValue"), "0");
    EXPECT_EQ(text("saturatedValue"), "0 (0.00 %)");
    const std::uint64_t firstCapture = live().latest()->capture;

    board().setLightSource(LightSource::FullLight);
    captureFrames(3);
    stopAndSettle();
    EXPECT_EQ(live().latest()->capture, firstCapture + 1);
    EXPECT_EQ(text("framesReceivedValue"), QString::number(live().latest()->sequence + 1));
    const double lightMean = leadingNumber(text("meanValue"));
    EXPECT_GT(lightMean - darkMean, 100 * darkDeviation) << lightMean << " against " << darkMean;
    EXPECT_LT(lightMean, fullScale);
}

// The board paced at the 100 nA range's 7 frames/s: the window measures that rate.
TEST_F(MeasurementsCapture, TheFrameRateShownIsTheRangesRate) {
    board().setUnlimitedPace(false);
    applyRange("radioButton_2");
    captureFrames(15);
    stopAndSettle();
    const double rate = leadingNumber(text("frameRateValue"));
    EXPECT_NEAR(rate, 7.0, 0.7) << text("frameRateValue").toStdString();
    EXPECT_TRUE(text("frameRateValue").endsWith(" frames/s"));
}

// The pixel under the cursor in a turned picture: the board's own row and column, its code as the
// board sent it and its current in the integration time the board holds (not the recordings' default).
TEST_F(MeasurementsCapture, HoveringAPixelShowsItsCodeAndCurrent) {
    board().setNoiseFree(true);
    applyRange("radioButton_3"); // 10 nA: 400 µs, factor 4
    click("pushButton_rotate");
    captureFrames(2);
    auto* label = find<QLabel>("label");
    ASSERT_TRUE(waitUntil(
        [&] { return live().latest() && !measure::PictureProbe::displayedPicture(*label).isEmpty(); }));

    const QRect picture = measure::PictureProbe::displayedPicture(*label);
    const QPoint at = picture.topLeft() + QPoint(picture.width() / 5, picture.height() * 2 / 3);
    const std::optional<QPoint> pixel = measure::sensorPixelAt(at, picture, Orientation{90, false});
    ASSERT_TRUE(pixel);
    QMouseEvent move(QEvent::MouseMove, at, label->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(label, &move);

    const std::size_t p = static_cast<std::size_t>(pixel->y() * frame::side + pixel->x());
    const std::uint32_t code = board().noiseFreeFrame(LightSource::Scene)[p];
    EXPECT_EQ(board().int0Ticks(), 400u * 40);
    EXPECT_EQ(live().latest()->samples[p], code) << "the published frame";
    EXPECT_EQ(text("pixelValue"), QStringLiteral("Row %1, column %2").arg(pixel->y()).arg(pixel->x()));
    EXPECT_EQ(text("codeValue"), QString::number(code));
    EXPECT_EQ(text("pixelCurrentValue"), nA(currentValue(code, 4, 400)));
    EXPECT_EQ(live().latest()->conversion, (Conversion{4, 400})) << "the frame carries the board's own";
    stopAndSettle();

    // Turned again with the capture stopped: the picture shown is still the one turned by 90°, and the
    // inspector names the pixel that picture shows there.
    click("pushButton_rotate");
    EXPECT_EQ(RunningDataManager::instance()->rotationAngle(), 180);
    QMouseEvent again(QEvent::MouseMove, at, label->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(label, &again);
    EXPECT_EQ(text("pixelValue"), QStringLiteral("Row %1, column %2").arg(pixel->y()).arg(pixel->x()));
}

// A board opened fresh is converted with what it holds from the first frame: the same scene reads the
// same current before and after its range is set, within 1 % at 100 nA, and saturates at 1 nA.
TEST_F(MeasurementsCapture, OneSceneReadsTheSameCurrentFromTheFirstFrameAndInEveryRange) {
    board().setNoiseFree(true);
    const auto meanOfACapture = [this] {
        captureFrames(2);
        stopAndSettle();
        return leadingNumber(text("meanValue"));
    };
    const double fresh = meanOfACapture();
    EXPECT_EQ(live().latest()->conversion, (Conversion{25, 166}));
    applyRange("radioButton"); // 150 nA, as the board already holds
    EXPECT_NEAR(meanOfACapture(), fresh, 0.005 * fresh);
    applyRange("radioButton_2"); // 100 nA
    EXPECT_NEAR(meanOfACapture(), fresh, 0.01 * fresh);
    applyRange("radioButton_4"); // 1 nA: the scene is far beyond full scale
    meanOfACapture();
    EXPECT_GT(live().statistics().saturated, frame::pixelCount / 2) << text("saturatedValue").toStdString();
}

// A board that falls silent has its frame requested again: the window counts it among the restarted.
TEST_F(MeasurementsCapture, FramesRestartedCountsAStall) {
    captureFrames(2);
    board().setStalled(true);
    ASSERT_TRUE(waitUntil([&] { return thread().framesRestarted() >= 1; }));
    board().setStalled(false);
    const std::uint64_t resumed = thread().framesReceived();
    ASSERT_TRUE(waitUntil([&] { return thread().framesReceived() >= resumed + 2; }));
    stopAndSettle();
    EXPECT_GE(leadingNumber(text("framesRestartedValue")), 1.0);
}
