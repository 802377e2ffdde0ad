// "Reconnect automatically": a board lost in any state of the program is waited for, reopened once it
// is listed again, given the configuration it had in the order it was applied, read back and compared;
// a capture that ran goes on. A board that does not take what it is given does not resume, and with the
// switch off the station behaves as it always has.
#include "controls/SettingsModel.h"
#include "device/Bounds.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"
#include "tests/faults/FaultSession.h"
#include "tests/support/RestoringWrites.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

namespace quorin::test {
namespace {

const QString waiting = QStringLiteral("Board lost, waiting for %1").arg(sim::defaultSerial);
const QString restored = QStringLiteral("Board back, settings restored");
const QString differ = QStringLiteral("Board back, settings differ");

// Two looks at the device list and the re-sent configuration, with slack: only a hang fails.
constexpr auto recoveryBound = std::chrono::duration_cast<std::chrono::milliseconds>(
    2 * bounds::boardWatchInterval + 5 * bounds::configurationPause + bounds::parameterReadBackTimeout +
    boundSlack);

bool isBlockRequest(const Bytes& bytes) {
    return bytes.size() == 6 && bytes[2] == 0x00 && bytes[3] <= 0x03;
}

class Reconnect : public FaultSession {
protected:
    // The operator's configuration, so the board has something to lose: voltages, the 10 nA range (ADC,
    // SCAN and GOA packets), chip Type B (the mode select) and the voltages again.
    void configure() {
        openBoard();
        find<QLineEdit>(QStringLiteral("lineEdit_38"))->setText(QStringLiteral("1.25"));
        click(QStringLiteral("pushButton_11"));
        find<QRadioButton>(QStringLiteral("radioButton_3"))->setChecked(true);
        click(QStringLiteral("pushButton_6"));
        find<QRadioButton>(QStringLiteral("radioGOA"))->setChecked(true);
        click(QStringLiteral("pushButton_switch"));
        click(QStringLiteral("pushButton_11"));
        messages.clear();
        ASSERT_EQ(stationBoard()->state().given().packets().size(), 5u);
        configured = board().appliedConfiguration();
        ASSERT_NE(configured, sim::BoardConfiguration::fresh());
    }

    bool statusBecomes(const QString& status) {
        return waitFor([&] { return text(QStringLiteral("label_save")) == status; }, recoveryBound);
    }

    // What the board was written since its log was last cleared, block requests left out.
    std::vector<Bytes> configurationWrites() const {
        std::vector<Bytes> writes;
        for (const sim::HostWrite& write : board().writeLog())
            if (!isBlockRequest(write.bytes))
                writes.push_back(write.bytes);
        return writes;
    }

    // The time the station took, for the report (ctest --output-junit, or --gtest_output=xml).
    static void recordSince(const char* key, Clock::time_point since) {
        RecordProperty(
            key, static_cast<int>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count()));
    }

    sim::BoardConfiguration configured;
};

enum class Work { IdleOpen, Capturing, Recording, Collecting };

struct LossCase {
    const char* name;
    Work work;
    sim::Comeback comeback;
    const char* notice; // the one operator message (a pattern), or none
};

void PrintTo(const LossCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const recordingEnded = "^Recording ended early with (\\d+) of 30 frames$";

// clang-format off
const LossCase lossCases[] = {
    {"IdleOpen",              Work::IdleOpen,   sim::Comeback::PowerOnDefaults,    nullptr},
    {"Capturing",             Work::Capturing,  sim::Comeback::PowerOnDefaults,    nullptr},
    {"CapturingKeptSettings", Work::Capturing,  sim::Comeback::KeepsConfiguration, nullptr},
    {"Recording",             Work::Recording,  sim::Comeback::PowerOnDefaults,    recordingEnded},
    {"Collecting",            Work::Collecting, sim::Comeback::PowerOnDefaults,    "^Full-ON not taken, the board was lost$"},
};
// clang-format on

class BoardLostAndBack : public Reconnect, public ::testing::WithParamInterface<LossCase> {
protected:
    void reach(Work work) {
        if (work == Work::IdleOpen)
            return;
        press(QStringLiteral("pushButton_2"), bounds::captureButtonLock);
        ASSERT_TRUE(picturesArrive(1));
        if (work == Work::Recording) {
            armRecording(30);
            ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")).endsWith('%'); }, 10s));
        } else if (work == Work::Collecting) {
            press(QStringLiteral("pushButton_max"), 1s);
            ASSERT_TRUE(thread().isGetMax);
        }
        messages.clear();
    }
};

TEST_P(BoardLostAndBack, StationRestoresTheBoardByItself) {
    const LossCase& c = GetParam();
    configure();
    reach(c.work);
    if (HasFatalFailure())
        return;
    const bool capturing = c.work != Work::IdleOpen;
    board().clearWriteLog();

    const auto lost = Clock::now();
    board().unplug();
    ASSERT_TRUE(statusBecomes(waiting)) << text(QStringLiteral("label_save")).toStdString();
    recordSince("lossToWaitingMs", lost);
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Open"));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
    EXPECT_FALSE(deviceOpen());
    const QRegularExpression notice(QString::fromLatin1(c.notice ? c.notice : "^$"));
    if (c.notice) {
        ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
        EXPECT_TRUE(notice.match(messages[0]).hasMatch()) << messages[0].toStdString();
    } else {
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
    if (c.work == Work::Collecting) {
        EXPECT_FALSE(thread().isGetMax);
    }

    const auto pluggedBack = Clock::now();
    board().plugBack(c.comeback);
    if (c.comeback == sim::Comeback::PowerOnDefaults) {
        EXPECT_EQ(board().appliedConfiguration(), sim::BoardConfiguration::fresh());
    }
    ASSERT_TRUE(statusBecomes(restored)) << text(QStringLiteral("label_save")).toStdString();
    recordSince("plugBackToBoardBackMs", pluggedBack);
    recordSince("lossToBoardBackMs", lost);
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Close"));
    EXPECT_TRUE(deviceOpen());
    EXPECT_EQ(configurationWrites(), restoringWrites(stationBoard()->state().given()));
    EXPECT_EQ(board().appliedConfiguration(), configured);

    if (capturing) {
        EXPECT_TRUE(picturesArrive(3)) << "the capture did not resume";
        EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("Running"));
    } else {
        EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
        press(QStringLiteral("pushButton_2"), bounds::captureButtonLock);
        EXPECT_TRUE(picturesArrive(3));
    }

    if (c.work == Work::Recording) {
        // The frames it got, in whole files named by their count; no success is claimed.
        ASSERT_TRUE(waitFor([&] { return thread().recorder().exportsPending() == 0; }, 20s));
        const int frames = notice.match(messages.value(0)).captured(1).toInt();
        EXPECT_GT(frames, 0);
        expectWholeDataFiles(QStringLiteral("name"), frames);
        EXPECT_FALSE(workDir().exists(QStringLiteral("name_30_Frames.csv")));
        QTest::qWait(100); // the export's word to the window
        EXPECT_EQ(text(QStringLiteral("label_save")), restored);
        // The recording is over: its progress bar is gone, empty, and the references can be taken.
        EXPECT_FALSE(visible(QStringLiteral("widget_10")));
        EXPECT_EQ(find<QWidget>(QStringLiteral("widget_11"))->width(), 0);
        EXPECT_TRUE(find<QWidget>(QStringLiteral("pushButton_max"))->isEnabled());
    }
    if (c.work == Work::Collecting) {
        EXPECT_TRUE(picturesArrive(20)); // more than a collection takes
        EXPECT_EQ(text(QStringLiteral("label_save")), restored) << "the abandoned collection finished";
    }
    EXPECT_EQ(messages.size(), c.notice ? 1 : 0) << messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Work, BoardLostAndBack, ::testing::ValuesIn(lossCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A board that drops the voltage packet reads back other DAC values: the operator sees which, the
// board stays open to be set again, and the capture waits for the operator.
TEST_F(Reconnect, ABoardThatDropsAPacketShowsTheDifferencesAndDoesNotResume) {
    configure();
    press(QStringLiteral("pushButton_2"), bounds::captureButtonLock);
    ASSERT_TRUE(picturesArrive(1));
    board().setIgnoredPacket(packetType::voltage);
    board().unplug();
    ASSERT_TRUE(statusBecomes(waiting));
    board().plugBack();
    ASSERT_TRUE(statusBecomes(differ)) << text(QStringLiteral("label_save")).toStdString();
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Close"));
    EXPECT_EQ(text(QStringLiteral("pushButton_2")), QStringLiteral("Capture"));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));

    ASSERT_EQ(messages.size(), 1);
    const QStringList lines = messages[0].split('\n');
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines[0], differ);
    // Only DAC voltages differ: the timing and the mode were taken.
    const QRegularExpression voltageLine(
        QStringLiteral("^(\\S+: -?\\d+\\.\\d\\d applied, -?\\d+\\.\\d\\d read back|and \\d+ more)$"));
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(voltageLine.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("TFT_Vbias: 1.25 applied, 0.00 read back")))
        << messages[0].toStdString();

    // The operator mends it: the voltages again, then the capture.
    board().setIgnoredPacket(0);
    click(QStringLiteral("pushButton_11"));
    EXPECT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Voltage set success"));
    EXPECT_EQ(board().appliedConfiguration(), configured);
    press(QStringLiteral("pushButton_2"), bounds::captureButtonLock);
    EXPECT_TRUE(picturesArrive(3));
}

// Switched off, a lost capture says "Lost connection to the board", the board stays "open" and nothing
// reaches it however long it is listed again, until the operator closes and opens it.
TEST_F(Reconnect, SwitchedOffTheStationLeavesTheBoardToTheOperator) {
    configure();
    auto* reconnect = find<QPushButton>(QStringLiteral("reconnectButton"));
    reconnect->click();
    ASSERT_FALSE(reconnect->isChecked());
    press(QStringLiteral("pushButton_2"), bounds::captureButtonLock);
    ASSERT_TRUE(picturesArrive(1));
    board().unplug();
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 5s));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Lost connection to the board")});
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Close"));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));

    board().plugBack();
    board().clearWriteLog();
    QSignalSpy looks(window->findChild<QTimer*>(QStringLiteral("boardWatch")), &QTimer::timeout);
    ASSERT_TRUE(looks.isValid());
    ASSERT_TRUE(waitFor([&] { return looks.size() >= 3; }, 3 * bounds::boardWatchInterval + boundSlack));
    EXPECT_TRUE(board().writeLog().empty());
    EXPECT_FALSE(board().isOpen());
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Close"));
    EXPECT_EQ(messages.size(), 1);

    press(QStringLiteral("pushButton_5"), 1s);
    openBoard();
    EXPECT_EQ(board().appliedConfiguration(), sim::BoardConfiguration::fresh())
        << "a plain open sends nothing";
}

// "Open" pressed on the lost board does at once what the next look would do.
TEST_F(Reconnect, OpeningTheLostBoardByHandRestoresIt) {
    configure();
    board().unplug();
    ASSERT_TRUE(statusBecomes(waiting));
    board().plugBack();
    board().clearWriteLog();
    click(QStringLiteral("pushButton_5"));
    EXPECT_EQ(text(QStringLiteral("label_save")), restored);
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Close"));
    EXPECT_EQ(configurationWrites(), restoringWrites(stationBoard()->state().given()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A capture's loop can meet the loss and end before the window has seen it run, so the window shows
// it stopped; the loop's word that the capture was wanted brings the capture back with the board.
TEST_F(Reconnect, ACaptureLostBeforeTheWindowSawItRunResumesWithTheBoard) {
    openBoard();
    board().unplug();
    board().plugBack();
    ASSERT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
    emit thread().boardLost(true); // as such a loop says it
    ASSERT_TRUE(statusBecomes(restored)) << text(QStringLiteral("label_save")).toStdString();
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("Running"));
    EXPECT_TRUE(picturesArrive(2));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

class TwoBoards : public Reconnect {
protected:
    std::vector<std::string> boardSerials() const override { return {sim::defaultSerial, "QS2024B002"}; }
};

// Opening another board ends the waiting, and what the first was given is not claimed for it.
TEST_F(TwoBoards, OpeningAnotherBoardEndsTheWaitingAndForgetsTheFirstBoardsSettings) {
    configure();
    board().unplug();
    ASSERT_TRUE(statusBecomes(waiting));
    find<QComboBox>(QStringLiteral("comboBox"))->setCurrentIndex(1);
    openBoard();
    EXPECT_TRUE(board(1).isOpen());
    EXPECT_TRUE(stationBoard()->state().given().empty());
    EXPECT_EQ(text(QStringLiteral("label_save")), QString());

    board().plugBack();
    QSignalSpy looks(window->findChild<QTimer*>(QStringLiteral("boardWatch")), &QTimer::timeout);
    ASSERT_TRUE(waitFor([&] { return looks.size() >= 2; }, 2 * bounds::boardWatchInterval + boundSlack));
    EXPECT_FALSE(board().isOpen()) << "the first board was taken back";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// One loss, one word of the recording it ended, also for a recording with both files, and also while
// each box keeps the event loop running as a modal box does (the loop's word of the loss and the
// station's look at the board arrive meanwhile). Switched off, the loss itself is told first.
class OneNoticePerLoss : public FaultSession, public ::testing::WithParamInterface<bool> {};

TEST_P(OneNoticePerLoss, ARecordingWithBothFilesIsToldOnce) {
    const bool reconnect = GetParam();
    dialogs::Handlers handlers = dialogs::install({});
    handlers.message = [this](const QString& text) {
        messages << text;
        QTest::qWait(700); // the operator reads it
    };
    dialogs::install(handlers);
    if (!reconnect)
        click(QStringLiteral("reconnectButton"));
    startCapture();
    press(QStringLiteral("pushButton"), 1s);
    find<QLineEdit>(QStringLiteral("lineEdit_savepath"))->setText(workDir().path());
    find<QLineEdit>(QStringLiteral("lineEdit_savename"))->setText(QStringLiteral("name"));
    find<QCheckBox>(QStringLiteral("checkBox_CSV"))->setChecked(true);
    find<QCheckBox>(QStringLiteral("checkBox_HDF5"))->setChecked(true);
    press(QStringLiteral("pushButton_save_confirm"), 1s); // 30 frames, the panel's default
    ASSERT_TRUE(thread().recorder().hdf5InProgress());
    ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")).endsWith('%'); }, 10s));
    board().unplug();
    waitFor([&] { return messages.size() >= (reconnect ? 1 : 2); }, 20s);
    QTest::qWait(static_cast<int>((2 * bounds::boardWatchInterval).count())); // a second look would come
    const QString ended = QStringLiteral("Recording ended early with \\d+ of 30 frames");
    ASSERT_EQ(messages.size(), reconnect ? 1 : 2) << messages.join('|').toStdString();
    EXPECT_TRUE(
        QRegularExpression(QRegularExpression::anchoredPattern(ended)).match(messages.last()).hasMatch())
        << messages.join('|').toStdString();
    if (!reconnect) {
        EXPECT_EQ(messages.first(), QStringLiteral("Lost connection to the board"));
    }
}

INSTANTIATE_TEST_SUITE_P(Switch, OneNoticePerLoss, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ReconnectOn" : "ReconnectOff"; });

} // namespace
} // namespace quorin::test
