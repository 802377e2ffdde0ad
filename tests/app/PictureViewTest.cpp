// "Picture" in the "Setting" menu on the real main window against the simulated board: the grey
// default as it always was, the currents through the colour map with the bar beside them, each control
// of the panel, the averaged frames in the Measurements window, recordings as shown, and the view kept
// in the settings file.
#include "acquisition/ColourMap.h"
#include "acquisition/CurrentsPicture.h"
#include "acquisition/GreyMapping.h"
#include "acquisition/Orientation.h"
#include "acquisition/PictureScaling.h"
#include "acquisition/Quorin_VideoThread.h"
#include "app/ColourBar.h"
#include "app/WindowState.h"
#include "measure/FrameStatistics.h"
#include "measure/MeasurementsWindow.h"
#include "measure/SensorRegion.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/QStringPrinting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace quorin;
using quorin::sim::LightSource;

namespace {

class PictureView : public quorin::test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        messages.clear();
        board().setNoiseFree(true);
        board().setDefects({});
        openBoard();
    }

    Quorin_VideoThread& thread() const { return *window->acquisitionThread(); }

    void clickCapture() {
        auto* button = find<QPushButton>("pushButton_2");
        ASSERT_TRUE(waitFor([button] { return button->isEnabled(); }));
        click("pushButton_2");
    }
    // Captures until the window has shown `frames` pictures made after the call, then stops.
    void captureShown(std::uint64_t frames = 2) {
        clickCapture();
        const std::uint64_t from = thread().framesReceived();
        ASSERT_TRUE(waitFor([&] { return thread().framesReceived() >= from + frames; }));
        clickCapture();
        QTest::qWait(50); // the last picture's queued delivery
    }
    void choose(const char* radio) { find<QRadioButton>(radio)->setChecked(true); }
    void type(const char* edit, const QString& text) {
        auto* field = find<QLineEdit>(edit);
        field->setText(text);
        emit field->editingFinished();
    }
    ColourBar* bar() const { return find<ColourBar>("colourBar"); }

    // The currents picture the window must show for one noise-free frame, made plainly.
    static QImage expectedCurrents(const std::vector<std::uint32_t>& samples, Conversion conversion,
                                   const PictureSettings& settings) {
        auto frame = std::make_shared<CapturedFrame>();
        frame->samples = samples;
        frame->conversion = conversion;
        const std::vector<CapturedFramePtr> frames{frame};
        cv::Mat indices, oriented;
        renderCurrentsReference(frames, settings, std::nullopt, indices);
        orientFrameReference(indices, {}, oriented);
        cv::Mat colours(oriented.size(), CV_8UC4);
        for (int r = 0; r < oriented.rows; ++r)
            for (int c = 0; c < oriented.cols; ++c)
                colours.at<std::uint32_t>(r, c) = palette(settings.map)[oriented.at<std::uint8_t>(r, c)];
        return smoothEnlargedReference(colours, presentationSide);
    }
    // The presentation pixel at the centre of sensor pixel (row, column), unturned.
    static QRgb shownAt(int row, int column) {
        const double scale = presentationSide / 256.0;
        return lastImage.pixel(static_cast<int>((column + 0.5) * scale),
                               static_cast<int>((255 - row + 0.5) * scale));
    }
};

} // namespace

// Untouched, the picture is the grey mapping as the station has always made it, Qt's own smooth
// scaling included, and no bar stands beside it.
TEST_F(PictureView, GreyLevelsIsTheDefaultByteForByte) {
    EXPECT_TRUE(find<QRadioButton>("radioGreyLevels")->isChecked());
    captureShown();
    const std::vector<std::uint32_t> samples = board().noiseFreeFrame(LightSource::Scene);
    cv::Mat grey, oriented;
    buildGreyFrameReference(FrameSamples(samples.data(), frame::pixelCount), *thread().levelMaps(), grey);
    orientFrameReference(grey, {}, oriented);
    const QImage expected =
        QImage(oriented.data, 256, 256, static_cast<int>(oriented.step), QImage::Format_Indexed8)
            .scaled(presentationSide, presentationSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_TRUE(lastImage == expected);
    EXPECT_FALSE(shownScaleOf(lastImage));
    EXPECT_FALSE(visible("colourBar"));
}

// "Currents": the scene's currents through viridis between the percentiles of the frame, the bar
// beside it labelled within that range; "Grey" as map; a fixed range typed, and one taken from the
// frame.
TEST_F(PictureView, CurrentsThroughTheColourMapWithItsBar) {
    click("pictureButton");
    ASSERT_TRUE(visible("picturePanel"));
    EXPECT_FALSE(find<QComboBox>("comboColourMap")->isEnabled()) << "grey levels have no colour map";
    choose("radioCurrents");
    captureShown();
    const std::vector<std::uint32_t> samples = board().noiseFreeFrame(LightSource::Scene);
    const Conversion conversion = thread().conversion();
    EXPECT_TRUE(lastImage == expectedCurrents(samples, conversion, thread().pictureSettings()));

    const std::optional<ShownScale> shown = shownScaleOf(lastImage);
    ASSERT_TRUE(shown);
    std::vector<std::int32_t> codes(samples.begin(), samples.end());
    for (std::int32_t& c : codes)
        c = static_cast<std::int32_t>(signalCodes(static_cast<std::uint32_t>(c)));
    const auto percentiles = quantilesReference(codes, {}, 0.005, 0.995);
    EXPECT_DOUBLE_EQ(shown->scale.low, percentiles->low * nanoAmperesPerCode(conversion));
    EXPECT_DOUBLE_EQ(shown->scale.high, percentiles->high * nanoAmperesPerCode(conversion));
    EXPECT_TRUE(visible("colourBar"));
    ASSERT_FALSE(bar()->labels().isEmpty());
    EXPECT_GE(bar()->labels().first().toDouble(), shown->scale.low);
    EXPECT_LE(bar()->labels().last().toDouble(), shown->scale.high);

    find<QComboBox>("comboColourMap")->setCurrentIndex(1); // "Grey"
    choose("radioContrastFixed");
    type("lineEdit_contrastLow", "0");
    type("lineEdit_contrastHigh", "100");
    captureShown();
    EXPECT_EQ(bar()->labels(), (QStringList{"0", "20", "40", "60", "80", "100"}));
    EXPECT_TRUE(lastImage == expectedCurrents(samples, conversion, thread().pictureSettings()));
    const QRgb disc = shownAt(80, 80); // the bright disc
    EXPECT_TRUE(qRed(disc) == qGreen(disc) && qGreen(disc) == qBlue(disc));

    type("lineEdit_contrastHigh", "-5");
    EXPECT_EQ(messages.value(0), "The low end must be below the high end");
    EXPECT_EQ(thread().pictureSettings().high, 100);
    click("pushButton_fromFrame");
    EXPECT_EQ(find<QLineEdit>("lineEdit_contrastLow")->text(), QString::number(shown->scale.low, 'g', 6));
    EXPECT_EQ(thread().pictureSettings().low, find<QLineEdit>("lineEdit_contrastLow")->text().toDouble());

    choose("radioGreyLevels");
    captureShown();
    EXPECT_FALSE(visible("colourBar"));
}

// At 1 nA the lit scene saturates: those pixels are red, whatever the scale.
TEST_F(PictureView, SaturatedPixelsAreRed) {
    find<QRadioButton>("radioButton_4")->setChecked(true);
    click("pushButton_6");
    choose("radioCurrents");
    captureShown();
    EXPECT_EQ(shownAt(80, 80), saturatedColour);
    EXPECT_NE(shownAt(232, 60), saturatedColour) << "the dark bar";
}

// With the Full-OFF reference taken, a dark board less its dark reads 0 nA everywhere: the middle
// colour of a scale from −1 to 1 nA. Without a reference the box cannot be ticked.
TEST_F(PictureView, SubtractDarkLeavesTheCurrentAboveTheDark) {
    choose("radioCurrents");
    find<QCheckBox>("checkBox_subtractDark")->setChecked(true);
    EXPECT_EQ(messages.value(0), "Take a Full-OFF reference first");
    EXPECT_FALSE(find<QCheckBox>("checkBox_subtractDark")->isChecked());

    board().setLightSource(LightSource::Dark);
    clickCapture();
    click("pushButton_low");
    ASSERT_TRUE(waitFor([this] { return text("label_save") == "Full-Off set success"; }));
    clickCapture();
    choose("radioContrastFixed");
    type("lineEdit_contrastLow", "-1");
    type("lineEdit_contrastHigh", "1");
    find<QCheckBox>("checkBox_subtractDark")->setChecked(true);
    captureShown();
    const QRgb middle = palette(ColourMap::Viridis)[firstLevelIndex + levelCount / 2];
    for (const auto& [row, column] : {std::pair{10, 10}, {128, 40}, {200, 250}})
        EXPECT_EQ(shownAt(row, column), middle) << row << "," << column;

    find<QCheckBox>("checkBox_subtractDark")->setChecked(false);
    captureShown();
    EXPECT_NE(shownAt(10, 10), middle) << "the dark's own current";
}

// The Measurements window follows the picture's running mean when asked: 16 frames leave a quarter
// of the temporal noise of one.
TEST_F(PictureView, AveragingReducesTheTemporalNoiseInTheMeasurements) {
    board().setNoiseFree(false);
    board().setLightSource(LightSource::Dark);
    click("measurementsButton");
    auto* measurements = window->findChild<measure::MeasurementsWindow*>("measurementsWindow");
    ASSERT_NE(measurements, nullptr);
    find<QCheckBox>("followAveraged")->setChecked(true);
    choose("radioCurrents");
    const std::vector<std::uint32_t> clean = board().noiseFreeFrame(LightSource::Dark);
    // The deviation of the averaged frame the window measured from the noise-free frame, in codes.
    const auto temporalNoise = [&](int averaging) {
        find<QComboBox>("comboAveraging")->setCurrentIndex(averaging == 1 ? 0 : 4);
        captureShown(20);
        const CapturedFramePtr measured = measurements->measurements().latest();
        EXPECT_TRUE(measured);
        if (!measured)
            return 0.0;
        double squares = 0;
        for (std::size_t p = 0; p < frame::pixelCount; ++p) {
            const double d = static_cast<double>(measured->samples[p]) - clean[p];
            squares += d * d;
        }
        const auto statistics = measure::frameStatistics(*measured, measure::sensorFrame());
        measurements->refresh();
        EXPECT_EQ(text("deviationValue"), QString::number(statistics.standardDeviation, 'f', 4) + " nA")
            << "the figures are the averaged frame's";
        return std::sqrt(squares / frame::pixelCount);
    };
    const double single = temporalNoise(1);
    const double averaged = temporalNoise(16);
    EXPECT_NEAR(single, 512 / std::sqrt(12.0), 10) << "the board's ±256 codes";
    EXPECT_NEAR(single / averaged, 4.0, 0.4);
}

// Pictures of a currents view are grey as ever unless "Record as shown" is ticked.
TEST_F(PictureView, RecordAsShownWritesThePictureInColour) {
    choose("radioCurrents");
    const QString directory = workDir().absolutePath();
    for (const bool asShown : {false, true}) {
        clickCapture();
        click("pushButton");
        find<QLineEdit>("lineEdit_savepath")->setText(directory);
        find<QLineEdit>("lineEdit_savename")->setText(asShown ? "shown" : "grey");
        find<QComboBox>("comboBox_3")->setCurrentIndex(0); // 1 frame
        find<QCheckBox>("checkBox_Picture")->setChecked(true);
        find<QCheckBox>("checkBox_AsShown")->setChecked(asShown);
        click("pushButton_save_confirm");
        ASSERT_TRUE(waitFor([this] { return !thread().isSavePicture() && !thread().isSaveData(); }));
        clickCapture();
        const QString name = asShown ? "shown" : "grey";
        const cv::Mat png = cv::imread(workDir().filePath(name + "pic/" + name + "_1.png").toStdString(),
                                       cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(png.empty());
        EXPECT_EQ(png.channels(), asShown ? 3 : 1);
        EXPECT_EQ(png.size(), cv::Size(256, 256));
    }
}

// The view is kept in the settings file and comes back with the next window.
TEST_F(PictureView, TheViewIsKeptInTheSettingsFile) {
    choose("radioCurrents");
    find<QComboBox>("comboColourMap")->setCurrentIndex(1);
    choose("radioContrastFixed");
    type("lineEdit_contrastLow", "2.5");
    type("lineEdit_contrastHigh", "30");
    find<QComboBox>("comboAveraging")->setCurrentIndex(2);
    window->close();
    QFile file(workDir().filePath("quorin_info.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    for (const char* member : {R"("picture": "currents")", R"("colourMap": "grey")", R"("contrast": "fixed")",
                               R"("contrastLow": "2.5")", R"("contrastHigh": "30")", R"("averaging": "4")"})
        EXPECT_TRUE(json.contains(member)) << member;

    window = createWindow();
    EXPECT_TRUE(find<QRadioButton>("radioCurrents")->isChecked());
    EXPECT_EQ(find<QComboBox>("comboColourMap")->currentIndex(), 1);
    EXPECT_TRUE(find<QRadioButton>("radioContrastFixed")->isChecked());
    EXPECT_EQ(find<QLineEdit>("lineEdit_contrastHigh")->text(), "30");
    const PictureSettings settings = window->acquisitionThread()->pictureSettings();
    EXPECT_TRUE(settings.currents);
    EXPECT_EQ(settings.averaging, 4);
    EXPECT_EQ(settings.low, 2.5);
}
