// The station and quorin-acquire side by side on the simulated board: a preset saved by the station
// configures a board through the tool exactly as the station's "Load preset…" does, a malformed one
// applies nothing, and the tool's CSV data files are byte for byte the station's for the same frames.
#include "acquire/Acquire.h"
#include "acquire/AcquireOptions.h"
#include "acquisition/Quorin_VideoThread.h"
#include "runstate/RunningDataManager.h"
#include "session/Preset.h"
#include "tests/recording/RecordingFiles.h"
#include "tests/support/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>

namespace quorin::test {
namespace {

using namespace std::chrono_literals;

class StationAndTool : public MainWindowFixture {
protected:
    std::vector<std::string> boardSerials() const override { return {"QS-STATION", "QS-TOOL"}; }

    void SetUp() override {
        MainWindowFixture::SetUp();
        messages.clear();
    }

    int tool(const QString& arguments) {
        const auto parsed = acquire::parseOptions(arguments.split(u' ', Qt::SkipEmptyParts));
        if (const auto* usage = std::get_if<acquire::UsageError>(&parsed)) {
            ADD_FAILURE() << usage->message.toStdString();
            return -1;
        }
        return acquire::runAcquire(std::get<acquire::AcquireOptions>(parsed));
    }

    void choose(const QString& answer) { dialogAnswers.push_back(answer); }
    QByteArray contents(const QString& name) const {
        QFile file(workDir().filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(workDir().filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(StationAndTool, APresetConfiguresTheToolsBoardAsTheStationsLoadDoes) {
    openBoard();
    // The panels as the operator left them: Type B, 10 nA, a bias; the developer window's ADC changed.
    click("radioGOA");
    click("radioButton_3");
    find<QLineEdit>("lineEdit_38")->setText("1.25");
    choose(workDir().filePath("lab.json"));
    click("savePresetButton");
    EXPECT_EQ(text("label_save"), "Preset saved");
    const auto saved = parsePreset(contents("lab.json"));
    ASSERT_TRUE(std::holds_alternative<BoardPreset>(saved)) << contents("lab.json").toStdString();
    EXPECT_EQ(std::get<BoardPreset>(saved).chip, ChipType::TypeB);
    EXPECT_EQ(std::get<BoardPreset>(saved).range, 3);
    EXPECT_EQ(std::get<BoardPreset>(saved).dacVolts[3], 1.25); // TFT_Vbias

    // The panels changed, then the preset loaded: the station's board takes it, the panels show it.
    click("radioSCAN");
    click("radioButton");
    find<QLineEdit>("lineEdit_38")->setText("0");
    choose(workDir().filePath("lab.json"));
    click("loadPresetButton");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(text("label_save"), "Preset loaded");
    EXPECT_TRUE(find<QAbstractButton>("radioGOA")->isChecked());
    EXPECT_TRUE(find<QAbstractButton>("radioButton_3")->isChecked());
    EXPECT_EQ(text("lineEdit_38"), "1.25");
    click("pushButton_5"); // Close

    ASSERT_EQ(tool("record --serial QS-TOOL --preset lab.json --frames 1 --out t.h5 --quiet"), acquire::Done);
    const sim::BoardConfiguration station = board(0).appliedConfiguration();
    EXPECT_EQ(board(1).appliedConfiguration(), station);
    EXPECT_EQ(station.mode, sim::goaMode);
    EXPECT_EQ(station.dacCodes[3], voltageToCode(1.25));
    EXPECT_EQ(station.int0Ticks, 400u * 40u);
}

TEST_F(StationAndTool, AMalformedPresetAppliesNothing) {
    QByteArray json = presetJson(BoardPreset{});
    json.replace("\"VGL\"", "\"VGL_\"");
    writeFile("bad.json", json);
    openBoard();
    board(0).clearWriteLog();
    choose(workDir().filePath("bad.json"));
    click("loadPresetButton");
    EXPECT_EQ(messages,
              QStringList{"Cannot load " + workDir().filePath("bad.json") + ": dac.VGL_: unknown channel"});
    EXPECT_TRUE(board(0).writeLog().empty());
    EXPECT_TRUE(find<QAbstractButton>("radioSCAN")->isChecked());

    EXPECT_EQ(tool("record --serial QS-TOOL --preset bad.json --frames 1 --out t.h5 --quiet"),
              acquire::BadUsage);
    EXPECT_TRUE(board(1).writeLog().empty());
    EXPECT_FALSE(board(1).isOpen());
}

// The same board, noise-free, at the same range: the station's recording of one frame and the tool's.
TEST_F(StationAndTool, TheToolsCsvFilesAreTheStations) {
    board(0).setNoiseFree(true);
    openBoard();
    click("radioButton_2"); // 100 nA
    click("pushButton_6");
    click("pushButton_2"); // Capture
    ASSERT_TRUE(window->acquisitionThread()->isRunning());
    click("pushButton");
    ASSERT_TRUE(QDir(workDir()).mkpath("station"));
    find<QLineEdit>("lineEdit_savepath")->setText(workDir().filePath("station"));
    find<QLineEdit>("lineEdit_savename")->setText("same");
    find<QComboBox>("comboBox_3")->setCurrentIndex(0); // 1 frame
    click("pushButton_save_confirm");
    ASSERT_TRUE(waitFor([this] { return text("label_save").endsWith(" save success"); }));
    ASSERT_TRUE(waitFor([this] { return find<QWidget>("pushButton_2")->isEnabled(); }, 10s));
    click("pushButton_2"); // Stop
    click("pushButton_5"); // Close
    messages.clear();

    ASSERT_TRUE(QDir(workDir()).mkpath("tool"));
    ASSERT_EQ(
        tool("record --serial QS-STATION --range 100nA --frames 1 --out t.h5 --csv tool --name same --quiet"),
        acquire::Done);
    for (const QString name : {"same_1_Frames.csv", "same_1_Frames_raw data.csv"}) {
        const QByteArray station = contents("station/" + name);
        EXPECT_FALSE(station.isEmpty()) << name.toStdString();
        EXPECT_TRUE(station == contents("tool/" + name)) << name.toStdString();
    }
}

// One writer per output, between programs too: the tool is refused the HDF5 file the station is
// writing, untouched, and the station's file holds its own frames.
TEST_F(StationAndTool, TheToolIsRefusedTheFileTheStationIsWriting) {
    openBoard();
    click("pushButton_2"); // Capture
    click("pushButton");
    find<QLineEdit>("lineEdit_savepath")->setText(workDir().path());
    find<QLineEdit>("lineEdit_savename")->setText("same");
    find<QComboBox>("comboBox_3")->setCurrentIndex(5); // 1000 frames
    find<QCheckBox>("checkBox_CSV")->setChecked(false);
    find<QCheckBox>("checkBox_HDF5")->setChecked(true);
    click("pushButton_save_confirm");
    ASSERT_TRUE(waitFor([this] { return RunningDataManager::instance()->saveProgress() >= 3; }));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tool("record --serial QS-TOOL --frames 1 --out same_1000_Frames.h5 --quiet"),
              acquire::OutputFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "quorin-acquire: same_1000_Frames.h5 is being written by another program\n");
    EXPECT_FALSE(board(1).isOpen());

    ASSERT_TRUE(waitFor([this] { return find<QWidget>("pushButton_2")->isEnabled(); }, 10s));
    click("pushButton_2"); // Stop: the recording ends with its capture
    ASSERT_TRUE(waitFor([this] { return text("label_save").contains(" save stopped at "); }, 30s))
        << text("label_save").toStdString();
    const QJsonObject read = testing::readWithPython({"hdf5", workDir().filePath("same_1000_Frames.h5")});
    const QJsonArray sequence = read["sequence"].toArray();
    EXPECT_EQ(sequence.size(), read["attrs"].toObject()["frameCount"].toInt());
    for (int i = 1; i < sequence.size(); ++i)
        EXPECT_EQ(sequence[i].toInt(), sequence[0].toInt() + i);
}

} // namespace
} // namespace quorin::test
