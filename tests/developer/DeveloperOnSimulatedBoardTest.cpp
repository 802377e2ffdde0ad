// The developer window against the simulated board: what is set comes back in the read-back.
#include "developer/Developer_Mode.h"
#include "device/Bounds.h"
#include "device/CommandFrames.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/RunningDataManager.h"
#include "session/BoardSession.h"
#include "sim/SimulatedBoard.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ScopedLocale.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>

using namespace quorin;

namespace {

// Runs the developer window over a simulated board opened through FT_OpenEx, so a test can send
// settings, read them back and inspect what the board logged.
class DeveloperOnSimulatedBoard : public ::testing::Test {
protected:
    // The simulated backend is installed before FT_OpenEx, so the open reaches the simulated
    // board. Message boxes become entries of `messages`. The shared variable is set to 0 because
    // the window refuses board writes while it is 1.
    void SetUp() override {
        backend = sim::installSimulatedBackend();
        previousDialogs = dialogs::install({[this](const QString& text) { messages << text; }, {}, {}});
        RunningDataManager::instance()->setSharedVariable(0);
        ASSERT_EQ(FT_OpenEx(sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        session.adopt(handle, sim::defaultSerial);
        window.setBoard(&session);
    }
    // The session is closed before the backend is removed, and the earlier dialog handlers are
    // restored so that later tests get their own.
    void TearDown() override {
        session.close();
        dialogs::install(previousDialogs);
        driver::installBackend(nullptr);
    }

    sim::SimulatedBoard& board() const { return *backend->board(); }
    QLineEdit* field(const QString& name) const { return window.findChild<QLineEdit*>(name); }
    QString text(const QString& name) const { return field(name)->text(); }
    void setText(const QString& name, const QString& value) { field(name)->setText(value); }
    void click(const char* button) { window.findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    // The read-back listing is compared row by row, with one line per decoded parameter.
    QStringList listing() const {
        return window.findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText().split('\n');
    }
    // Every configuration packet in the board's log is followed, after the pause, by the apply command.
    void expectEveryPacketApplied() const {
        const auto log = board().writeLog();
        const auto apply = applyCommand();
        int packets = 0;
        // Writes of six bytes or fewer, such as the read request FF AA 00 FF 0D EB, do not count
        // as configuration packets. Neither do writes without 0x00 at index 2.
        for (std::size_t i = 0; i < log.size(); ++i) {
            const auto& bytes = log[i].bytes;
            if (bytes.size() <= 6 || bytes[2] != 0x00)
                continue;
            ++packets;
            // A packet that ends the log has no apply command after it, so the check stops here
            // instead of indexing past the end.
            ASSERT_LT(i + 1, log.size());
            EXPECT_EQ(log[i + 1].bytes, Bytes(apply.begin(), apply.end()));
            EXPECT_GE(log[i + 1].time - log[i].time, bounds::configurationPause);
        }
        // Without this, a log in which nothing matched would pass the loop with no checks made.
        EXPECT_GT(packets, 0);
    }

    std::shared_ptr<sim::SimulatedBackend> backend;
    dialogs::Handlers previousDialogs;
    QStringList messages;
    FT_HANDLE handle = nullptr;
    // Members are destroyed in reverse order, so the window goes before the session it was handed
    // in setBoard.
    BoardSession session;
    DevelopView window;
};

// The sixteen DAC fields in the order of their slots in the DAC packet.
const char* const dacNames[16] = {
    "lineEdit_goa_dc2", "lineEdit_goaDc1",   "lineEdit_vgl",      "lineEdit_tftVbias",
    "lineEdit_tftVcom", "lineEdit_goaDch",   "lineEdit_goaDc3",   "lineEdit_muxH",
    "lineEdit_muxL",    "lineEdit_pixelDc1", "lineEdit_pixelDc2", "lineEdit_pixelDc3",
    "lineEdit_vclkH",   "lineEdit_vscanL",   "lineEdit_vscanH",   "lineEdit_bk1"};

} // namespace

// Each configuration button sends its packet to the simulated board, and the read-back must then
// list and refill what was sent.
TEST_F(DeveloperOnSimulatedBoard, GoaSettingsComeBackInTheReadBack) {
    setText("lineEdit_int0", "250");
    setText("lineEdit_int1", "400");
    setText("lineEdit_cfgreg", "1BF");
    click("pushButton_adc");
    // Field i gets (i - 8) + ".50": slot 0 is -8.50, slot 2 (VGL) is -6.50 and slot 15 (BK1) is
    // 7.50.
    for (int i = 0; i < 16; ++i)
        setText(dacNames[i], QString::number(i - 8) + ".50");
    click("pushButton_dac");
    window.findChild<QRadioButton*>("radioGOA")->setChecked(true);
    click("pushButton_switch");
    setText("lineEdit_frame", "7");
    click("pushButton_Frame");
    setText("lineEdit_96", "-1");
    click("pushButton_goa");

    // These fields get text the board never saw, so matching values afterwards show that the
    // read-back refilled them.
    for (const char* name :
         {"lineEdit_int0", "lineEdit_cfgreg", "lineEdit_frame", "lineEdit_vgl", "lineEdit_10"})
        setText(name, "typed");
    click("pushButton_readparam");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    const QStringList lines = listing();
    // The 36 rows are four common rows (fps, INT0, INT1, CFG_REG), sixteen DAC rows and sixteen
    // GOA timing rows.
    ASSERT_EQ(lines.size(), 36);
    // CFG_REG was typed as "1BF" and comes back in lower case.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"fps:7", "INT0:250", "INT1:400", "CFG_REG:1bf"}));
    EXPECT_EQ(lines[4], "GOA_DC2:-8.50");
    EXPECT_EQ(lines[19], "BK1:7.50");
    // rst_rise was never typed. The FREQ button derived it from the 7 fps rate into lineEdit_10,
    // and the GOA packet carried it to the board.
    EXPECT_EQ(lines[21], "rst_rise:" + QString::number(1302 * 1028));
    // 1428571 is 10,000,000 / 7 with the fraction dropped, in line with 20000000 for 0.5 fps in
    // the window test.
    EXPECT_EQ(lines[32], "total_period:1428571");
    EXPECT_EQ(lines[35], "sab_high:-1");

    EXPECT_EQ(text("lineEdit_int0"), "250");
    EXPECT_EQ(text("lineEdit_cfgreg"), "1bf");
    EXPECT_EQ(text("lineEdit_frame"), "7");
    EXPECT_EQ(text("lineEdit_vgl"), "-6.50");
    EXPECT_EQ(text("lineEdit_10"), QString::number(1302 * 1028));
    expectEveryPacketApplied();
}

// Under a user's locale with a decimal comma too, "DAC Config" right after a read-back sends the
// board's own voltages again, not 0 V.
TEST_F(DeveloperOnSimulatedBoard, DacConfigAfterAReadBackResendsTheBoardsVoltagesUnderAnyLocale) {
    // The read-back below fills the fields with a decimal point ("-8.25"). Resending must then
    // give the same sixteen codes, so parsing must not depend on the locale.
    const test::ScopedLocale locale(test::commaLocale);
    for (int i = 0; i < 16; ++i)
        setText(dacNames[i], QString::number(i - 8) + ".25");
    click("pushButton_dac");
    const auto sent = board().dacCodes();
    click("pushButton_readparam");
    EXPECT_EQ(text("lineEdit_goa_dc2"), "-8.25");
    click("pushButton_dac");
    EXPECT_EQ(board().dacCodes(), sent);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(DeveloperOnSimulatedBoard, ScanSettingsComeBackInTheReadBack) {
    click("pushButton_switch"); // SCAN Mode is checked at start
    // Field lineEdit_(51 + k) gets 1000k - 7: k = 0 gives -7, k = 6 gives 5993, and k = 41
    // (lineEdit_92) gives 40993.
    for (int k = 0; k < 43; ++k)
        setText(QStringLiteral("lineEdit_%1").arg(51 + k), QString::number(1000 * k - 7));
    setText("lineEdit_93", "2000000");
    click("pushButton_scan");
    // Emptying all 43 fields makes the checks below depend on the read-back alone.
    for (int k = 0; k < 43; ++k)
        setText(QStringLiteral("lineEdit_%1").arg(51 + k), "");

    click("pushButton_readparam");
    const QStringList lines = listing();
    // The 63 rows are the twenty common and DAC rows, then one row per SCAN word.
    ASSERT_EQ(lines.size(), 63);
    EXPECT_EQ(lines[0], "fps:5");
    EXPECT_EQ(lines[20], "scan_ck_high:-7");
    // The space before the colon is part of the label as listed.
    EXPECT_EQ(lines[26], "ck6_start :5993");
    EXPECT_EQ(lines[62], "scan_total_period:2000000");
    EXPECT_EQ(text("lineEdit_51"), "-7");
    EXPECT_EQ(text("lineEdit_92"), "40993");
    // lineEdit_9 is a GOA field, so a SCAN read-back leaves it at its starting value.
    EXPECT_EQ(text("lineEdit_9"), "100"); // GOA fields untouched
    expectEveryPacketApplied();
}

TEST_F(DeveloperOnSimulatedBoard, StalledBoardReturnsControlWithinTheBound) {
    // This first successful read-back sets the listing that the failed one must leave alone.
    click("pushButton_readparam");
    const QStringList before = listing();
    board().setStalled(true);
    const auto start = std::chrono::steady_clock::now();
    click("pushButton_readparam");
    // The extra second covers the click's own work on top of the read-back timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              bounds::parameterReadBackTimeout + std::chrono::seconds(1));
    EXPECT_EQ(messages, QStringList{"No reply from the board"});
    EXPECT_EQ(listing(), before);
}

// The integration time the board's currents are converted with is the one the board holds: given by an
// ADC packet that reached it, or read back; not one merely typed, nor one whose packet was lost.
TEST_F(DeveloperOnSimulatedBoard, TheIntegrationTimeConvertingIsTheOneTheBoardHolds) {
    // Reads the INT0 time the session converts currents with, fresh at each call.
    const auto int0 = [this] { return session.conversion().int0Time; };
    EXPECT_FALSE(session.state().integrationTimeKnown()) << "nothing read from the adopted handle";
    EXPECT_EQ(int0(), Conversion{}.int0Time);
    setText("lineEdit_int0", "250");
    setText("lineEdit_int1", "400");
    setText("lineEdit_cfgreg", "180");
    click("pushButton_adc");
    // The ADC packet reached the board, so the session now converts with 250.
    EXPECT_EQ(int0(), 250);
    EXPECT_EQ(session.conversion().rangeFactor, 4) << "the small ranges' ADC configuration";

    setText("lineEdit_int0", "400");
    EXPECT_EQ(int0(), 250) << "typed, not sent";
    board().unplug();
    // With the board unplugged the ADC write fails, so the session must keep 250 and not take the
    // 400 just typed.
    click("pushButton_adc");
    EXPECT_EQ(messages, QStringList{"Cannot reach the board"});
    EXPECT_EQ(int0(), 250) << "the packet never reached the board";

    board().plugBack(); // fresh from the box: 166 µs
    // A freshly adopted handle leaves the session with no integration time until the read-back
    // below supplies the board's own.
    session.close();
    ASSERT_EQ(FT_OpenEx(sim::defaultSerial, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    session.adopt(handle, sim::defaultSerial);
    click("pushButton_readparam");
    EXPECT_EQ(text("lineEdit_int0"), "166");
    EXPECT_EQ(int0(), 166);
    // The same read-back also moves the range factor from 4 to 25, taken from the configuration
    // the board holds.
    EXPECT_EQ(session.conversion().rangeFactor, 25);
}
