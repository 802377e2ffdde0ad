// The calibration workflow of the real main window: Full-ON and Full-OFF against the simulated board,
// the "Calibration" toggle between the default level maps and the stored ones, and what the references
// say beyond their maps: the pixel health, the defect correction and the settings stamp.
#include "acquisition/CalibrationFiles.h"
#include "acquisition/Quorin_VideoThread.h"
#include "acquisition/WholeFile.h"
#include "app/Station.h"
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "measure/MeasurementsWindow.h"
#include "runstate/RunningDataManager.h"
#include "tests/support/MainWindowFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <opencv2/core.hpp>

#include <algorithm>
#include <iostream>

namespace quorin::test {
namespace {

class Calibration : public MainWindowFixture {
protected:
    Quorin_VideoThread& thread() const { return *window->acquisitionThread(); }
    std::shared_ptr<const LevelMaps> maps() const { return thread().levelMaps(); }

    void startCapture() {
        openBoard();
        click("pushButton_2");
        messages.clear();
    }

    // Waits until the status line reads `success`, while the picture keeps coming.
    void awaitStatus(const QString& success) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return text("label_save") == success; }, 15000))
            << "status line: " << text("label_save").toStdString();
    }

    // Spread of the grey values of a picture taken wholly under the board's current light.
    double greySpread() { return greyStatistics().second; }
    // Mean and standard deviation of the grey values of such a picture.
    std::pair<double, double> greyStatistics() {
        const std::size_t seen = board().framesSynthesised();
        EXPECT_TRUE(QTest::qWaitFor([&] { return board().framesSynthesised() > seen + 1; }, 5000));
        // Taken on this thread through a queued connection, as the window takes it.
        QImage shown;
        QObject receiver;
        QObject::connect(
            &thread(), &Quorin_VideoThread::labelUishow, &receiver,
            [&](const QImage& image) { shown = image; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return !shown.isNull(); }, 5000))
            ADD_FAILURE() << "no picture";
        // The smooth-scaled grey picture is RGB32 with equal channels; its blue channel is the grey.
        const QImage picture = shown.convertToFormat(QImage::Format_RGB32);
        const cv::Mat bgra(picture.height(), picture.width(), CV_8UC4,
                           const_cast<uchar*>(picture.constBits()), std::size_t(picture.bytesPerLine()));
        cv::Mat grey;
        cv::extractChannel(bgra, grey, 0);
        cv::Scalar mean, deviation;
        cv::meanStdDev(grey, mean, deviation);
        return {mean[0], deviation[0]};
    }

    void clickCalibration() { click("calibrationButton"); }

    // A reference under the board's light, from the next whole frame lit by it.
    void takeReference(sim::LightSource light, const char* button, const QString& success) {
        board().setLightSource(light);
        greySpread();
        click(button);
        awaitStatus(success);
    }
    void takeDarkThenFullLight() {
        takeReference(sim::LightSource::Dark, "pushButton_low", "Full-Off set success");
        takeReference(sim::LightSource::FullLight, "pushButton_max", "Full-On set success");
    }
    // The first value of a calibration file.
    static double firstValue(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readLine().split(',').value(0).toDouble() : -1;
    }
    QJsonObject readJson(const QString& path) const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QLineEdit* int0Field() const { return developerWindow->findChild<QLineEdit*>("lineEdit_int0"); }
};

TEST_F(Calibration, ReferencesNeedAnOpenBoardAndARunningCapture) {
    messages.clear();
    click("pushButton_max");
    EXPECT_EQ(messages, QStringList{"No Device Connected"});
    openBoard();
    messages.clear();
    click("pushButton_low");
    EXPECT_EQ(messages, QStringList{"Please initiate capture"});
    EXPECT_FALSE(thread().isGetMax.load());
    EXPECT_FALSE(thread().isGetMin.load());
}

TEST_F(Calibration, DarkAndFullLightReferencesFlattenThePictureAndTheToggleSwitchesThem) {
    board().setDefects({}); // a flawless panel flattens wholly; dead pixels would show white
    board().setLightSource(sim::LightSource::FullLight);
    startCapture();
    const auto [uncalibratedMean, uncalibrated] = greyStatistics();
    board().setLightSource(sim::LightSource::Scene);
    const double uncalibratedScene = greySpread();

    board().setLightSource(sim::LightSource::Dark);
    greySpread();                 // a picture under the new light: the collection starts after it
    int0Field()->setText("4000"); // typed, never sent: it converts nothing
    click("pushButton_low");
    EXPECT_EQ(messages, QStringList{"Ready to get the darkest frame."});
    // The two references share one store, so the other waits.
    messages.clear();
    click("pushButton_max");
    EXPECT_EQ(messages, QStringList{"Full-OFF is still being taken"});
    EXPECT_FALSE(thread().isGetMax.load());
    awaitStatus("Full-Off set success");

    board().setLightSource(sim::LightSource::FullLight);
    greySpread();
    messages.clear();
    click("pushButton_max");
    EXPECT_EQ(messages, QStringList{"Ready to get the brightest frame."});
    awaitStatus("Full-On set success");
    // Both current files in the conversion the frames were taken with: the board's 166 µs at 150nA.
    for (const char* kind : {"OFF", "ON"}) {
        const double mean = firstValue(QStringLiteral("Calibration/%1_calibration.csv").arg(kind));
        const double expected = currentValue(static_cast<std::uint32_t>(mean), 25, 166);
        EXPECT_NEAR(firstValue(QStringLiteral("Calibration/%1_Current_calibration.csv").arg(kind)), expected,
                    1e-5 * expected)
            << kind;
    }
    const auto collected = maps();
    const auto [calibratedMean, calibrated] = greyStatistics();

    board().setLightSource(sim::LightSource::Scene);
    const double scene = greySpread();
    board().setLightSource(sim::LightSource::FullLight);
    std::cout << "full light: grey " << uncalibratedMean << " ± " << uncalibrated
              << " before the references, " << calibratedMean << " ± " << calibrated
              << " after; scene spread " << uncalibratedScene << " before, " << scene << " after\n";
    EXPECT_GT(uncalibrated, 4 * calibrated);
    EXPECT_LT(calibrated, 4.0);

    clickCalibration(); // first click: default maps
    EXPECT_EQ(maps()->minMap(), LevelMaps().minMap());
    EXPECT_EQ(maps()->maxMap(), LevelMaps().maxMap());
    EXPECT_GT(greySpread(), 4 * calibrated);
    clickCalibration(); // second: the mean files the collections wrote give the same maps
    EXPECT_EQ(maps()->minMap(), collected->minMap());
    EXPECT_EQ(maps()->maxMap(), collected->maxMap());
    EXPECT_LT(greySpread(), 4.0);
}

TEST_F(Calibration, BothDoneFlagsEndOnTheFullOffText) {
    RunningDataManager::instance()->setFullOnDone(true);
    RunningDataManager::instance()->setFullOffDone(true);
    emit thread().setFlag();
    EXPECT_TRUE(QTest::qWaitFor([&] { return text("label_save") == "Full-Off set success"; }, 5000))
        << text("label_save").toStdString();
    EXPECT_FALSE(RunningDataManager::instance()->fullOnDone());
    EXPECT_FALSE(RunningDataManager::instance()->fullOffDone());
}

// A mean file a collection did not write whole is not used: the status line says which file and why,
// and the references stay off (the entry tries again at the next click).
struct ToggleCase {
    const char* name;
    QByteArray onFile;   // content of the Full-ON mean file; empty for none
    const char* problem; // empty: the system's reason for a missing file
};

// The case's name in test listings (its bytes would change the test's name from run to run).
void PrintTo(const ToggleCase& c, std::ostream* out) {
    *out << c.name;
}

QByteArray repeatedCode(int count, const QByteArray& code) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += code + ((i + 1) % 256 == 0 ? ",\n" : ",");
    return text;
}

class CalibrationToggle : public Calibration, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(CalibrationToggle, ResetsFirstThenLoadsOnlyWholeFiles) {
    const ToggleCase& c = GetParam();
    thread().setLevelMaps(std::make_shared<const LevelMaps>(std::vector<std::uint32_t>(65536, 1),
                                                            std::vector<std::uint32_t>(65536, 2)));
    clickCalibration();
    EXPECT_EQ(maps()->minMap(), LevelMaps().minMap());
    EXPECT_EQ(maps()->maxMap(), LevelMaps().maxMap());

    ASSERT_EQ(writeWholeFile("Calibration/OFF_calibration.csv", repeatedCode(65536, "5000")), QString());
    if (!c.onFile.isEmpty()) {
        ASSERT_EQ(writeWholeFile("Calibration/ON_calibration.csv", c.onFile), QString());
    }
    const QString told = QStringLiteral("Cannot use Calibration/ON_calibration.csv: ") +
                         (*c.problem ? QString::fromUtf8(c.problem) : qt_error_string(ENOENT));
    for (int click = 0; click < 2; ++click) {
        clickCalibration();
        EXPECT_EQ(text("label_save"), told);
        EXPECT_FALSE(find<QAbstractButton>("calibrationButton")->isChecked());
        EXPECT_EQ(maps()->maxMap(), LevelMaps().maxMap());
        EXPECT_EQ(maps()->minMap(), LevelMaps().minMap()) << "the usable Full-OFF file is not used alone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CalibrationToggle,
    ::testing::Values(ToggleCase{"Missing", {}, ""},
                      ToggleCase{"Short", "5000,6000,\n\n\n", "holds 2 of 65536 values"},
                      ToggleCase{"CutToATenth", repeatedCode(6554, "5000"), "holds 6554 of 65536 values"},
                      ToggleCase{"Garbage", "12,-5,3.5,abc,7,\n13,", "\"-5\" is not a code"},
                      ToggleCase{"AllOnes", repeatedCode(65536, "4294967295"),
                                 "4294967295 is beyond the largest code 1048575"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Calibration, LoadsTheMeanFilesACollectionWrites) {
    std::vector<std::uint32_t> onMeans(65536), offMeans(65536);
    for (std::size_t p = 0; p < onMeans.size(); ++p) {
        onMeans[p] = 600000 + std::uint32_t(p);
        offMeans[p] = 5000 + std::uint32_t(p % 977);
    }
    const std::vector<float> noise(65536, 0.01f);
    ASSERT_EQ(writeReferenceFiles(Reference::FullOn, onMeans, noise, {25, 180}, {}), QString());
    ASSERT_EQ(writeReferenceFiles(Reference::FullOff, offMeans, noise, {25, 180}, {}), QString());
    clickCalibration(); // off at start: the click loads them
    for (std::size_t p : {std::size_t{0}, std::size_t{977}, std::size_t{65535}}) {
        EXPECT_EQ(maps()->maxMap()[p], levelFromMean(onMeans[p], 1.1)) << p;
        EXPECT_EQ(maps()->minMap()[p], levelFromMean(offMeans[p], 0.8)) << p;
    }
    std::vector<std::uint32_t> upper(65536), lower(65536);
    levelsFromMeans(onMeans, 1.1, upper);
    levelsFromMeans(offMeans, 0.8, lower);
    EXPECT_EQ(maps()->maxMap(), upper);
    EXPECT_EQ(maps()->minMap(), lower);
}

// The simulated board's typical defects, found after a Dark then a Full-light reference: every one, and
// not one good pixel more.
TEST_F(Calibration, DarkThenFullLightReferencesReportThePixelHealth) {
    startCapture();
    takeDarkThenFullLight();

    const QJsonObject report = readJson("Calibration/pixel_health.json");
    const QJsonObject counts = report["counts"].toObject();
    const sim::PanelDefects defects = sim::PanelDefects::typical();
    EXPECT_EQ(counts["dead"].toInt(), int(defects.dead.size()));
    EXPECT_EQ(counts["hot"].toInt(), int(defects.hot.size()));
    EXPECT_EQ(counts["noisy"].toInt(), int(defects.noisy.size()));
    EXPECT_EQ(counts["line"].toInt(), 2 * 256 - 1);
    EXPECT_EQ(counts["defective"].toInt(), 13 + 2 * 256 - 1) << "good pixels flagged";
    EXPECT_EQ(report["rows"].toArray(), QJsonArray{defects.deadRows[0]});
    EXPECT_EQ(report["columns"].toArray(), QJsonArray{defects.noisyColumns[0]});
    QStringList listed;
    for (const QJsonValue entry : report["defects"].toArray()) {
        const QJsonObject defect = entry.toObject();
        if (defect["class"].toString() != "line")
            listed << QStringLiteral("%1,%2,%3")
                          .arg(defect["row"].toInt())
                          .arg(defect["column"].toInt())
                          .arg(defect["class"].toString());
    }
    QStringList expected;
    for (const auto& [kind, pixels] :
         {std::pair{"dead", defects.dead}, {"hot", defects.hot}, {"noisy", defects.noisy}})
        for (const sim::PanelPixel& pixel : pixels)
            expected
                << QStringLiteral("%1,%2,%3").arg(pixel.row).arg(pixel.column).arg(QString::fromLatin1(kind));
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(QImage("Calibration/pixel_health.png").isNull());

    // The "Pixel health" view of the Measurements window says the same.
    EXPECT_EQ(text("deadCount"), "5");
    EXPECT_EQ(text("hotCount"), "4");
    EXPECT_EQ(text("noisyCount"), "4");
    EXPECT_EQ(text("lineCount"), "511");
    EXPECT_EQ(text("defectiveRows"), "143");
    EXPECT_EQ(text("defectiveColumns"), "37");
    EXPECT_TRUE(text("noiseMedian").endsWith(" nA")) << text("noiseMedian").toStdString();
    EXPECT_EQ(messages,
              (QStringList{"Ready to get the darkest frame.", "Ready to get the brightest frame."}));
}

// Off by default; on, the picture's defective pixels and lines take their neighbours' grey, while the
// frames themselves stay as the board sent them.
TEST_F(Calibration, DefectCorrectionFillsThePictureOnly) {
    EXPECT_FALSE(find<QAbstractButton>("defectCorrectionButton")->isChecked());
    messages.clear();
    click("defectCorrectionButton");
    EXPECT_EQ(messages, QStringList{"No defect map: take a Full-OFF and a Full-ON reference"});
    EXPECT_FALSE(find<QAbstractButton>("defectCorrectionButton")->isChecked());

    startCapture();
    takeDarkThenFullLight();
    const double uncorrected = greySpread(); // full light: the white dead pixels stand out
    EXPECT_TRUE(window->defectMaskInUse().empty());

    click("defectCorrectionButton");
    EXPECT_EQ(text("label_save"), "Defect correction on");
    const std::vector<std::uint8_t> mask = window->defectMaskInUse();
    ASSERT_EQ(mask.size(), 65536u);
    EXPECT_EQ(std::count_if(mask.begin(), mask.end(), [](std::uint8_t code) { return code != 0; }),
              13 + 2 * 256 - 1);
    EXPECT_EQ(mask[143 * 256 + 100], 4) << "a pixel of the dead gate line";
    EXPECT_EQ(mask[20 * 256 + 30], 1) << "a dead pixel";
    const double corrected = greySpread();
    std::cout << "full light after the references: grey spread " << uncorrected << " uncorrected, "
              << corrected << " corrected\n";
    EXPECT_LT(corrected, uncorrected / 2);
    // The published frames, as the Measurements window takes them, hold the dead pixel's raw sample.
    const auto& live = window->findChild<measure::MeasurementsWindow*>("measurementsWindow")->measurements();
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.latest() != nullptr; }, 5000));
    EXPECT_LT(live.latest()->samples[20 * 256 + 30], 20000u) << "the dead pixel's sample stays raw";

    click("defectCorrectionButton");
    EXPECT_EQ(text("label_save"), "Defect correction off");
    EXPECT_TRUE(window->defectMaskInUse().empty());
}

// While a reference is taken the status line counts its frames, and the "Calibration" entry shows that
// the picture is mapped with references from then on.
TEST_F(Calibration, TheStatusLineCountsTheFramesOfAReference) {
    startCapture();
    EXPECT_FALSE(find<QAbstractButton>("calibrationButton")->isChecked());
    QStringList shown;
    QObject receiver;
    QObject::connect(
        &thread(), &Quorin_VideoThread::referenceProgress, &receiver, [&] { shown << text("label_save"); },
        Qt::QueuedConnection);
    takeReference(sim::LightSource::Dark, "pushButton_low", "Full-Off set success");
    ASSERT_EQ(shown.size(), 14) << shown.join('|').toStdString();
    for (int frames = 1; frames <= 14; ++frames)
        EXPECT_EQ(shown[frames - 1], QStringLiteral("Full-OFF: %1 of 15 frames").arg(frames));
    EXPECT_TRUE(find<QAbstractButton>("calibrationButton")->isChecked());
}

// After a restart the picture is uncalibrated though reference files are there: the status line says so,
// and the entry shows the state each click leaves.
TEST_F(Calibration, ReferenceFilesNotInUseAreToldAtStartAndTheEntryShowsTheState) {
    const std::vector<float> noise(65536, 0.01f);
    ASSERT_EQ(writeReferenceFiles(Reference::FullOn, std::vector<std::uint32_t>(65536, 300000), noise, {25, 180}, {}),
              QString());
    ASSERT_EQ(writeReferenceFiles(Reference::FullOff, std::vector<std::uint32_t>(65536, 5000), noise, {25, 180}, {}),
              QString());
    ASSERT_TRUE(closeStation(std::move(window)));
    window = createWindow();
    EXPECT_EQ(text("label_save"), "Calibration off, reference files not in use");
    auto* entry = find<QAbstractButton>("calibrationButton");
    EXPECT_FALSE(entry->isChecked());
    clickCalibration();
    EXPECT_EQ(text("label_save"), "Calibration on");
    EXPECT_TRUE(entry->isChecked());
    EXPECT_FALSE(maps()->areDefault());
    clickCalibration();
    EXPECT_EQ(text("label_save"), "Calibration off");
    EXPECT_FALSE(entry->isChecked());
    EXPECT_TRUE(maps()->areDefault());

    QFile::remove("Calibration/ON_calibration.csv"); // a pair or nothing
    clickCalibration();
    EXPECT_EQ(text("label_save"), "Cannot use Calibration/ON_calibration.csv: " + qt_error_string(ENOENT));
    EXPECT_FALSE(entry->isChecked());
    QFile::remove("Calibration/OFF_calibration.csv");
    clickCalibration();
    EXPECT_EQ(text("label_save"), "No reference files");
    EXPECT_FALSE(entry->isChecked());
}

// Each reference stamps the settings it was taken at; a setting applied later, or the references
// switched on again, names the difference in the status line.
TEST_F(Calibration, ARangeChangeNamesTheRangeTheReferencesWereTakenAt) {
    openBoard();
    click("pushButton_11");                              // the panel's voltages
    find<QRadioButton>("radioButton")->setChecked(true); // 150nA
    click("pushButton_6");
    ASSERT_EQ(text("label_save"), "Current set success");
    click("pushButton_2");
    messages.clear();
    takeReference(sim::LightSource::Dark, "pushButton_low", "Full-Off set success");

    const QJsonObject stamp = readJson("Calibration/references.json")["Full-OFF"].toObject();
    EXPECT_EQ(stamp["boardSerial"].toString(), QString(sim::defaultSerial));
    EXPECT_EQ(stamp["currentRange"].toString(), "150nA");
    EXPECT_EQ(stamp["chipType"].toString(), "Type A");
    EXPECT_EQ(stamp["int0Time"].toDouble(), 166.0);
    // As a person writes them: the board's 10^7 / 1111111 ticks is 9 frames/s; volts to six digits.
    QFile file("Calibration/references.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    EXPECT_TRUE(json.contains("\"frameRate\": 9,")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"TFT_Vbias\": 0.499878,")) << json.toStdString();
    EXPECT_EQ(stamp["dacVolts"].toObject().size(), 16) << "the voltages the board holds";
    EXPECT_TRUE(stamp["time"].toString().endsWith('Z'));

    // Stop (once the button takes clicks again): the board takes settings again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QAbstractButton>("pushButton_2")->isEnabled(); }, 5000));
    click("pushButton_2");
    find<QRadioButton>("radioButton_3")->setChecked(true); // 10nA
    click("pushButton_6");
    // What was done stays in view above the references' word.
    EXPECT_EQ(text("label_save"), "Current set success\nReferences were taken at 150nA, …");
    clickCalibration(); // the default maps: no references in use, nothing to compare
    EXPECT_EQ(text("label_save"), "Calibration off");
    click("pushButton_11");
    EXPECT_EQ(text("label_save"), "Voltage set success");
    // The toggle loads a pair of references: a Full-ON mean file of an earlier run beside this one.
    ASSERT_EQ(writeWholeFile("Calibration/ON_calibration.csv",
                             meanFileText(std::vector<std::uint32_t>(65536, 600000))),
              QString());
    clickCalibration(); // the references again
    EXPECT_EQ(text("label_save"), "Calibration on\nReferences were taken at 150nA, …");
    click("pushButton_11");
    EXPECT_EQ(text("label_save"), "Voltage set success\nReferences were taken at 150nA, …");
    find<QRadioButton>("radioButton")->setChecked(true);
    click("pushButton_6");
    EXPECT_EQ(text("label_save"), "Current set success") << "the settings match again";
}

} // namespace
} // namespace quorin::test
