// `quorin`'s real-board path end to end: the main window, the libftdi1 backend, libftdi1 and libusb as
// Debian ships them, and the emulated FT232H in front of the simulated board.
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "device/CommandFrames.h"
#include "device/TimingPackets.h"
#include "runstate/ProcessState.h"
#include "tests/usb/UsbSession.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <cstring>

namespace quorin::test {
namespace {

// The FTDI vendor requests (bmRequestType 0x40, wIndex 1 = channel A) that put the bridge into
// synchronous FIFO, as the bridge's documentation defines them.
// clang-format off
const std::vector<usbsim::ControlSetup> synchronousFifoOpen = {
    {0x40, 0x00, 0x0000, 1, 0},      // SIO reset                      libftdi, when it opens the device
    {0x40, 0x03, 0x04E2, 0x0201, 0}, // baud rate 9600 (12 MHz / 1250)  libftdi's default; unused in FIFO mode
    {0x40, 0x00, 0x0000, 1, 0},      // SIO reset                      FT_ResetDevice
    {0x40, 0x00, 0x0001, 1, 0},      // purge the buffer to the FIFO   FT_Purge, transmit side
    {0x40, 0x00, 0x0002, 1, 0},      // purge the buffer to the host   FT_Purge, receive side
    {0x40, 0x0B, 0x0000, 1, 0},      // bit mode: reset                FT_SetBitMode, from the reset mode
    {0x40, 0x0B, 0x4000, 1, 0},      // bit mode: synchronous FIFO     FT_SetBitMode
    {0x40, 0x09, 0x0002, 1, 0},      // latency timer 2 ms             FT_SetUSBParameters
    {0x40, 0x02, 0x0000, 0x0101, 0}, // flow control RTS/CTS           FT_SetFlowControl
    {0x40, 0x00, 0x0002, 1, 0},      // purge the buffer to the host   the parameter block's read, afresh
};
// clang-format on

const QString lost = QStringLiteral("Lost connection to the board");
const QString waiting = QStringLiteral("Board lost, waiting for %1").arg(sim::defaultSerial);
const QString restored = QStringLiteral("Board back, settings restored");

std::string describe(const std::vector<usbsim::ControlSetup>& requests) {
    std::string text;
    char line[64];
    for (const auto& r : requests) {
        std::snprintf(line, sizeof line, "%02X %02X %04X %04X %u\n", r.requestType, r.request, r.value,
                      r.index, unsigned(r.length));
        text += line;
    }
    return text;
}

DWORD listedBridges() {
    DWORD count = 0;
    EXPECT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    return count;
}

using UsbStack = UsbSession;

TEST_F(UsbStack, OpeningPutsTheBridgeIntoSynchronousFifoAndTheBoardAnswers) {
    ASSERT_EQ(text(QStringLiteral("comboBox")), QString(sim::defaultSerial));
    openBoard();
    EXPECT_EQ(describe(bridge().vendorRequests()), describe(synchronousFifoOpen));
    EXPECT_EQ(bridge().bitMode(), usbsim::bitModeSyncFifo);
    // The handshake, then the parameter block read whole.
    const auto log = board().writeLog();
    ASSERT_EQ(log.size(), 2u);
    const Frame request = parameterRequest();
    for (const auto& write : log)
        EXPECT_EQ(write.bytes, Bytes(request.begin(), request.end()));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The handshake gives the board about ten milliseconds on the sim; a bridge flushes a short answer only
// when its latency timer expires, 16 ms on a bridge left at its default.
class Handshake : public UsbSession, public ::testing::WithParamInterface<bool> {
protected:
    bool bridgeKeepsDefaultLatency() const override { return GetParam(); }
};

TEST_P(Handshake, SucceedsWhateverTheBridgesLatencyTimer) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        openBoard();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        click(QStringLiteral("pushButton_5"));
        EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Open"));
    }
    EXPECT_EQ(bridge().latencyMs(), GetParam() ? usbsim::defaultLatencyMs : 2);
}

INSTANTIATE_TEST_SUITE_P(Latency, Handshake, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BridgeDefault" : "SetByTheBackend"; });

// The block protocol through the driver calls: every frame is the board's, byte for byte, in order.
TEST_F(UsbStack, FramesThroughTheWholeStackAreTheBoardsBytes) {
    openBoard();
    ASSERT_EQ(FT_Purge(deviceHandle(), FT_PURGE_RX | FT_PURGE_TX), FT_OK);
    ASSERT_EQ(FT_SetTimeouts(deviceHandle(), bounds::captureTimeoutMs, bounds::captureTimeoutMs), FT_OK);
    std::vector<std::uint8_t> frame(4 * sim::blockBytes);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        for (int block = 0; block < 4; ++block) {
            FT_STATUS status = FT_OK;
            sendFrame(deviceHandle(), blockRequest(block), status);
            ASSERT_EQ(status, FT_OK);
            DWORD got = 0;
            const auto end = Clock::now() + 5s;
            while (got < sim::blockBytes && Clock::now() < end) {
                DWORD returned = 0;
                ASSERT_EQ(FT_Read(deviceHandle(), frame.data() + block * sim::blockBytes + got,
                                  DWORD(sim::blockBytes) - got, &returned),
                          FT_OK);
                got += returned;
            }
            ASSERT_EQ(got, sim::blockBytes) << "block " << block;
        }
        const std::vector<std::uint32_t> samples = board().lastFrame();
        ASSERT_EQ(samples.size(), sim::samplesPerFrame);
        EXPECT_EQ(0, std::memcmp(frame.data(), samples.data(), frame.size())) << "frame " << n;
    }
    DWORD queued = 0, transmit = 0, events = 0;
    ASSERT_EQ(FT_GetStatus(deviceHandle(), &queued, &transmit, &events), FT_OK);
    EXPECT_EQ(queued, 0u) << "bytes beyond the frames";
}

TEST_F(UsbStack, VoltagesRangeAndChipTypeReachTheBoardAndComeBackInTheReadBack) {
    openBoard();
    click(QStringLiteral("pushButton_11"));
    EXPECT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Voltage set success"));
    EXPECT_EQ(board().dacCodes()[2], 0x2000); // "VGL" at its default text, as on the simulated backend

    find<QRadioButton>(QStringLiteral("radioButton_3"))->setChecked(true);
    click(QStringLiteral("pushButton_6"));
    EXPECT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Current set success"));
    EXPECT_EQ(board().int0Ticks(), std::uint32_t(400 * ticksPerMicrosecond));

    find<QRadioButton>(QStringLiteral("radioGOA"))->setChecked(true);
    click(QStringLiteral("pushButton_switch"));
    EXPECT_EQ(board().mode(), sim::goaMode);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Chip select success Need reset voltage")});

    messages.clear();
    auto* listing = developerWindow->findChild<QTextEdit*>(QStringLiteral("textEdit"));
    ASSERT_NE(listing, nullptr);
    listing->clear();
    developerWindow->findChild<QPushButton*>(QStringLiteral("pushButton_readparam"))->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The frame rate the board derives from the applied timing is in the listing.
    EXPECT_TRUE(
        listing->toPlainText().contains(QString::number(board().appliedConfiguration().framesPerSecond())))
        << listing->toPlainText().toStdString();
}

// Unplugging the bridge under a capture ends it visibly; when the bridge comes back on the bus the
// station opens it again, gives the board what it had and captures on.
TEST_F(UsbStack, UnplugUnderACaptureIsRestoredWhenTheBridgeComesBack) {
    openBoard();
    click(QStringLiteral("pushButton_11"));
    ASSERT_EQ(text(QStringLiteral("label_save")), QStringLiteral("Voltage set success"));
    const auto dacs = board().dacCodes();
    press(QStringLiteral("pushButton_2"), 1s);
    ASSERT_TRUE(picturesArrive(3));
    messages.clear();
    board().unplug();
    usb->follow();
    ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")) == waiting; }, 5s))
        << text(QStringLiteral("label_save")).toStdString();
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Open"));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
    EXPECT_EQ(listedBridges(), 0u);

    board().plugBack(); // with its power-on defaults
    usb->follow();
    EXPECT_EQ(listedBridges(), 1u);
    ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")) == restored; }, 10s))
        << text(QStringLiteral("label_save")).toStdString();
    EXPECT_EQ(board().dacCodes(), dacs);
    EXPECT_TRUE(picturesArrive(2)) << "no picture after the bridge came back";
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("Running"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// An open board that no capture reads is found lost by the station's own look at it, through libftdi.
TEST_F(UsbStack, UnplugWhileOpenIsNoticedAndRestored) {
    openBoard();
    click(QStringLiteral("pushButton_11"));
    const auto dacs = board().dacCodes();
    board().unplug();
    usb->follow();
    ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")) == waiting; }, 5s))
        << text(QStringLiteral("label_save")).toStdString();
    EXPECT_EQ(text(QStringLiteral("pushButton_5")), QStringLiteral("Open"));

    board().plugBack();
    usb->follow();
    ASSERT_TRUE(waitFor([&] { return text(QStringLiteral("label_save")) == restored; }, 10s))
        << text(QStringLiteral("label_save")).toStdString();
    EXPECT_EQ(board().dacCodes(), dacs);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Switched off, the station leaves the lost board to the operator, as it always did.
TEST_F(UsbStack, UnplugWithReconnectionOffEndsTheCaptureAndTheOperatorReopens) {
    click(QStringLiteral("reconnectButton"));
    startCapture();
    ASSERT_TRUE(picturesArrive(3));
    messages.clear();
    board().unplug();
    usb->follow();
    ASSERT_TRUE(
        waitFor([&] { return text(QStringLiteral("pushButton_2")) == QLatin1String("Capture"); }, 5s));
    EXPECT_EQ(text(QStringLiteral("label_Running")), QStringLiteral("   Stop"));
    EXPECT_EQ(messages, QStringList{lost});

    board().plugBack();
    usb->follow();
    click(QStringLiteral("pushButton_5")); // Close
    openBoard();
    press(QStringLiteral("pushButton_2"), 1s);
    EXPECT_TRUE(picturesArrive(2)) << "no picture after the bridge came back";
}

} // namespace
} // namespace quorin::test
