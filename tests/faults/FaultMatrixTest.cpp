// The simulated board's faults met in each state of the program. Every row says what the operator
// sees, and every row ends the same way: the program recovers and shows pictures again — by itself for
// a board that was lost while "Reconnect automatically" is on (plugged back, it is brought back), else
// as the operator would make it (stop, close, plug back, open, capture); no action hangs beyond its
// bound, and a recording left whole files of the frames it reports. Then the disk's fault, a full disk,
// met by each file the station writes whole.
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"
#include "tests/faults/FaultSession.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

#include <thread>

namespace quorin::test {
namespace {

enum class State { Idle, Open, Capturing, CollectingReference, Recording, Exporting, ReadingBack };
enum class Fault { Unplug, UnplugAndPlugBack, Stall, StallThenAnswer, Chunking, StrayBytes, ShortAnswers };

// Pictures while the fault stands: only checked in the states with a running capture.
enum class Pictures { Unchecked, Flow, Stop };

struct Row {
    const char* name;
    State state;
    Fault fault;
    QStringList messages;  // operator messages (patterns) from the fault until recovery
    const char* openText;  // pushButton_5 while the fault stands (once the status below is shown)
    const char* runText;   // label_Running while the fault stands (once the status below is shown)
    const char* status;    // label_save once the fault has been met (a pattern); empty: not looked at
    Pictures pictures;     // while the fault stands
    const char* statusEnd; // label_save at the end (a pattern); empty: not looked at
    bool reconnect = true; // "Reconnect automatically"
};

const QString noDevice = QStringLiteral("No Device Connected");
const QString lost = QStringLiteral("Lost connection to the board");
const QString noReply = QStringLiteral("No reply from the board");
const QString recordingEnded = QStringLiteral("Recording ended early with (\\d+) of 30 frames");
const QString fullOnNotTaken = QStringLiteral("Full-ON not taken, the board was lost");
const char* const noData = "No data from the board";
const char* const waiting = "Board lost, waiting for QS2024A001";
const char* const restored = "Board back, settings restored";
const char* const restoredEnd = "^Board back, settings restored$";
const char* const saved = "^\\d{1,2}:\\d\\d:\\d\\d save success$";
const char* const waitingOrSaved = "Board lost, waiting for QS2024A001|\\d{1,2}:\\d\\d:\\d\\d save success";
const char* const fullOnSet = "^Full-On set success$";
constexpr bool off = false;

// clang-format off
const Row rows[] = {
    // Opening the board is the action that meets the fault.
    {"IdleUnplugged",            State::Idle, Fault::Unplug,            {noDevice}, "Open",  "   Stop", "", Pictures::Unchecked, ""},
    {"IdlePluggedBack",          State::Idle, Fault::UnplugAndPlugBack, {},         "Close", "   Stop", "", Pictures::Unchecked, ""},
    {"IdleStalled",              State::Idle, Fault::Stall,             {noDevice}, "Open",  "   Stop", "", Pictures::Unchecked, ""},
    {"IdleStalledThenAnswering", State::Idle, Fault::StallThenAnswer,   {noDevice}, "Open",  "   Stop", "", Pictures::Unchecked, ""},
    {"IdleChunked",              State::Idle, Fault::Chunking,          {},         "Close", "   Stop", "", Pictures::Unchecked, ""},
    {"IdleStrayBytes",           State::Idle, Fault::StrayBytes,        {},         "Close", "   Stop", "", Pictures::Unchecked, ""},
    {"IdleShortAnswers",         State::Idle, Fault::ShortAnswers,      {},         "Close", "   Stop", "", Pictures::Unchecked, ""},
    // The board is open; starting a capture meets the fault. A lost board is closed and waited for, and
    // brought back with the capture once it is listed again; switched off, the capture is shown stopped
    // and the operator is told. A capture that hears nothing says so.
    {"OpenUnplugged",            State::Open, Fault::Unplug,            {},     "Open",  "   Stop", waiting,  Pictures::Stop, restoredEnd},
    {"OpenPluggedBack",          State::Open, Fault::UnplugAndPlugBack, {},     "Close", "Running", restored, Pictures::Flow, ""},
    {"OpenUnpluggedReconnectOff",   State::Open, Fault::Unplug,            {lost}, "Close", "   Stop", "", Pictures::Stop, "", off},
    {"OpenPluggedBackReconnectOff", State::Open, Fault::UnplugAndPlugBack, {lost}, "Close", "   Stop", "", Pictures::Stop, "", off},
    {"OpenStalled",              State::Open, Fault::Stall,             {},     "Close", "Running", noData, Pictures::Stop, ""},
    {"OpenShortAnswers",         State::Open, Fault::ShortAnswers,      {},     "Close", "Running", noData, Pictures::Stop, ""},
    // A running capture meets the fault.
    {"CapturingUnplugged",       State::Capturing, Fault::Unplug,            {},     "Open",  "   Stop", waiting,  Pictures::Stop, restoredEnd},
    {"CapturingPluggedBack",     State::Capturing, Fault::UnplugAndPlugBack, {},     "Close", "Running", restored, Pictures::Flow, ""},
    {"CapturingUnpluggedReconnectOff",   State::Capturing, Fault::Unplug,            {lost}, "Close", "   Stop", "", Pictures::Stop, "", off},
    {"CapturingPluggedBackReconnectOff", State::Capturing, Fault::UnplugAndPlugBack, {lost}, "Close", "   Stop", "", Pictures::Stop, "", off},
    {"CapturingStalled",         State::Capturing, Fault::Stall,             {},     "Close", "Running", noData, Pictures::Stop, ""},
    {"CapturingStalledThenAnswering", State::Capturing, Fault::StallThenAnswer, {}, "Close", "Running", "",     Pictures::Flow, ""},
    {"CapturingChunked",         State::Capturing, Fault::Chunking,          {},     "Close", "Running", "",     Pictures::Flow, ""},
    {"CapturingStrayBytes",      State::Capturing, Fault::StrayBytes,        {},     "Close", "Running", "",     Pictures::Flow, ""},
    {"CapturingShortAnswers",    State::Capturing, Fault::ShortAnswers,      {},     "Close", "Running", noData, Pictures::Stop, ""},
    // A Full-ON reference is being collected; it finishes once frames flow again, unless the board was
    // lost: then it is abandoned, and the operator is told.
    {"CollectingUnplugged",      State::CollectingReference, Fault::Unplug,          {fullOnNotTaken}, "Open", "   Stop", waiting, Pictures::Stop, restoredEnd},
    {"CollectingUnpluggedReconnectOff", State::CollectingReference, Fault::Unplug,   {lost, fullOnNotTaken}, "Close", "   Stop", "", Pictures::Stop, "", off},
    {"CollectingStalledThenAnswering", State::CollectingReference, Fault::StallThenAnswer, {}, "Close", "Running", "", Pictures::Flow, fullOnSet},
    {"CollectingStrayBytes",     State::CollectingReference, Fault::StrayBytes,      {},     "Close", "Running", "",     Pictures::Flow, fullOnSet},
    {"CollectingShortAnswers",   State::CollectingReference, Fault::ShortAnswers,    {},     "Close", "Running", noData, Pictures::Stop, fullOnSet},
    // A recording of 30 frames is under way; it completes once frames flow again, unless the board was
    // lost: then it ends with the frames it got, and the operator is told how many.
    {"RecordingUnplugged",       State::Recording, Fault::Unplug,          {recordingEnded}, "Open", "   Stop", waiting, Pictures::Stop, restoredEnd},
    {"RecordingUnpluggedReconnectOff", State::Recording, Fault::Unplug,    {lost, recordingEnded}, "Close", "   Stop", "", Pictures::Stop, "", off},
    {"RecordingStalled",         State::Recording, Fault::Stall,           {},     "Close", "Running", noData, Pictures::Stop, saved},
    {"RecordingChunked",         State::Recording, Fault::Chunking,        {},     "Close", "Running", "",     Pictures::Flow, saved},
    {"RecordingStrayBytes",      State::Recording, Fault::StrayBytes,      {},     "Close", "Running", "",     Pictures::Flow, saved},
    // The data files are being written beside the capture: the board's fault cannot touch them. (The
    // status line then says whichever of the board's state, the silence and the finished export came
    // last.)
    {"ExportingUnplugged",       State::Exporting, Fault::Unplug,          {},     "Open",  "   Stop", waitingOrSaved, Pictures::Stop, ""},
    {"ExportingUnpluggedReconnectOff", State::Exporting, Fault::Unplug,    {lost}, "Close", "   Stop", "", Pictures::Stop, saved, off},
    {"ExportingStalled",         State::Exporting, Fault::Stall,           {},     "Close", "Running", "", Pictures::Stop, saved},
    // The developer window reads the parameter block back. A board that has gone is then found lost by
    // the station's next look at it.
    {"ReadingBackUnplugged",     State::ReadingBack, Fault::Unplug,          {noReply},                           "Open",  "   Stop", waiting, Pictures::Unchecked, restoredEnd},
    {"ReadingBackUnpluggedReconnectOff", State::ReadingBack, Fault::Unplug,  {noReply},                           "Close", "   Stop", "", Pictures::Unchecked, "", off},
    {"ReadingBackStalled",       State::ReadingBack, Fault::Stall,           {noReply},                           "Close", "   Stop", "", Pictures::Unchecked, ""},
    {"ReadingBackStalledThenAnswering", State::ReadingBack, Fault::StallThenAnswer, {},                           "Close", "   Stop", "", Pictures::Unchecked, ""},
    {"ReadingBackChunked",       State::ReadingBack, Fault::Chunking,        {},                                  "Close", "   Stop", "", Pictures::Unchecked, ""},
    {"ReadingBackStrayBytes",    State::ReadingBack, Fault::StrayBytes,      {},                                  "Close", "   Stop", "", Pictures::Unchecked, ""},
    {"ReadingBackShortAnswers",  State::ReadingBack, Fault::ShortAnswers,    {"Incomplete reply from the board"}, "Close", "   Stop", "", Pictures::Unchecked, ""},
};
// clang-format on

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The operator was told what the patterns say, one message each, in order.
bool told(const QStringList& messages, const QStringList& patterns) {
    if (messages.size() != patterns.size())
        return false;
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (!QRegularExpression(QRegularExpression::anchoredPattern(patterns[i]))
                 .match(messages[i])
                 .hasMatch())
            return false;
    return true;
}

bool lostBoard(Fault fault) {
    return fault == Fault::Unplug || fault == Fault::UnplugAndPlugBack;
}

class FaultMatrix : public FaultSession, public ::testing::WithParamInterface<Row> {
protected:
    void TearDown() override {
        if (unstaller.joinable())
            unstaller.join();
        FaultSession::TearDown();
    }

    void reachState(State state) {
        switch (state) {
        case State::Idle:
            return;
        case State::Open:
        case State::ReadingBack:
            openBoard(); // the developer window writes through the board opened
            return;
        case State::Capturing:
            startCapture();
            return;
        case State::CollectingReference:
            startCapture();
            press(QStringLiteral("pushButton_max"), 1s);
            ASSERT_TRUE(thread().isGetMax);
            return;
        case State::Recording:
            startCapture();
            armRecording(30);
            ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")).endsWith('%'); }, 10s));
            return;
        case State::Exporting:
            startCapture();
            armRecording(30);
            ASSERT_TRUE(waitFor(
                [&] {
                    return text(QStringLiteral("label_save")) == QLatin1String("Export Data..Please wait");
                },
                20s));
            return;
        }
    }

    void setFault(Fault fault) {
        sim::SimulatedBoard& b = board();
        switch (fault) {
        case Fault::Unplug:
            b.unplug();
            break;
        case Fault::UnplugAndPlugBack:
            b.unplug();
            b.plugBack();
            break;
        case Fault::Stall:
            b.setStalled(true);
            break;
        case Fault::StallThenAnswer:
            // The answer comes while the action still waits for it, or after it gave up.
            b.setStalled(true);
            unstaller = std::thread([&b] {
                std::this_thread::sleep_for(300ms);
                b.setStalled(false);
            });
            break;
        case Fault::Chunking:
            b.setChunkSize(1000);
            break;
        case Fault::StrayBytes:
            b.injectStrayBytes(777);
            break;
        case Fault::ShortAnswers:
            b.setShortAnswers(5);
            break;
        }
    }

    // The action of the state that meets the fault.
    void meetFault(const Row& row) {
        switch (row.state) {
        case State::Idle:
            press(QStringLiteral("pushButton_5"),
                  std::chrono::milliseconds(bounds::openReadTimeoutMs + bounds::openWriteTimeoutMs));
            break;
        case State::Open:
            press(QStringLiteral("pushButton_2"), 1s);
            break;
        case State::ReadingBack: {
            auto* listing = developerWindow->findChild<QTextEdit*>(QStringLiteral("textEdit"));
            ASSERT_NE(listing, nullptr);
            listing->clear();
            auto* readBack = developerWindow->findChild<QPushButton*>(QStringLiteral("pushButton_readparam"));
            ASSERT_NE(readBack, nullptr);
            const auto start = Clock::now();
            readBack->click();
            EXPECT_LT(Clock::now() - start, bounds::parameterReadBackTimeout + boundSlack);
            // A read-back the operator was not told failed has filled the listing.
            EXPECT_EQ(listing->toPlainText().isEmpty(), !row.messages.isEmpty());
            break;
        }
        default:
            break; // the running capture meets it
        }
    }

    void expectPictures(Pictures expected) {
        if (expected == Pictures::Unchecked)
            return;
        if (expected == Pictures::Flow) {
            EXPECT_TRUE(picturesArrive(3)) << "pictures stopped";
            return;
        }
        // Pictures and the loop's word of the fault travel the same queue: once the word is in, every
        // picture sent before it is too. A lost board's word closes it; a finished export may have
        // overwritten the status line since.
        EXPECT_TRUE(waitFor(
            [&] {
                return silences > 0 || !messages.isEmpty() ||
                       text(QStringLiteral("pushButton_5")) == QLatin1String("Open");
            },
            10s))
            << "the fault went unheard";
        const int settled = pictures;
        QTest::qWait(600);
        EXPECT_EQ(pictures, settled) << "pictures from a board that cannot send them";
    }

    // A lost board is plugged back and the station brings it back by itself, with the capture if one
    // ran; otherwise the operator starts one.
    void recoverByItself() {
        if (!board().isPlugged())
            board().plugBack();
        EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("pushButton_5")) == QLatin1String("Close"); },
                            2 * bounds::boardWatchInterval + boundSlack))
            << "the board was not brought back";
        if (text(QStringLiteral("label_Running")) != QLatin1String("Running"))
            press(QStringLiteral("pushButton_2"), 1s);
        EXPECT_TRUE(picturesArrive(2)) << "no picture after recovery";
        EXPECT_FALSE(find<QLabel>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).isNull());
    }

    // As the operator recovers: stop, close, plug back, open, capture again.
    void recover(bool unplugged) {
        board().setStalled(false);
        board().setChunkSize(0);
        board().setShortAnswers(0);
        if (text(QStringLiteral("pushButton_2")) == QLatin1String("Stop"))
            press(QStringLiteral("pushButton_2"), bounds::acquisitionStopBound);
        EXPECT_EQ(text(QStringLiteral("pushButton_2")), QStringLiteral("Capture"));
        EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
        if (text(QStringLiteral("pushButton_5")) == QLatin1String("Close"))
            press(QStringLiteral("pushButton_5"), bounds::acquisitionStopBound);
        if (unplugged)
            board().plugBack();
        openBoard();
        press(QStringLiteral("pushButton_2"), 1s);
        EXPECT_TRUE(picturesArrive(2)) << "no picture after recovery";
        EXPECT_FALSE(find<QLabel>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).isNull());
    }

    std::thread unstaller;
};

TEST_P(FaultMatrix, OperatorSeesTheFaultAndTheStationRecovers) {
    const Row& row = GetParam();
    if (!row.reconnect)
        click(QStringLiteral("reconnectButton"));
    reachState(row.state);
    if (HasFatalFailure())
        return;
    messages.clear();
    setFault(row.fault);
    meetFault(row);
    if (HasFatalFailure())
        return;

    // A capture that meets the fault learns of it at its next driver call, after any export; an idle
    // open board is found lost by the station's next look at it.
    waitFor([&] { return messages.size() >= row.messages.size(); }, 20s);
    const auto bound = std::max<std::chrono::milliseconds>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(
                               bounds::frameSilenceBound(stationBoard()->state().longestFramePeriod())),
                           2 * bounds::boardWatchInterval) +
                       boundSlack;
    if (*row.status) {
        const QRegularExpression status(QRegularExpression::anchoredPattern(QString::fromLatin1(row.status)));
        EXPECT_TRUE(
            waitFor([&] { return status.match(text(QStringLiteral("label_save"))).hasMatch(); }, bound))
            << text(QStringLiteral("label_save")).toStdString();
    }
    // A status that the fault does not decide (a finished export's) may come before the fault is heard.
    waitFor(
        [&] {
            return text(QStringLiteral("pushButton_5")) == QLatin1String(row.openText) &&
                   text(QStringLiteral("label_Running")) == QLatin1String(row.runText);
        },
        bound);
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QString::fromLatin1(row.openText));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QString::fromLatin1(row.runText));
    expectPictures(row.pictures);
    if (unstaller.joinable())
        unstaller.join();
    EXPECT_TRUE(told(messages, row.messages)) << messages.join('|').toStdString();

    if (row.reconnect && lostBoard(row.fault) && row.state != State::Idle)
        recoverByItself();
    else
        recover(row.fault == Fault::Unplug);
    const QRegularExpression statusEnd(QString::fromLatin1(row.statusEnd));
    if (*row.statusEnd) {
        EXPECT_TRUE(
            waitFor([&] { return statusEnd.match(text(QStringLiteral("label_save"))).hasMatch(); }, 30s))
            << text(QStringLiteral("label_save")).toStdString();
    }
    // A recording keeps whole files of the frames it got: all 30, or as many as it says it holds.
    if (row.state == State::Recording || row.state == State::Exporting) {
        ASSERT_TRUE(waitFor([&] { return thread().recorder().exportsPending() == 0; }, 30s));
        const auto ended = QRegularExpression(recordingEnded).match(messages.join('|'));
        if (ended.hasMatch())
            expectWholeDataFiles(QStringLiteral("name"), ended.captured(1).toInt());
        else if (statusEnd.pattern() == QLatin1String(saved) || row.state == State::Exporting)
            expectWholeDataFiles(QStringLiteral("name"), 30);
    }
    EXPECT_TRUE(told(messages, row.messages)) << "after recovery: " << messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The disk fills up. Each file the station writes whole meets a full disk with an earlier file of
// its name in place: the earlier file stays byte for byte and nothing else is left, the operator is told
// the file and the reason, and no success is claimed.

enum class Writing { Settings, Preset, Reference, CsvExport };

struct DiskRow {
    const char* name;
    Writing writing;
    QStringList kept;   // the earlier files, relative to the working directory
    QStringList told;   // the operator's messages (patterns, {full}: the system's word for it), in order
    const char* status; // label_save afterwards (a pattern, likewise)
};

// The patterns of a row with the system's word for a full disk, in the process's language.
QString withReason(QString pattern) {
    return pattern.replace(QStringLiteral("{full}"), QRegularExpression::escape(qt_error_string(EFBIG)));
}

// clang-format off
const DiskRow diskRows[] = {
    {"SettingsAtClose", Writing::Settings, {"quorin_info.json"},
     {"json file error!"}, "Cannot write \\./quorin_info\\.json: {full}"},
    {"PresetOverAnother", Writing::Preset, {"lab.json"},
     {"Cannot write .*/lab\\.json: {full}"}, "(?!Preset saved).*"},
    {"ReferenceOverAnother", Writing::Reference,
     {"Calibration/ON_calibration.csv", "Calibration/ON_Current_calibration.csv", "Calibration/references.json"},
     {"Ready to get the brightest frame\\.", "Cannot write Calibration/ON_calibration\\.csv: {full}"},
     "Full-On set, not saved"},
    {"CsvExportOverAnother", Writing::CsvExport, {"name_1_Frames.csv", "name_1_Frames_raw data.csv"},
     {"Cannot write .*/name_1_Frames\\.csv: {full}", "Cannot write .*/name_1_Frames_raw data\\.csv: {full}"},
     "\\d{1,2}:\\d\\d:\\d\\d save failed"},
};
// clang-format on

void PrintTo(const DiskRow& row, std::ostream* os) {
    *os << row.name;
}

class DiskFull : public FaultSession, public ::testing::WithParamInterface<DiskRow> {
protected:
    QByteArray contents(const QString& name) const {
        QFile file(workDir().filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList listing() const {
        QStringList files;
        for (const QString& dir : {QStringLiteral("."), QStringLiteral("Calibration")})
            for (const QString& file : QDir(workDir().filePath(dir)).entryList(QDir::Files | QDir::Hidden))
                files << dir + u'/' + file;
        return files;
    }
};

TEST_P(DiskFull, TheEarlierFileStaysAndTheOperatorIsTold) {
    const DiskRow& row = GetParam();
    for (const QString& name : row.kept) {
        QFile earlier(workDir().filePath(name));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("the earlier " + name.toUtf8() + '\n');
    }
    if (row.writing == Writing::Reference || row.writing == Writing::CsvExport)
        startCapture();
    const QStringList before = listing();
    messages.clear();
    {
        const testing::FileSizeLimit disk(256); // less than any of the files
        switch (row.writing) {
        case Writing::Settings:
            EXPECT_TRUE(window->close());
            break;
        case Writing::Preset:
            dialogAnswers.push_back(workDir().filePath("lab.json"));
            click(QStringLiteral("savePresetButton"));
            break;
        case Writing::Reference:
            press(QStringLiteral("pushButton_max"), 1s);
            break;
        case Writing::CsvExport:
            armRecording(1);
            break;
        }
        waitFor([&] { return messages.size() >= row.told.size(); }, 20s);
        const QRegularExpression status(QRegularExpression::anchoredPattern(withReason(row.status)));
        EXPECT_TRUE(waitFor([&] { return status.match(text(QStringLiteral("label_save"))).hasMatch(); }, 20s))
            << text(QStringLiteral("label_save")).toStdString();
    }
    QStringList patterns;
    for (const QString& pattern : row.told)
        patterns << withReason(pattern);
    EXPECT_TRUE(told(messages, patterns)) << messages.join('|').toStdString();
    for (const QString& name : row.kept)
        EXPECT_EQ(contents(name), "the earlier " + name.toUtf8() + '\n') << name.toStdString();
    EXPECT_EQ(listing(), before) << "a file was left";
    if (row.writing == Writing::Reference || row.writing == Writing::CsvExport) {
        EXPECT_TRUE(picturesArrive(2)) << "the capture stopped";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DiskFull, ::testing::ValuesIn(diskRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorin::test
