// The voltage, current-range and chip-type panels of the real main window against the simulated board:
// what the board receives, in which order and with which pauses, and what the operator sees.
#include "acquisition/Quorin_VideoThread.h"
#include "app/WindowState.h"
#include "controls/SettingsModel.h"
#include "developer/Developer_Mode.h"
#include "device/TimingPackets.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"
#include "session/SettingPanels.h"
#include "tests/support/MainWindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace quorin::test {
namespace {

using namespace std::chrono_literals;

// Six bytes with byte 2 set to 0x01, so configures() counts this command as configuring: it is a
// 6-byte write whose byte 2 is not 0x00. Every configuration packet in these tests is expected to
// be followed by it.
const Bytes apply{0xFF, 0xAA, 0x01, 0x00, 0x0D, 0xEB};

// Adds helpers for the numbered main-window fields, for the radio selectors and for the simulated
// board's write log.
class ControlPanels : public MainWindowFixture {
protected:
    // Opening the board writes and logs on its own, so both logs are emptied here. A test then
    // sees only the writes and messages of the step it checks.
    void openQuietly() {
        openBoard();
        board().clearWriteLog();
        messages.clear();
    }
    void check(const char* radio) { find<QRadioButton>(radio)->setChecked(true); }
    // Fields are addressed by their number: 38 names "lineEdit_38".
    void setField(int number, const QString& text) {
        find<QLineEdit>(QStringLiteral("lineEdit_%1").arg(number))->setText(text);
    }
    QString field(int number) const { return text(QStringLiteral("lineEdit_%1").arg(number)); }
    // Drops each write's time and keeps their order, so a whole sequence can be compared with ==
    // against the expected packets.
    std::vector<Bytes> writtenBytes() const {
        std::vector<Bytes> out;
        for (const sim::HostWrite& write : board().writeLog())
            out.push_back(write.bytes);
        return out;
    }
};

// Anything but a block request: a configuration packet or an apply command.
bool configures(const Bytes& bytes) {
    // A 6-byte write whose byte 2 is 0x00 is taken as a block request; all other writes count. The
    // apply command is 6 bytes with byte 2 = 0x01, so it counts. The 8-byte mode packet counts by
    // its size alone.
    return bytes.size() != 6 || bytes[2] != 0x00;
}

// Closed: never opened. Capturing: capture started with pushButton_2. EmptyHiddenField: field 50
// emptied after opening. Unplugged: opened, then removed just before the click.
enum class Board { Closed, Capturing, EmptyHiddenField, Unplugged };

struct RefusalCase {
    const char* name;
    const char* button;
    Board state;
    const char* message;
    // The selectors afterwards: what the board holds (the fresh board's 150nA and Type A), or, of a
    // board never opened, the operator's choice (10nA, Type B).
    const char* rangeShown = "radioButton";
    const char* chipShown = "radioSCAN";
};

class PanelRefusal : public ControlPanels, public ::testing::WithParamInterface<RefusalCase> {};

// Whatever the state, a refused press must send no configuration. It must also leave the status
// line empty, field 46 at Type A's "12.00" and the range factor at the 25 the thread starts with.
TEST_P(PanelRefusal, SendsNothingAndChangesNothing) {
    const RefusalCase& c = GetParam();
    // The board opens before capture starts or the board is unplugged, so those states are reached
    // from a board that did open.
    if (c.state != Board::Closed)
        openBoard();
    if (c.state == Board::EmptyHiddenField)
        setField(50, QString());
    if (c.state == Board::Capturing)
        click("pushButton_2");
    // The operator's choice (Type B, 10nA). The case's rangeShown and chipShown say whether this
    // choice survives the refusal or the selectors return to what the board holds.
    check("radioGOA");
    check("radioButton_3");
    // Cleared after the selections and the capture start, so the log holds only what the refused
    // press sent.
    board().clearWriteLog();
    messages.clear();
    // Unplugged last, so the open and the selections above still reached a present board.
    if (c.state == Board::Unplugged)
        board().unplug();

    click(c.button);
    EXPECT_EQ(messages, QStringList{c.message});
    EXPECT_TRUE(find<QRadioButton>(c.rangeShown)->isChecked());
    EXPECT_TRUE(find<QRadioButton>(c.chipShown)->isChecked());
    // Block requests may still appear, for example from a running capture; only configuration
    // writes fail the test.
    for (const Bytes& bytes : writtenBytes())
        EXPECT_FALSE(configures(bytes)) << "a setting reached the board";
    EXPECT_EQ(text("label_save"), QString());
    EXPECT_EQ(field(46), QStringLiteral("12.00"));
    EXPECT_EQ(stationBoard()->conversion().rangeFactor, 25);
}

// The three voltage cases and every case with no board keep the operator's 10nA and Type B. The
// range and chip cases of a capturing or unreachable board show the fresh board's 150nA and Type A
// again.
INSTANTIATE_TEST_SUITE_P(
    States, PanelRefusal,
    ::testing::Values(
        RefusalCase{"VoltageNoBoard", "pushButton_11", Board::Closed, "No Device Connected", "radioButton_3",
                    "radioGOA"},
        RefusalCase{"VoltageCapturing", "pushButton_11", Board::Capturing,
                    "Access prohibited during operation", "radioButton_3", "radioGOA"},
        RefusalCase{"VoltageEmptyField", "pushButton_11", Board::EmptyHiddenField,
                    "Some GOA input fields are empty", "radioButton_3", "radioGOA"},
        RefusalCase{"RangeNoBoard", "pushButton_6", Board::Closed, "No Device Connected", "radioButton_3",
                    "radioGOA"},
        RefusalCase{"RangeCapturing", "pushButton_6", Board::Capturing, "Access prohibited during operation"},
        RefusalCase{"RangeUnreachable", "pushButton_6", Board::Unplugged, "Cannot reach the board"},
        RefusalCase{"ChipNoBoard", "pushButton_switch", Board::Closed, "No Device Connected", "radioButton_3",
                    "radioGOA"},
        RefusalCase{"ChipCapturing", "pushButton_switch", Board::Capturing,
                    "Access prohibited during operation"},
        RefusalCase{"ChipUnreachable", "pushButton_switch", Board::Unplugged, "Cannot reach the board"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlPanels, VoltageSettingWritesThePacketThenApplyAfterThePause) {
    openQuietly();
    setField(38, QStringLiteral("19.999"));
    // The validator lets "-" stand, so the packet must be built from the field texts as they are,
    // whatever they hold.
    setField(39, QStringLiteral("-")); // an unfinished entry the validator lets stand
    click("pushButton_11");

    // Collected in the order of SettingsModel::voltageKeys(), so the expected packet is built from
    // the same texts in the same order as the window's.
    std::array<QString, 16> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = field(SettingsModel::voltageKeys()[i].field);
    const std::vector<sim::HostWrite> log = board().writeLog();
    // Exactly two writes: the voltage packet, then the apply command at least 100 ms later.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes, voltagePanelPacket(texts, ChipType::TypeA));
    EXPECT_EQ(log[1].bytes, apply);
    EXPECT_GE(log[1].time - log[0].time, 100ms);
    EXPECT_EQ(text("label_save"), QStringLiteral("Voltage set success"));
    EXPECT_TRUE(messages.isEmpty());
    // The board applied them: slot 3 holds "VGL", slot 4 "Vbias1", slot 5 "Vbias2" as 0 V.
    const auto codes = board().dacCodes();
    EXPECT_EQ(codes[2], 0x2000);
    EXPECT_EQ(codes[3], 0xFFFE);
    EXPECT_EQ(codes[4], 0x8000);

    // Type B without "Switch": the next packet already takes the Type B slots.
    check("radioGOA");
    click("pushButton_11");
    EXPECT_EQ(board().dacCodes()[2], voltageToCode(-12.0)); // "Voff"
    EXPECT_EQ(board().dacCodes()[5], voltageToCode(12.0));  // "Von"
    EXPECT_EQ(board().dacCodes()[11], 0x2000);              // "VGL"
    EXPECT_EQ(board().dacCodes()[12], 0x2000);              // "GOA_DCH"
}

struct ChipCase {
    const char* radio;
    std::uint8_t mode;
    std::array<const char*, 4> voltages; // "Von", "Voff", "Vscan_L", "Vscan_H"
};

class ChipSwitch : public ControlPanels, public ::testing::WithParamInterface<ChipCase> {};

// The switch sends only the mode packet and the apply command, and it overwrites fields 46 to 49
// with the chip's four default voltage texts.
TEST_P(ChipSwitch, SelectsTheModeAndLoadsTheFourVoltageTexts) {
    const ChipCase& c = GetParam();
    openQuietly();
    // Every field is set to "1.00" first, so each expected text below can only come from the
    // switch.
    for (int number = 46; number <= 49; ++number)
        setField(number, QStringLiteral("1.00"));
    check(c.radio);
    click("pushButton_switch");

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(field(46 + i), QString(c.voltages[i]));
    const std::vector<sim::HostWrite> log = board().writeLog();
    ASSERT_EQ(log.size(), 2u) << "no voltage packet goes with the switch";
    // The mode byte appears twice at the end of the packet; byte 3 (0xA4) is the packet type that
    // kinds() reads in a later test.
    EXPECT_EQ(log[0].bytes, (Bytes{0xFF, 0xAA, 0x00, 0xA4, 0x0D, 0xEB, c.mode, c.mode}));
    EXPECT_EQ(log[1].bytes, apply);
    EXPECT_GE(log[1].time - log[0].time, 100ms);
    EXPECT_EQ(board().mode(), c.mode);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Chip select success Need reset voltage")});
}

INSTANTIATE_TEST_SUITE_P(
    Types, ChipSwitch,
    ::testing::Values(ChipCase{"radioSCAN", 0x02, {"12.00", "-12.00", "17.00", "-17.00"}},
                      ChipCase{"radioGOA", 0x01, {"15.00", "-15.00", "-15.00", "-15.00"}}),
    [](const auto& info) { return std::string(info.param.radio); });

// For each range the window sends ADC, scan and GOA packets, each followed by apply. Their timings
// come from the range's integration time and frame rate.
TEST_F(ControlPanels, CurrentRangeSendsAdcScanGoaWithDerivedTimingsAndSetsTheFactor) {
    struct Step {
        const char* radio;
        int int0;
        std::uint16_t cfgReg;
        double framesPerSecond;
        int rangeFactor;
    };
    // From the 25 the thread starts with, down to 4 and back.
    const Step steps[] = {{"radioButton_3", 400, 0x180, 5, 4},
                          {"radioButton", 166, 0x1BF, 9, 25},
                          {"radioButton_4", 4000, 0x180, 0.5, 4},
                          {"radioButton_2", 250, 0x1BF, 7, 25}};
    openQuietly();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.radio);
        // Cleared per step, so each step is compared with its own six writes only.
        board().clearWriteLog();
        check(step.radio);
        click("pushButton_6");

        // The integration time in µs is turned into ticks, for example 166 µs ×
        // ticksPerMicrosecond. The same split ticks fill both the int0 and int1 parts of the ADC
        // packet.
        const auto ticks = splitTicks(std::int64_t{step.int0} * ticksPerMicrosecond);
        ASSERT_TRUE(ticks);
        // A single derived list holds the 16 GOA values first, then scanValueCount scan values;
        // the two loops below split it in that order.
        const auto timings = deriveTimings(step.framesPerSecond);
        ASSERT_TRUE(timings);
        std::array<std::int32_t, 16> goa{};
        std::array<std::int32_t, scanValueCount> scan{};
        for (std::size_t i = 0; i < goa.size(); ++i)
            goa[i] = (*timings)[i].value;
        for (std::size_t i = 0; i < scan.size(); ++i)
            scan[i] = (*timings)[goa.size() + i].value;
        const std::vector<Bytes> expected{
            adcPacket(*ticks, *ticks, {std::uint8_t(step.cfgReg >> 8), std::uint8_t(step.cfgReg)}),
            apply,
            scanPacket(scan),
            apply,
            goaPacket(goa),
            apply};
        EXPECT_EQ(writtenBytes(), expected);
        // The board, the developer window and the station's conversion must all end up agreeing on
        // the step's integration time.
        EXPECT_EQ(board().int0Ticks(), std::uint32_t(step.int0 * ticksPerMicrosecond));
        EXPECT_EQ(developerWindow->integrationTime(), step.int0);
        EXPECT_EQ(stationBoard()->conversion(), (Conversion{step.rangeFactor, step.int0}));
        EXPECT_EQ(text("label_save"), QStringLiteral("Current set success"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
}

struct UnreachableCase {
    const char* name;
    const char* button;
    bool developer; // a button of the developer window
};

void PrintTo(const UnreachableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreachableBoard : public ControlPanels, public ::testing::WithParamInterface<UnreachableCase> {};

// A write that does not reach the board is said to have failed, and no success text follows it.
TEST_P(UnreachableBoard, WriteTellsTheOperatorAndShowsNoSuccess) {
    openBoard();
    // Fills the fields every developer packet needs, so no developer button is refused for an
    // empty field before it tries to write.
    developerWindow->rangePreset(1); // fills the fields every developer packet needs
    for (QLineEdit* dac : developerWindow->findChildren<QLineEdit*>(
             QRegularExpression("^lineEdit_(goa|vgl|tft|mux|pixel|vclk|vscan|bk)")))
        dac->setText(QStringLiteral("1.00"));
    // Kept so the check after the press can tell whether a failed chip switch still loaded its
    // default voltages.
    const QString voltage = field(46);
    board().unplug();
    messages.clear();

    const UnreachableCase& c = GetParam();
    // Developer buttons live in the developer window and are clicked there; the main window's
    // buttons go through click().
    if (c.developer)
        developerWindow->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    else
        click(c.button);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot reach the board")});
    EXPECT_EQ(text("label_save"), QString());
    EXPECT_EQ(field(46), voltage) << "the chip's voltages replaced the operator's";
    EXPECT_EQ(stationBoard()->conversion().rangeFactor, 25);
}

INSTANTIATE_TEST_SUITE_P(Buttons, UnreachableBoard,
                         ::testing::Values(UnreachableCase{"Voltage", "pushButton_11", false},
                                           UnreachableCase{"CurrentRange", "pushButton_6", false},
                                           UnreachableCase{"ChipType", "pushButton_switch", false},
                                           UnreachableCase{"DeveloperAdc", "pushButton_adc", true},
                                           UnreachableCase{"DeveloperDac", "pushButton_dac", true},
                                           UnreachableCase{"DeveloperGoa", "pushButton_goa", true},
                                           UnreachableCase{"DeveloperScan", "pushButton_scan", true},
                                           UnreachableCase{"DeveloperMode", "pushButton_switch", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The developer window writes through the board open now: after Close and Open, the new handle.
// What reached the board is remembered once each, last applied last, and the board reads it back.
TEST_F(ControlPanels, WhatTheBoardTookIsRememberedInTheOrderApplied) {
    openQuietly();
    click("pushButton_11");
    check("radioButton_3");
    click("pushButton_6");
    check("radioGOA");
    click("pushButton_switch");
    click("pushButton_11"); // the voltages again, now in the Type B slots

    const BoardState& state = stationBoard()->state();
    // Byte 3 of each remembered packet is its type (0xA4 in the mode packet of the chip test).
    const auto kinds = [&state] {
        std::vector<std::uint8_t> types;
        for (const Bytes& packet : state.given().packets())
            types.push_back(packet[3]);
        return types;
    };
    using namespace packetType;
    // The first voltage packet sent is not listed at the front. Each type is remembered once, and
    // a repeated type moves to the end: adc, scan and goa come from the range, then modeSelect,
    // then the second voltage.
    EXPECT_EQ(kinds(), (std::vector<std::uint8_t>{adc, scan, goa, modeSelect, voltage}));
    EXPECT_EQ(state.mode(), BoardMode::Goa);
    // 5 frames/s is the 10nA step's rate in the range test.
    EXPECT_DOUBLE_EQ(*state.framesPerSecond(), 5.0);
    EXPECT_EQ(state.currentRangeName(), "10nA");
    EXPECT_EQ(state.chipTypeName(), "Type B");
    FT_STATUS status = FT_OK;
    // The block read back from the board must match what was remembered, with no differences.
    const ReadBack readBack = readParameterBlock(deviceHandle(), status);
    ASSERT_EQ(readBack.outcome, ReadBackOutcome::Complete);
    EXPECT_TRUE(state.given().differencesFrom(readBack.block).empty());

    // After the unplug, the voltage write fails, so the remembered list keeps its 5 packets with
    // voltage still last.
    board().unplug(); // a write that fails is not remembered
    click("pushButton_11");
    EXPECT_EQ(kinds().back(), voltage);
    EXPECT_EQ(state.given().packets().size(), 5u);
}

// A board on an ADC setting of the developer window's holds none of the four ranges: after a refused
// range change, none is selected, and "Setting" then asks for one.
TEST_F(ControlPanels, ABoardOnNoRangeShowsNoRangeAfterARefusal) {
    openQuietly();
    // An int0 of 300 µs with cfgReg 1bf matches none of the four range steps, so the board's state
    // names no current range.
    developerWindow->findChild<QLineEdit*>(QStringLiteral("lineEdit_int0"))->setText(QStringLiteral("300"));
    developerWindow->findChild<QLineEdit*>(QStringLiteral("lineEdit_int1"))->setText(QStringLiteral("300"));
    developerWindow->findChild<QLineEdit*>(QStringLiteral("lineEdit_cfgreg"))->setText(QStringLiteral("1bf"));
    developerWindow->findChild<QPushButton*>(QStringLiteral("pushButton_adc"))->click();
    ASSERT_FALSE(stationBoard()->state().currentRange());
    // Capture starts, so the range change below is refused with the range still unknown.
    click("pushButton_2");
    check("radioButton_2");
    click("pushButton_6");
    EXPECT_EQ(messages, QStringList{"Access prohibited during operation"});
    for (const char* range : {"radioButton", "radioButton_2", "radioButton_3", "radioButton_4"})
        EXPECT_FALSE(find<QRadioButton>(range)->isChecked()) << range;

    // Stop can be pressed only once the button is enabled again; clicking sooner would not stop
    // the capture.
    ASSERT_TRUE(waitFor([this] { return find<QWidget>("pushButton_2")->isEnabled(); }, 10s));
    click("pushButton_2"); // Stop
    messages.clear();
    click("pushButton_6");
    // With no range held by the board and none selected, "Setting" asks for a choice instead of
    // sending anything.
    EXPECT_EQ(messages, QStringList{"Please choose a current range"});
    check("radioButton_2");
    click("pushButton_6");
    EXPECT_EQ(text("label_save"), "Current set success");
    EXPECT_EQ(stationBoard()->state().currentRangeName(), "100nA");
}

// Each voltage field's tooltip names the channel it feeds with the chip type selected; the developer
// window's fields name theirs whatever their labels say.
TEST_F(ControlPanels, VoltageFieldsNameTheirChannels) {
    const auto tip = [this](const char* field) { return find<QLineEdit>(field)->toolTip(); };
    EXPECT_EQ(tip("lineEdit_38"), "Channel TFT_Vbias, slot 4");
    EXPECT_EQ(tip("lineEdit_46"), "Channel Pixel_DC3, slot 12"); // Von
    EXPECT_EQ(tip("lineEdit_47"), "Channel Vclk_H, slot 13");    // Voff
    // Only the chip-type selection changes here, without a switch. The tooltips follow that
    // selection, while lineEdit_38 keeps the same channel.
    check("radioGOA");
    EXPECT_EQ(tip("lineEdit_38"), "Channel TFT_Vbias, slot 4");
    EXPECT_EQ(tip("lineEdit_46"), "Channel GOA_DCH, slot 6");
    EXPECT_EQ(tip("lineEdit_47"), "Channel VGL, slot 3");
    EXPECT_EQ(tip("lineEdit_37"), "Channel Pixel_DC3, slot 12"); // the hidden "VGL" field
    EXPECT_EQ(developerWindow->findChild<QLineEdit*>(QStringLiteral("lineEdit_pixelDc3"))->toolTip(),
              "Channel Pixel_DC3, slot 12"); // labelled "Vclk_H"
}

TEST_F(ControlPanels, DeveloperWindowFollowsCloseAndOpen) {
    openBoard();
    const FT_HANDLE first = deviceHandle();
    // Close: the developer window drops its handle. Without this it could write through a handle
    // that is no longer open.
    click("pushButton_5");
    EXPECT_EQ(developerWindow->deviceHandle(), nullptr);
    openQuietly();
    // A new Open must give a new handle, which the developer window must adopt for its writes to
    // reach the board.
    ASSERT_NE(deviceHandle(), first);
    EXPECT_EQ(developerWindow->deviceHandle(), deviceHandle());

    developerWindow->findChild<QRadioButton*>(QStringLiteral("radioGOA"))->setChecked(true);
    developerWindow->findChild<QPushButton*>(QStringLiteral("pushButton_switch"))->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Mode 1 is the value the Type B chip case sends.
    EXPECT_EQ(board().mode(), 1) << "the mode select did not reach the open board";
}

} // namespace
} // namespace quorin::test
