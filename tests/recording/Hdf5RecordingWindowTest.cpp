// The HDF5 recording and the frame snapshot as the operator makes them: the save panel's "HDF5" and
// "CSV" boxes and "Save frame…" in the "Window" menu, on the real window against the simulated board.
// The files are read with Debian's h5py, tifffile and silx (read_recording.py).
#include "acquisition/CalibrationFiles.h"
#include "acquisition/OutputLock.h"
#include "acquisition/Quorin_VideoThread.h"
#include "app/Station.h"
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "device/AppliedConfiguration.h"
#include "device/CommandFrames.h"
#include "runstate/RunningDataManager.h"
#include "tests/recording/RecordingFiles.h"
#include "tests/support/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <functional>
#include <numeric>
#include <tuple>

namespace quorin::test {
namespace {

using namespace std::chrono_literals;
using testing::readWithPython;

const QRegularExpression savedAt(QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d save success$"));

class Hdf5Window : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        messages.clear(); // what the window said while it was built belongs to other tests
        QObject::connect(&thread(), &Quorin_VideoThread::saveDialog, window.get(),
                         [this] { shown << text(QStringLiteral("label_save")); });
    }

    Quorin_VideoThread& thread() const { return *window->acquisitionThread(); }

    bool statusIs(const QRegularExpression& pattern, std::chrono::milliseconds bound = 60s) {
        return waitFor([&] { return pattern.match(text(QStringLiteral("label_save"))).hasMatch(); }, bound);
    }

    // The buttons lock for a second after each start and stop.
    void pressCapture() {
        auto* button = find<QWidget>(QStringLiteral("pushButton_2"));
        ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }, 10s));
        click(QStringLiteral("pushButton_2"));
    }

    void startCapture() {
        if (text(QStringLiteral("pushButton_5")) == QLatin1String("Open"))
            openBoard();
        pressCapture();
        ASSERT_TRUE(thread().isRunning());
    }

    // The range, chip type and voltages, each through its panel, before the capture.
    void applySettings() {
        openBoard();
        click(QStringLiteral("radioButton_3")); // 10 nA
        click(QStringLiteral("pushButton_6"));
        click(QStringLiteral("radioGOA")); // Type B
        click(QStringLiteral("pushButton_switch"));
        find<QLineEdit>(QStringLiteral("lineEdit_38"))->setText(QStringLiteral("1.25"));
        click(QStringLiteral("pushButton_11"));
        ASSERT_EQ(messages, QStringList{"Chip select success Need reset voltage"});
        messages.clear();
    }

    // The panel filled and confirmed as the operator would; `countIndex` picks N (0 = 1 … 5 = 1000).
    void record(int countIndex, bool csv, bool hdf5, const QString& name = QStringLiteral("name")) {
        click(QStringLiteral("pushButton"));
        find<QLineEdit>(QStringLiteral("lineEdit_savepath"))->setText(workDir().path());
        find<QLineEdit>(QStringLiteral("lineEdit_savename"))->setText(name);
        find<QComboBox>(QStringLiteral("comboBox_3"))->setCurrentIndex(countIndex);
        find<QCheckBox>(QStringLiteral("checkBox_CSV"))->setChecked(csv);
        find<QCheckBox>(QStringLiteral("checkBox_HDF5"))->setChecked(hdf5);
        click(QStringLiteral("pushButton_save_confirm"));
    }

    int progress() const { return RunningDataManager::instance()->saveProgress(); }

    QString file(const QString& name) const { return workDir().filePath(name); }
    QJsonObject readHdf5(const QString& name, const QString& rawCsv = {}) const {
        QStringList arguments{QStringLiteral("hdf5-csv"), file(name)};
        if (!rawCsv.isEmpty())
            arguments << file(rawCsv);
        return readWithPython(arguments);
    }

    // The frames of one capture, in order, none skipped.
    static void expectConsecutive(const QJsonObject& read, int frames) {
        const QJsonArray sequence = read["sequence"].toArray();
        ASSERT_EQ(sequence.size(), frames);
        for (int i = 1; i < frames; ++i)
            EXPECT_EQ(sequence[i].toInt(), sequence[0].toInt() + i);
        EXPECT_EQ(read["attrs"]["frameCount"].toInt(), frames);
        EXPECT_EQ(read["datasets"]["raw"]["shape"].toArray(), (QJsonArray{frames, 256, 256}));
        EXPECT_TRUE(read["currentFromRaw"].toBool());
    }

    QStringList csvFiles() const { return workDir().entryList({QStringLiteral("*.csv")}, QDir::Files); }

    QStringList shown; // the status line after each progress notification
};

// With both boxes checked the two formats hold the same frames: raw codes value for value, currents
// as the conversion gives them; the attributes say what the board was given.
TEST_F(Hdf5Window, HoldsTheFramesOfTheCsvFilesAndWhatTheBoardWasGiven) {
    applySettings();
    startCapture();
    record(1, true, true);
    ASSERT_TRUE(statusIs(savedAt)) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains("Export Data..Please wait"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    const QJsonObject read = readHdf5("name_30_Frames.h5", "name_30_Frames_raw data.csv");
    expectConsecutive(read, 30);
    EXPECT_TRUE(read["rawEqualsCsv"].toBool());
    EXPECT_EQ(read["datasets"]["current"]["dtype"], "<f4");
    EXPECT_EQ(read["datasets"]["raw"]["dtype"], "<u4");

    const QJsonObject attrs = read["attrs"].toObject();
    EXPECT_EQ(attrs["boardSerial"], QString::fromStdString(sim::defaultSerial));
    EXPECT_EQ(attrs["currentRange"], "10nA");
    EXPECT_EQ(attrs["rangeFactor"], 4);
    EXPECT_EQ(attrs["int0Time"], 400);
    EXPECT_EQ(attrs["chipType"], "Type B");
    EXPECT_EQ(attrs["mode"], "GOA");
    EXPECT_EQ(board().mode(), static_cast<std::uint8_t>(BoardMode::Goa));
    EXPECT_EQ(attrs["CFG_REG"], board().cfgReg());
    EXPECT_GT(attrs["frameRate"].toDouble(), 0);
    const auto codes = board().dacCodes();
    // Each the board's code in volts, as a person writes them: six significant digits at most, from
    // which the code follows.
    for (std::size_t slot = 0; slot < codes.size(); ++slot) {
        const double volts = attrs[QStringLiteral("dac_") + dacChannels[slot]].toDouble();
        EXPECT_EQ(voltageToCode(volts), codes[slot]) << dacChannels[slot];
        EXPECT_EQ(volts, QString::number(volts, 'g', 6).toDouble()) << dacChannels[slot];
        EXPECT_NEAR(volts, codeToVolts(codes[slot]), 5e-5) << dacChannels[slot];
    }
    EXPECT_EQ(attrs["dac_TFT_Vbias"].toDouble(), codeToVolts(voltageToCode(1.25)));
    EXPECT_EQ(attrs["calibrationMapsInUse"], 0);
    EXPECT_EQ(attrs["displayRotation"], 0);
    EXPECT_EQ(attrs["programVersion"], "1.0");
    EXPECT_EQ(attrs["framesRequested"], 30);
}

// INT0 typed into the developer window but never sent converts nothing: the CSV and the HDF5 file of one
// recording both hold the currents of the integration time the board holds.
TEST_F(Hdf5Window, ATypedButUnsentIntegrationTimeConvertsNothing) {
    applySettings(); // 10 nA: 400 µs
    developerWindow->findChild<QLineEdit*>(QStringLiteral("lineEdit_int0"))->setText(QStringLiteral("250"));
    startCapture();
    record(0, true, true);
    ASSERT_TRUE(statusIs(savedAt)) << shown.join('|').toStdString();

    const QJsonObject read = readHdf5("name_1_Frames.h5", "name_1_Frames_raw data.csv");
    EXPECT_EQ(read["attrs"]["int0Time"], 400);
    EXPECT_TRUE(read["currentFromRaw"].toBool()) << "the file's currents are its raw codes at 400 µs";
    EXPECT_TRUE(read["rawEqualsCsv"].toBool());
    const auto firstLine = [this](const char* name) {
        QFile csv(file(QString::fromLatin1(name)));
        return csv.open(QIODevice::ReadOnly) ? QString::fromLatin1(csv.readLine()).split(u',')
                                             : QStringList();
    };
    const QStringList raw = firstLine("name_1_Frames_raw data.csv");
    const QStringList current = firstLine("name_1_Frames.csv");
    ASSERT_EQ(raw.size(), 257);
    ASSERT_EQ(current.size(), 257);
    for (int c = 0; c < 256; ++c) {
        const double expected = currentValue(raw[c].toUInt(), 4, 400);
        ASSERT_NEAR(current[c].toDouble(), expected, 1e-5 * expected) << "column " << c;
    }
}

// A board given nothing from this station is described as it reported itself when it was opened: a
// fresh board holds the 150nA range (166 µs), SCAN mode, 9 frames/s and 0 V on every channel.
TEST_F(Hdf5Window, DescribesWhatTheBoardHoldsFromTheFirstFrame) {
    startCapture();
    click(QStringLiteral("pushButton_rotate"));
    record(0, false, true);
    ASSERT_TRUE(statusIs(savedAt)) << shown.join('|').toStdString();
    const QJsonObject attrs = readHdf5("name_1_Frames.h5")["attrs"].toObject();
    EXPECT_EQ(attrs["currentRange"], "150nA");
    EXPECT_EQ(attrs["rangeFactor"], 25);
    EXPECT_EQ(attrs["int0Time"], 166);
    EXPECT_EQ(attrs["chipType"], "Type A");
    EXPECT_EQ(attrs["mode"], "SCAN");
    EXPECT_EQ(attrs["CFG_REG"], 0x1BF);
    EXPECT_NEAR(attrs["frameRate"].toDouble(), 9.0, 1e-3);
    EXPECT_EQ(attrs["dac_VGL"].toDouble(), 0.0);
    EXPECT_EQ(attrs["displayRotation"], 90);
    EXPECT_EQ(attrs["frameCount"], 1);
}

// While "Defect correction" is on, the file keeps the defect mask beside the frames: the simulated
// panel's defects by class (1 dead, 2 hot, 3 noisy, 4 on a defective line), its frames raw.
TEST_F(Hdf5Window, KeepsTheDefectMaskInUseBesideTheRawFrames) {
    startCapture();
    for (const auto& [light, button, success] :
         {std::tuple{sim::LightSource::Dark, "pushButton_low", "Full-Off set success"},
          std::tuple{sim::LightSource::FullLight, "pushButton_max", "Full-On set success"}}) {
        board().setLightSource(light);
        const std::size_t seen = board().framesSynthesised();
        ASSERT_TRUE(waitFor([&] { return board().framesSynthesised() > seen + 1; })); // a whole frame lit so
        click(QString::fromLatin1(button));
        ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")) == QLatin1String(success); }));
    }
    click(QStringLiteral("defectCorrectionButton"));
    ASSERT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Defect correction on"));
    record(0, false, true);
    ASSERT_TRUE(statusIs(savedAt)) << shown.join('|').toStdString();

    const QJsonObject read = readHdf5("name_1_Frames.h5");
    EXPECT_EQ(read["datasets"]["defectMask"]["dtype"], "|u1");
    EXPECT_EQ(read["datasets"]["defectMask"]["shape"].toArray(), (QJsonArray{256, 256}));
    const sim::PanelDefects defects = sim::PanelDefects::typical();
    const auto pixels = [](const auto& list) { return static_cast<int>(list.size()); };
    EXPECT_EQ(read["defectMaskSum"].toInt(), pixels(defects.dead) * 1 + pixels(defects.hot) * 2 +
                                                 pixels(defects.noisy) * 3 + (2 * 256 - 1) * 4);
    EXPECT_TRUE(read["currentFromRaw"].toBool()) << "the frames stay raw";
}

// Without CSV there is nothing to export: the file is closed and the success shown with the N-th
// frame, and no CSV file is written.
TEST_F(Hdf5Window, Hdf5AloneEndsWithTheLastFrameAndWritesNoCsv) {
    startCapture();
    record(1, false, true);
    ASSERT_TRUE(statusIs(savedAt)) << shown.join('|').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(csvFiles(), QStringList());
    EXPECT_FALSE(thread().isSaveData());
    EXPECT_FALSE(thread().recorder().hdf5InProgress());
    expectConsecutive(readHdf5("name_30_Frames.h5"), 30);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("pushButton_max"))->isEnabled());
}

TEST_F(Hdf5Window, TheBoxesStartAtCsvAndOneOfThemIsNeeded) {
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("checkBox_CSV"))->isChecked());
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("checkBox_HDF5"))->isChecked());
    startCapture();
    record(1, false, false);
    EXPECT_EQ(messages, QStringList{"Please choose CSV or HDF5"});
    EXPECT_FALSE(thread().isSaveData());
    EXPECT_TRUE(workDir().entryList({QStringLiteral("*.h5")}, QDir::Files).isEmpty());
}

// An HDF5 file holds one whole recording: while it is written its recording cannot be changed, and it
// joins no recording under way. A CSV recording still takes a new N, as ever.
TEST_F(Hdf5Window, AnHdf5RecordingIsNeverChangedNorJoinedMidway) {
    startCapture();
    record(5, false, true);
    ASSERT_TRUE(waitFor([&] { return progress() >= 2; }));
    record(0, true, false, QStringLiteral("other"));
    EXPECT_EQ(messages, QStringList{"A recording is in progress"});
    EXPECT_EQ(thread().recorder().requestedFrames(), 1000);
    pressCapture(); // ends it
    ASSERT_TRUE(waitFor([&] { return !thread().recorder().hdf5InProgress(); }));

    messages.clear();
    startCapture();
    record(5, true, false);
    ASSERT_TRUE(waitFor([&] { return progress() >= 2; }));
    record(4, true, true);
    EXPECT_EQ(messages, QStringList{"A recording is in progress"});
    EXPECT_FALSE(QFile::exists(file("name_500_Frames.h5")));
    record(0, true, false);
    EXPECT_EQ(messages, QStringList{"A recording is in progress"});
    EXPECT_TRUE(statusIs(savedAt)) << shown.join('|').toStdString();
}

// The file cannot be made (a full disk, a name over 255 bytes, a link to itself), or another program
// is writing it: the operator is told at once with the system's reason, nothing is armed and no file is
// touched.
TEST_F(Hdf5Window, AFileThatCannotBeMadeIsToldAtConfirmation) {
    const QString longName(300, u'n');
    const QString taken = file("taken_30_Frames.h5");
    const OutputLock otherProgram(taken);
    const struct {
        QString name;
        QString said;
    } cases[] = {
        {"full", "Cannot write " + file("full_30_Frames.h5") + ": " + qt_error_string(ENOSPC)},
        {longName, "Cannot write " + file(longName + "_30_Frames.h5") + ": " + qt_error_string(ENAMETOOLONG)},
        {"taken", taken + " is being written by another program"},
        {"loop", "Cannot write " + file("loop_30_Frames.h5") + ": " + qt_error_string(ELOOP)},
    };
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), file("full_30_Frames.h5")));
    ASSERT_TRUE(QFile::link(file("loop_30_Frames.h5"), file("loop_30_Frames.h5"))); // a link to itself
    startCapture();
    for (const auto& c : cases) {
        messages.clear();
        record(1, true, true, c.name);
        EXPECT_EQ(messages, QStringList{c.said});
        EXPECT_FALSE(thread().isSaveData());
        EXPECT_TRUE(visible(QStringLiteral("savelayout"))) << "the panel stays open for another choice";
    }
    EXPECT_FALSE(QFile::exists(taken));
}

// The disk fills up during the recording: the recording stops, the operator is told which file, the
// file keeps the frames written before, and success is never shown.
TEST_F(Hdf5Window, AFullDiskStopsTheRecordingWithTheFramesWrittenBefore) {
    startCapture();
    {
        const testing::FileSizeLimit limit(3 << 20); // room for a few frames
        record(2, false, true);
        ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }))
            << text(QStringLiteral("label_save")).toStdString();
        ASSERT_TRUE(statusIs(QRegularExpression(QStringLiteral(" save failed$"))))
            << shown.join('|').toStdString();
    }
    EXPECT_EQ(messages,
              QStringList{"Cannot write " + file("name_50_Frames.h5") + ": " + qt_error_string(EFBIG)});
    EXPECT_FALSE(shown.join('|').contains(" save success"));
    const QJsonObject read = readHdf5("name_50_Frames.h5");
    const int written = read["attrs"]["frameCount"].toInt();
    EXPECT_GE(written, 2);
    EXPECT_LT(written, 50);
    expectConsecutive(read, written);
    EXPECT_FALSE(thread().isSaveData());
}

// ---- Interrupted recordings: each file is valid and holds the frames the recording got, the CSV files
// the same frames.

enum class Interruption { CaptureStopped, BoardUnplugged, WindowClosed };

class InterruptedHdf5 : public Hdf5Window, public ::testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedHdf5, LeavesValidFilesWithTheFramesItGot) {
    startCapture();
    record(5, true, true);
    ASSERT_TRUE(waitFor([&] { return progress() >= 5; }));
    switch (GetParam()) {
    case Interruption::CaptureStopped:
        pressCapture();
        break;
    case Interruption::BoardUnplugged: // "Reconnect automatically" waits for the board
        board().unplug();
        ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
        break;
    case Interruption::WindowClosed:
        window->close();
        ASSERT_TRUE(closeStation(std::move(window)));
        break;
    }
    if (GetParam() == Interruption::BoardUnplugged) {
        // The operator is told what the recording holds; the status line keeps the board's state.
        ASSERT_TRUE(waitFor([&] { return thread().recorder().exportsPending() == 0; }, 30s));
        ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
        const QRegularExpressionMatch told =
            QRegularExpression(QStringLiteral("^Recording ended early with (\\d+) of 1000 frames$"))
                .match(messages[0]);
        ASSERT_TRUE(told.hasMatch()) << messages[0].toStdString();
        EXPECT_TRUE(csvFiles().contains(QStringLiteral("name_%1_Frames.csv").arg(told.captured(1))));
        EXPECT_EQ(text(QStringLiteral("label_save")),
                  QStringLiteral("Board lost, waiting for %1").arg(sim::defaultSerial));
    } else if (window) {
        const QRegularExpression stopped(
            QStringLiteral("^\\d{1,2}:\\d\\d:\\d\\d save stopped at \\d+ of 1000 frames$"));
        ASSERT_TRUE(statusIs(stopped, 30s)) << shown.join('|').toStdString();
    }
    if (window) {
        EXPECT_FALSE(thread().isSaveData());
    }
    // The CSV files are named by the frames they hold.
    const QStringList csv = csvFiles();
    ASSERT_EQ(csv.size(), 2) << csv.join('|').toStdString();
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^name_(\\d+)_Frames.csv$")).match(csv.value(0));
    ASSERT_TRUE(named.hasMatch()) << csv.join('|').toStdString();
    const int frames = named.captured(1).toInt();
    EXPECT_GE(frames, 5);
    EXPECT_LT(frames, 1000);
    const QJsonObject read =
        readHdf5("name_1000_Frames.h5", QStringLiteral("name_%1_Frames_raw data.csv").arg(frames));
    expectConsecutive(read, frames);
    EXPECT_TRUE(read["rawEqualsCsv"].toBool());
    EXPECT_EQ(read["attrs"]["framesRequested"], 1000);
    const QJsonObject nexus =
        readWithPython({QStringLiteral("nexus"), file(QStringLiteral("name_1000_Frames.h5"))});
    testing::expectFramesPlot(nexus, frames);
    EXPECT_EQ(nexus["entry"]["title"], "name") << "the save panel's name";
}

INSTANTIATE_TEST_SUITE_P(Ways, InterruptedHdf5,
                         ::testing::Values(Interruption::CaptureStopped, Interruption::BoardUnplugged,
                                           Interruption::WindowClosed),
                         [](const auto& info) {
                             switch (info.param) {
                             case Interruption::CaptureStopped:
                                 return "CaptureStopped";
                             case Interruption::BoardUnplugged:
                                 return "BoardUnplugged";
                             case Interruption::WindowClosed:
                                 return "WindowClosed";
                             }
                             return "";
                         });

// ---- "Save frame…"

class SaveFrame : public Hdf5Window {
protected:
    void chooseSaveFrame() { click(QStringLiteral("saveFrameButton")); }
};

TEST_F(SaveFrame, WritesTheLatestFrameAsTwoTiffs) {
    startCapture();
    ASSERT_TRUE(waitFor([&] { return thread().publishedFrames().newest() != nullptr; }));
    pressCapture(); // the latest frame stays the latest
    const CapturedFramePtr latest = thread().publishedFrames().newest();
    dialogAnswers = {file("shot.tif")};
    chooseSaveFrame();
    EXPECT_EQ(dialogCaptions, QStringList{"Save frame"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Frame saved"));

    const QJsonObject read = readWithPython({"tiff", file("shot_current.tif"), file("shot_raw.tif"), "-",
                                             QString::number(latest->conversion.rangeFactor),
                                             QString::number(latest->conversion.int0Time)});
    EXPECT_EQ(read["current"]["dtype"], "<f4");
    EXPECT_EQ(read["raw"]["dtype"], "<u4");
    EXPECT_EQ(read["raw"]["shape"].toArray(), (QJsonArray{256, 256}));
    EXPECT_TRUE(read["currentFromRaw"].toBool());
    const double sum = std::accumulate(latest->samples.begin(), latest->samples.end(), 0.0);
    EXPECT_EQ(read["rawSum"].toDouble(), sum);
}

TEST_F(SaveFrame, TellsWhatCouldNotBeSaved) {
    chooseSaveFrame();
    EXPECT_EQ(messages, QStringList{"No frame to save"});
    EXPECT_TRUE(dialogCaptions.isEmpty());

    messages.clear();
    startCapture();
    ASSERT_TRUE(waitFor([&] { return thread().publishedFrames().newest() != nullptr; }));
    dialogAnswers = {QString()}; // cancelled
    chooseSaveFrame();
    dialogAnswers = {file("gone/shot.tif")};
    chooseSaveFrame();
    ASSERT_EQ(messages.size(), 2) << messages.join('|').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Cannot write " + file("gone/shot_current.tif") + ": "));
    EXPECT_TRUE(messages[1].startsWith("Cannot write " + file("gone/shot_raw.tif") + ": "));
    EXPECT_NE(text(QStringLiteral("label_save")), QStringLiteral("Frame saved"));
}

} // namespace
} // namespace quorin::test
