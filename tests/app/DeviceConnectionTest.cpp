// Listing boards and opening/closing them against the simulated board, seen from the operator's side,
// from the driver calls and from what the board received.
#include "tests/support/MainWindowFixture.h"

#include "acquisition/Quorin_VideoThread.h"
#include "device/Bounds.h"
#include "device/CommandFrames.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"

#include <QComboBox>
#include <QTest>

#include <chrono>
#include <mutex>

using quorin::test::MainWindowFixture;

namespace {

// The message expected whenever an open fails.
const QString noDevice = QStringLiteral("No Device Connected");

// Forwards every call to the simulated backend and notes its name and arguments, in order.
class RecordingBackend final : public quorin::driver::Backend {
public:
    // Wraps the backend in use; SetUp installs the wrapper in its place.
    explicit RecordingBackend(std::shared_ptr<quorin::driver::Backend> inner) : inner_(std::move(inner)) {}

    // Takes a copy under the lock, so a test can read it while calls may still be noted.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    FT_STATUS createDeviceInfoList(DWORD* count) override {
        return note("list", inner_->createDeviceInfoList(count));
    }
    FT_STATUS getDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, DWORD* count) override {
        return note("nodes", inner_->getDeviceInfoList(list, count));
    }
    FT_STATUS openEx(const void* arg, DWORD flags, FT_HANDLE* handle) override {
        // The open argument is read as a C string and noted with the flags.
        return note("open " + std::string(static_cast<const char*>(arg)) + " " + std::to_string(flags),
                    inner_->openEx(arg, flags, handle));
    }
    FT_STATUS resetDevice(FT_HANDLE h) override { return note("reset", inner_->resetDevice(h)); }
    FT_STATUS purge(FT_HANDLE h, DWORD mask) override {
        return note("purge " + std::to_string(mask), inner_->purge(h, mask));
    }
    FT_STATUS setBitMode(FT_HANDLE h, UCHAR mask, UCHAR mode) override {
        return note("bitmode " + std::to_string(mask) + " " + std::to_string(mode),
                    inner_->setBitMode(h, mask, mode));
    }
    FT_STATUS setUSBParameters(FT_HANDLE h, DWORD in, DWORD out) override {
        return note("usb " + std::to_string(in) + " " + std::to_string(out),
                    inner_->setUSBParameters(h, in, out));
    }
    FT_STATUS setFlowControl(FT_HANDLE h, USHORT flow, UCHAR xon, UCHAR xoff) override {
        return note("flow " + std::to_string(flow) + " " + std::to_string(xon) + " " + std::to_string(xoff),
                    inner_->setFlowControl(h, flow, xon, xoff));
    }
    FT_STATUS setTimeouts(FT_HANDLE h, DWORD readMs, DWORD writeMs) override {
        return note("timeouts " + std::to_string(readMs) + " " + std::to_string(writeMs),
                    inner_->setTimeouts(h, readMs, writeMs));
    }
    FT_STATUS write(FT_HANDLE h, const void* buffer, DWORD length, DWORD* written) override {
        return note("write " + std::to_string(length), inner_->write(h, buffer, length, written));
    }
    FT_STATUS getStatus(FT_HANDLE h, DWORD* rx, DWORD* tx, DWORD* events) override {
        return note("status", inner_->getStatus(h, rx, tx, events));
    }
    FT_STATUS read(FT_HANDLE h, void* buffer, DWORD length, DWORD* returned) override {
        return note("read " + std::to_string(length), inner_->read(h, buffer, length, returned));
    }
    FT_STATUS close(FT_HANDLE h) override { return note("close", inner_->close(h)); }

private:
    // The inner call runs as an argument before note, so each entry is noted after its call
    // returns. The status passes through unchanged.
    FT_STATUS note(std::string call, FT_STATUS status) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        return status;
    }

    std::shared_ptr<quorin::driver::Backend> inner_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// The bytes of a command frame, for comparison with the board's write log.
std::vector<std::uint8_t> bytesOf(const quorin::Frame& frame) {
    return {frame.begin(), frame.end()};
}

// Every write the simulated board received, in order, as raw bytes.
std::vector<std::vector<std::uint8_t>> writes(const quorin::sim::SimulatedBoard& board) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const auto& write : board.writeLog())
        bytes.push_back(write.bytes);
    return bytes;
}

class BoardConnection : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The recorder wraps the fixture's backend and replaces it, so every driver call from here
        // on is noted.
        recorder = std::make_shared<RecordingBackend>(backend);
        quorin::driver::installBackend(recorder);
        messages.clear(); // start-up messages (the settings file) are not this suite's concern
    }

    void pressOpenClose() { click("pushButton_5"); }

    std::shared_ptr<RecordingBackend> recorder;
};

} // namespace

TEST_F(BoardConnection, OpenConfiguresTheBridgeAndProvesTheBoardWithTheParameterRequest) {
    // Standard output is captured across the open to check what the handshake prints.
    testing::internal::CaptureStdout();
    pressOpenClose();
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_EQ(text("pushButton_5"), "Close");
    EXPECT_TRUE(deviceOpen());
    EXPECT_TRUE(board().isOpen());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(console, "snid:QS2024A001\n0\nsnid:0\n");

    const std::vector<std::string> calls = recorder->calls();
    // The bridge is configured in this order on every open, ending with the first 6-byte request
    // and a status poll. The later calls are checked by the read loop below.
    const std::vector<std::string> configuration{"open QS2024A001 1",  "reset",           "purge 3",
                                                 "bitmode 0 64",       "usb 65536 65536", "flow 256 0 0",
                                                 "timeouts 2000 1000", "write 6",         "status"};
    ASSERT_GE(calls.size(), configuration.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + configuration.size()), configuration);
    // Once the board has answered, its parameter block is read whole: what it holds converts its
    // currents from the first frame.
    const auto request = bytesOf(quorin::parameterRequest());
    // The request goes out twice: first as the handshake that proves the board answers, then to
    // read the parameter block.
    EXPECT_EQ(writes(board()), (std::vector<std::vector<std::uint8_t>>{request, request}));
    // The conversion stays at its default until a capture starts, even though the block has been
    // read.
    EXPECT_EQ(window->acquisitionThread()->conversion(), (quorin::Conversion{})) << "no capture yet";
    // Every read asks for what the status reported, and never more than the 256-byte reply buffer.
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind("read", 0) == 0) {
            EXPECT_EQ(calls[i - 1], "status");
            EXPECT_LE(std::stoul(calls[i].substr(5)), 256u);
        }
}

// Closing and opening again sends the two requests again, four in all, and configures the bridge a
// second time.
TEST_F(BoardConnection, CloseThenOpenAgainRepeatsTheWholeHandshake) {
    pressOpenClose();
    ASSERT_EQ(text("pushButton_5"), "Close");
    pressOpenClose();
    EXPECT_EQ(text("pushButton_5"), "Open");
    EXPECT_FALSE(deviceOpen());
    EXPECT_FALSE(board().isOpen());

    pressOpenClose();
    EXPECT_EQ(text("pushButton_5"), "Close");
    EXPECT_EQ(writes(board()), std::vector<std::vector<std::uint8_t>>(4, bytesOf(quorin::parameterRequest())))
        << "each open: the handshake, then the parameter block";
    const auto calls = recorder->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "bitmode 0 64"), 2);
}

// A loaded machine, or a real bridge that hands over short answers once a latency period, delivers the
// answer late: the handshake waits for it.
TEST_F(BoardConnection, BoardThatAnswersLateIsOpened) {
    // A delay of a third of the handshake window lies inside the window, so the open must succeed.
    board().setParameterAnswerDelay(quorin::bounds::handshakeWindow / 3);
    pressOpenClose();
    EXPECT_EQ(text("pushButton_5"), "Close");
    EXPECT_TRUE(deviceOpen());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A board that answers the handshake but never sends its whole parameter block is open all the same;
// its currents assume 180 µs, and the status line says so.
TEST_F(BoardConnection, ABoardThatDoesNotReportItsSettingsAssumes180Microseconds) {
    // With short answers the parameter block never arrives whole, though the handshake still
    // passes.
    board().setShortAnswers(16);
    pressOpenClose();
    EXPECT_EQ(text("pushButton_5"), "Close");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(text("label_save"), "The board did not report its settings: currents assume 180 µs");
    // The assumed 180 µs appears as the conversion's second field.
    EXPECT_EQ(stationBoard()->conversion(), (quorin::Conversion{25, 180}));
}

TEST_F(BoardConnection, SilentBoardIsClosedAgainAndReportedMissing) {
    // A stalled board never answers, so the open waits out the whole handshake window before
    // giving up.
    board().setStalled(true);
    const auto start = std::chrono::steady_clock::now();
    pressOpenClose();
    EXPECT_GE(std::chrono::steady_clock::now() - start, quorin::bounds::handshakeWindow);
    EXPECT_EQ(messages, QStringList{noDevice});
    EXPECT_EQ(text("pushButton_5"), "Open");
    EXPECT_FALSE(deviceOpen());
    EXPECT_FALSE(board().isOpen());

    const auto calls = recorder->calls();
    // Within the window the handshake polls status exactly ten times, then closes the handle it
    // opened.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "status"), 10);
    EXPECT_EQ(calls.back(), "close");
}

TEST_F(BoardConnection, UnpluggedBoardCannotBeOpened) {
    // The board is gone, so the open itself fails.
    board().unplug();
    pressOpenClose();
    EXPECT_EQ(messages, QStringList{noDevice});
    EXPECT_EQ(text("pushButton_5"), "Open");
    EXPECT_FALSE(deviceOpen());
    const auto calls = recorder->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "reset"), 0) << "no configuration after a failed open";
}

// Closing under a running capture must stop the loop first: the handle never dies under a driver call.
TEST_F(BoardConnection, CloseDuringCaptureStopsTheLoopBeforeClosingTheHandle) {
    pressOpenClose();
    ASSERT_EQ(text("pushButton_5"), "Close");
    // Starts a capture, the button that reads "Capture" when stopped.
    click("pushButton_2");
    ASSERT_TRUE(captureRunning());
    // Waits until the loop is really fetching frames, so the close lands during a running capture.
    QTRY_VERIFY_WITH_TIMEOUT(board().framesSynthesised() > 0, 5000);

    pressOpenClose();
    EXPECT_EQ(text("pushButton_5"), "Open");
    EXPECT_FALSE(deviceOpen());
    EXPECT_FALSE(captureRunning());
    EXPECT_FALSE(window->acquisitionThread()->isRunning());
    // The run label and the capture button return to their stopped texts.
    EXPECT_EQ(text("label_Running"), "   Stop");
    EXPECT_EQ(text("pushButton_2"), "Capture");
    EXPECT_FALSE(board().isOpen());

    const auto calls = recorder->calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "close") << "no driver call after the handle is closed";
    EXPECT_EQ(calls[calls.size() - 2], "write 6") << "the apply command goes out before the close";
    EXPECT_EQ(writes(board()).back(), bytesOf(quorin::applyCommand()));
}

namespace {

// The serials the driver reports and the selector items they must produce. With no serials there
// is a single placeholder item.
struct Attached {
    std::vector<std::string> serials;
    QStringList items;
};

class BoardList : public MainWindowFixture, public ::testing::WithParamInterface<Attached> {
protected:
    // Replaces the fixture's attached boards with the case's serials.
    std::vector<std::string> boardSerials() const override { return GetParam().serials; }
};

} // namespace

TEST_P(BoardList, SelectorListsSerialsInDriverOrderAndOpensTheSelectedOne) {
    auto* selector = find<QComboBox>("comboBox");
    ASSERT_NE(selector, nullptr);
    messages.clear();
    QStringList items;
    for (int i = 0; i < selector->count(); ++i)
        items << selector->itemText(i);
    EXPECT_EQ(items, GetParam().items);
    // The first entry is selected at start.
    EXPECT_EQ(selector->currentIndex(), 0);

    // The last entry is chosen, so the open must follow the selection rather than take the first
    // board.
    selector->setCurrentIndex(selector->count() - 1);
    click("pushButton_5");
    // With no board only the placeholder is listed, and opening fails.
    if (GetParam().serials.empty()) {
        EXPECT_EQ(messages, QStringList{noDevice});
        EXPECT_EQ(text("pushButton_5"), "Open");
        EXPECT_FALSE(deviceOpen());
        return;
    }
    EXPECT_EQ(text("pushButton_5"), "Close");
    // Exactly the last board is open, and every other one stays closed.
    for (std::size_t i = 0; i < backend->boardCount(); ++i)
        EXPECT_EQ(board(i).isOpen(), i + 1 == backend->boardCount()) << "board " << i;
}

// Cases are named by board count, from 0Boards to 2Boards.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardList,
    ::testing::Values(Attached{{}, {" NO Devices "}}, Attached{{"QS2024A001"}, {"QS2024A001"}},
                      Attached{{"QS2024A001", "QS2024B017"}, {"QS2024A001", "QS2024B017"}}),
    [](const auto& info) { return std::to_string(info.param.serials.size()) + "Boards"; });
