/*
 * Tests the Measurements window apart from the main window by publishing frames straight into a
 * LatestFrame it polls, and tests PictureProbe's idea of where a label draws its pixmap. Each
 * published frame gets the next sequence number and a time 100 ms after the previous one. The
 * window reads frames on its own poll, so checks wait with qWaitFor until a label shows the
 * expected text. File dialogs and messages are replaced through dialogs::install for the save
 * test. Mouse events are sent straight to the picture label, and the last test opens the window
 * from the real main window.
 */
#include "measure/MeasurementsWindow.h"
#include "acquisition/CalibrationFiles.h"
#include "acquisition/LatestFrame.h"
#include "dialogs/OperatorDialogs.h"
#include "measure/MeasurementPlots.h"
#include "measure/PictureProbe.h"
#include "measure/ScreenMapping.h"
#include "measure/SensorRegion.h"
#include "tests/measure/FrameFixtures.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/QStringPrinting.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorin;
using namespace quorin::measure;
using namespace std::chrono_literals;

namespace {

QString nA(double value) {
    // Four decimals followed by " nA", because the tests compare readouts as exact strings.
    return QString::number(value, 'f', 4) + QStringLiteral(" nA");
}

// The main window's picture label as the form builds it, showing a picture of `side` pixels.
std::unique_ptr<QLabel> pictureLabel(int labelSide, int side) {
    auto label = std::make_unique<QLabel>();
    // The border matches the form's label, so the pixmap is drawn offset inside the contents
    // rectangle, which is what displayedPicture must account for.
    label->setStyleSheet(
        QStringLiteral("QLabel { background-color: white; border: 1px solid grey; border-radius: 5px; }"));
    label->setGeometry(20, 45, labelSide, labelSide);
    QImage picture(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
    label->setPixmap(QPixmap::fromImage(picture));
    return label;
}

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    // Moves carry no button of their own, while presses and releases carry the left button.
    // `buttons` is the state held during the event.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void drag(QWidget* target, QPoint from, QPoint to) {
    mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // The midpoint move makes the drag pass through an intermediate position before it reaches
    // `to`.
    mouse(target, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(target, QEvent::MouseMove, to, Qt::LeftButton);
    // No button is held after the release.
    mouse(target, QEvent::MouseButtonRelease, to);
}

// Where QLabel really draws its pixmap: in each case the pixel the probe computes is the pixmap's.
TEST(PictureProbe, TheDisplayedPictureIsWhereTheLabelDrawsIt) {
    // The 1020 picture in an 880 label overflows it, so only the part inside the contents
    // rectangle is sampled.
    for (const auto& [labelSide, side] : {std::pair{600, 600}, {880, 1020}, {880, 880}, {750, 750}}) {
        const auto label = pictureLabel(labelSide, side);
        // grab() renders the label as it is drawn on screen, border and all.
        const QImage shown = label->grab().toImage();
        const QRect picture = PictureProbe::displayedPicture(*label);
        EXPECT_EQ(picture.size(), QSize(side, side));
        const QRect inside = picture.intersected(label->contentsRect());
        for (QPoint at : {inside.topLeft(), inside.bottomRight(), inside.center(), inside.topRight()}) {
            // This is the pixmap coordinate expected at `at`.
            const QPoint p = at - picture.topLeft();
            EXPECT_EQ(shown.pixel(at), qRgb(p.x() % 256, p.y() % 256, (p.x() / 256) * 16 + p.y() / 256))
                << labelSide << "/" << side << " at " << at.x() << "," << at.y();
        }
    }
    QLabel empty;
    // A label with no pixmap shows no picture.
    EXPECT_TRUE(PictureProbe::displayedPicture(empty).isEmpty());
}

class MeasurementsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window reads from `latest`, set before it is shown and starts polling.
        window.setFrameSource(&latest);
        window.show();
    }

    // Publishes a frame as the acquisition thread will, numbered and stamped.
    void publish(std::shared_ptr<CapturedFrame> frame) {
        frame->sequence = sequence++;
        // 100 ms a sequence step, so a rate from these stamps is 10 frames/s.
        frame->time = start + frame->sequence * 100ms;
        latest.publish(std::move(frame));
    }
    QString text(const char* name) const {
        auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }
    // Waits for the window's poll to show `expected`.
    bool shows(const char* name, const QString& expected) const {
        // qWaitFor keeps processing events, so the window's poll can run while the test waits.
        return QTest::qWaitFor([&] { return text(name) == expected; }, 5000);
    }

    LatestFrame latest;
    MeasurementsWindow window;
    std::uint64_t sequence = 0;
    // Fixed once per test, so frame times stay relative to the same instant.
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TEST_F(MeasurementsWindowTest, ShowsTheStatisticsOfTheFramesItTakes) {
    EXPECT_EQ(window.windowTitle(), "Measurements");
    EXPECT_TRUE(window.isWindow());
    // The dash is shown before any frame is taken.
    EXPECT_EQ(text("meanValue"), "–");

    // Half the frame at zero signal, half at full scale.
    publish(fixtures::frameOf([](int row, int) { return row < 128 ? 4096u : frame::fullScale; }));
    const double fullScale = currentValue(frame::fullScale, 25, 180);
    ASSERT_TRUE(shows("meanValue", nA(fullScale / 2))) << text("meanValue").toStdString();
    EXPECT_EQ(text("deviationValue"), nA(fullScale / 2));
    EXPECT_EQ(text("minimumValue"), nA(0));
    EXPECT_EQ(text("maximumValue"), nA(fullScale));
    EXPECT_EQ(text("pixelsValue"), "65536");
    EXPECT_EQ(text("regionValue"), "Whole frame");
    EXPECT_EQ(text("saturatedValue"), "32768 (50.00 %)");
    EXPECT_EQ(text("zeroSignalValue"), "32768 (50.00 %)");
    EXPECT_EQ(text("saturatedShare"), "Saturated: 50.00 %");
    // A 50 % saturated share is drawn in the warning colour.
    EXPECT_TRUE(window.findChild<QLabel*>("saturatedShare")->styleSheet().contains(warningColour.name()));
    EXPECT_EQ(text("framesReceivedValue"), "–") << "filled from the acquisition loop's counters";

    // The counters are read right after setting them, without waiting for a poll.
    window.setLoopCounters([] { return MeasurementsWindow::LoopCounters{41, 2}; });
    EXPECT_EQ(text("framesReceivedValue"), "41");
    EXPECT_EQ(text("framesRestartedValue"), "2");
}

// Frames published faster than the window takes them are skipped and counted; the rate is still
// the board's, from the sequence numbers.
TEST_F(MeasurementsWindowTest, CountsTheFramesItSkippedAndMeasuresTheBoardsRate) {
    for (int i = 0; i < 4; ++i)
        publish(fixtures::uniformFrame(5000 + i));
    // All four frames are published before the poll, so only the newest is taken and three are
    // skipped. The mean of code 5003 confirms that.
    ASSERT_TRUE(shows("framesSkippedValue", "3"));
    EXPECT_EQ(text("meanValue"), nA(currentValue(5003, 25, 180)));
    EXPECT_EQ(text("frameRateValue"), "–") << "one frame taken: no rate yet";
    for (int i = 0; i < 3; ++i)
        publish(fixtures::uniformFrame(6000));
    // Sequences 3 and 6 lie 300 ms apart over 3 steps, giving 10 frames/s. The skipped count grows
    // to 3 + 2 = 5.
    ASSERT_TRUE(shows("frameRateValue", "10.00 frames/s"));
    EXPECT_EQ(text("framesSkippedValue"), "5");
    // One series point for each frame taken, not for each frame published.
    EXPECT_EQ(window.measurements().series().points().size(), 2u);
}

TEST_F(MeasurementsWindowTest, TheSeriesIsSavedAsCsvOrTheOperatorIsTold) {
    publish(fixtures::uniformFrame(5000));
    // The series must hold a point before saving it means anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.measurements().series().points().size() == 1; }, 5000));
    QTemporaryDir dir;
    // A name without a suffix gets ".csv".
    QStringList messages, answers{dir.filePath("series"), dir.filePath("missing/series.csv")};
    QStringList captions;
    dialogs::install({[&](const QString& text) { messages << text; },
                      {},
                      [&](const QString& caption, const QString& filter) {
                          captions << caption + " " + filter;
                          return answers.takeFirst();
                      }});
    auto* save = window.findChild<QPushButton*>("seriesSave");
    save->click();
    save->click();
    // This removes the replacements so later tests get the real dialogs.
    dialogs::install({});

    EXPECT_EQ(captions,
              (QStringList{"Save Time Series CSV files (*.csv)", "Save Time Series CSV files (*.csv)"}));
    QFile written(dir.filePath("series.csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Time is measured from the first frame, the mean has 7 significant digits, and a uniform
    // frame has a deviation of 0.
    EXPECT_EQ(written.readAll(), "time_s,mean_nA,std_nA\n0.000," +
                                     QByteArray::number(currentValue(5000, 25, 180), 'g', 7) + ",0\n");
    // Only the failed save produces a message, naming the path and the system's text for ENOENT.
    EXPECT_EQ(messages, QStringList{"Cannot write " + dir.filePath("missing/series.csv") + ": " +
                                    qt_error_string(ENOENT)});
}

// Hovering, dragging and clicking on the picture, in a rotated and mirrored orientation.
TEST_F(MeasurementsWindowTest, ThePictureShowsThePixelUnderTheCursorAndTakesARegion) {
    const auto label = pictureLabel(600, 600);
    label->show();
    PictureProbe* probe = window.watchPicture(label.get());
    // Turned by 90° and mirrored, so screen and sensor axes differ in both direction and order.
    const Orientation orientation{90, true};
    probe->setOrientationSource([orientation] { return orientation; });
    publish(fixtures::frameOf([](int row, int column) { return 4096 + 1000 * row + column; }));
    ASSERT_TRUE(shows("pixelsValue", "65536"));

    const QRect picture = PictureProbe::displayedPicture(*label);
    const QPoint at(400, 123);
    // The dereference relies on (400, 123) lying inside the 600-pixel picture.
    const QPoint pixel = *sensorPixelAt(at, picture, orientation);
    mouse(label.get(), QEvent::MouseMove, at);
    EXPECT_EQ(text("pixelValue"), QStringLiteral("Row %1, column %2").arg(pixel.y()).arg(pixel.x()));
    EXPECT_EQ(text("codeValue"), QString::number(4096 + 1000 * pixel.y() + pixel.x()));
    EXPECT_EQ(text("pixelCurrentValue"), nA(currentValue(4096 + 1000 * pixel.y() + pixel.x(), 25, 180)));
    // The corner a turn about (128, 128) used to push out: the sensor's first pixel, at 90° mirrored.
    mouse(label.get(), QEvent::MouseMove, picture.topRight());
    // The top-right corner of the screen is the sensor's first pixel under this orientation.
    EXPECT_EQ(text("pixelValue"), "Row 0, column 0");
    EXPECT_EQ(text("codeValue"), "4096");

    drag(label.get(), QPoint(100, 100), QPoint(200, 250));
    // The orientation can swap the dragged corners, so regionBetween puts them in order.
    const QRect region = regionBetween(*sensorPixelAt({100, 100}, picture, orientation),
                                       *sensorPixelAt({200, 250}, picture, orientation));
    EXPECT_EQ(window.measurements().region(), region);
    EXPECT_EQ(probe->region(), region);
    EXPECT_EQ(text("regionValue"), QStringLiteral("Rows %1–%2, columns %3–%4")
                                       .arg(region.top())
                                       .arg(region.bottom())
                                       .arg(region.left())
                                       .arg(region.right()));
    EXPECT_EQ(text("pixelsValue"), QString::number(region.width() * region.height()));
    // The overlay outlines the region where the picture shows it.
    const QRect outline = screenRect(region, picture, orientation);
    const QImage shown = label->grab().toImage();
    // The outline's corner differs from the pixmap under it, while its centre does not: the
    // overlay draws only an outline.
    EXPECT_NE(shown.pixel(outline.topLeft()),
              label->pixmap(Qt::ReturnByValue).toImage().pixel(outline.topLeft() - picture.topLeft()));
    EXPECT_EQ(shown.pixel(outline.center()),
              label->pixmap(Qt::ReturnByValue).toImage().pixel(outline.center() - picture.topLeft()));

    // A press and release one pixel apart count as a click and clear the region.
    mouse(label.get(), QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
    mouse(label.get(), QEvent::MouseButtonRelease, QPoint(301, 300));
    EXPECT_EQ(text("regionValue"), "Whole frame");
    EXPECT_TRUE(probe->region().isEmpty());
}

TEST_F(MeasurementsWindowTest, TheLogSwitchChangesTheCountAxis) {
    auto* histogram = window.findChild<HistogramPlot*>("histogramPlot");
    window.findChild<QCheckBox*>("logCounts")->setChecked(true);
    // The check box switches the histogram's QCustomPlot count axis between logarithmic and
    // linear.
    EXPECT_EQ(histogram->yAxis->scaleType(), QCPAxis::stLogarithmic);
    window.findChild<QCheckBox*>("logCounts")->setChecked(false);
    EXPECT_EQ(histogram->yAxis->scaleType(), QCPAxis::stLinear);
}

// MainWindowFixture supplies the real main window and the click and find helpers.
class MainWindowMeasurements : public quorin::test::MainWindowFixture {};

TEST_F(MainWindowMeasurements, TheWindowMenuOpensTheMeasurementsWindowAndItWatchesThePicture) {
    auto* measurements = window->findChild<MeasurementsWindow*>("measurementsWindow");
    ASSERT_NE(measurements, nullptr);
    // The window exists hidden until the menu button opens it.
    EXPECT_FALSE(measurements->isVisible());
    click("measurementsButton");
    EXPECT_TRUE(measurements->isVisible());
    EXPECT_TRUE(measurements->isWindow());
    // Mouse tracking lets moves with no button pressed reach the label for hovering.
    EXPECT_TRUE(find<QLabel>("label")->hasMouseTracking());
    // No pixel is named until the cursor hovers over the picture.
    EXPECT_EQ(measurements->findChild<QLabel*>("pixelValue")->text(), "–");
}

} // namespace
