/*
 * Drives the developer window on the scripted board through its buttons. For each button it checks
 * the exact bytes written, the apply command that follows each packet after the pause, and the
 * message shown when input is refused. The form checks pin the object names, labels and defaults
 * that the handlers and the read-back look fields up by. Refusal cases check that nothing reaches
 * the board, and with the shared variable at 1 the six board-writing buttons and rangePreset are
 * all refused. Worked byte examples fix the ADC tick scale, the DAC code scale and the word layout
 * of the GOA and SCAN packets.
 */
#include "device/TimingPackets.h"
#include "tests/developer/DeveloperWindowFixture.h"

#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidgetAction>

using namespace quorin;

namespace {

// Returns the text of the QLabel that the parent's QFormLayout pairs with the field. It returns an
// empty string when that layout is not a form layout or the label is not a QLabel.
QString labelFor(const QLineEdit* edit) {
    auto* form = qobject_cast<QFormLayout*>(edit->parentWidget()->layout());
    auto* label = form ? qobject_cast<QLabel*>(form->labelForField(const_cast<QLineEdit*>(edit))) : nullptr;
    return label ? label->text() : QString();
}

} // namespace

TEST_F(DeveloperWindowTest, FormShape) {
    EXPECT_EQ(window.objectName(), "Developer_Mode");
    EXPECT_EQ(window.windowTitle(), "Developer_Mode");
    EXPECT_EQ(window.size(), QSize(948, 599));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.findChild<QRadioButton*>("radioSCAN")->isChecked());
    EXPECT_FALSE(window.findChild<QRadioButton*>("radioGOA")->isChecked());
    EXPECT_EQ(window.findChild<QTabWidget*>("tabWidget")->currentIndex(), 0);
    EXPECT_TRUE(window.findChild<QTextEdit*>("textEdit")->isReadOnly());
    EXPECT_EQ(window.findChild<QPushButton*>("pushButton_Frame")->text(), "FREQ  Config");

    // The SCAN handler and the read-back find the 43 fields by name on the SCAN page.
    auto* scanPage = window.findChild<QWidget*>("tab_2");
    // The handlers look these fields up by name, so each of lineEdit_51 to lineEdit_93 must exist
    // on tab_2 and start empty.
    for (int n = 51; n <= 93; ++n) {
        auto* edit = scanPage->findChild<QLineEdit*>(QStringLiteral("lineEdit_%1").arg(n));
        ASSERT_TRUE(edit) << n;
        EXPECT_TRUE(edit->text().isEmpty());
    }
    EXPECT_EQ(labelFor(field("lineEdit_61")), "scan1_start");
    // lineEdit_10 starts at 9842200, the value that the FREQ button replaces.
    EXPECT_EQ(text("lineEdit_10"), "9842200");
    EXPECT_EQ(labelFor(field("lineEdit_96")), "SAB_high");

    // Slots 12 to 15 are labelled apart from their fields' channels.
    const std::pair<const char*, const char*> dacLabels[] = {{"lineEdit_pixelDc3", "Vclk_H"},
                                                             {"lineEdit_vclkH", "Vclk_L"},
                                                             {"lineEdit_vscanL", "Vscan_H"},
                                                             {"lineEdit_vscanH", "Vscan_L"},
                                                             {"lineEdit_bk1", "BK1"}};
    for (const auto& [name, label] : dacLabels)
        EXPECT_EQ(labelFor(field(name)), label) << name;

    QStringList menus;
    for (QAction* a : window.findChild<QMenuBar*>()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"    Setting    ", "    Help    "}));
}

// Clicking every push button in the menu bar must neither write to the board nor raise a message.
TEST_F(DeveloperWindowTest, MenuEntriesAreInert) {
    for (QPushButton* b : window.findChild<QMenuBar*>()->findChildren<QPushButton*>())
        b->click();
    // Collects the texts of the push buttons carried by the menus' widget actions, in menu order.
    const QStringList entries = [this] {
        QStringList t;
        for (QMenu* m : window.findChild<QMenuBar*>()->findChildren<QMenu*>())
            for (QAction* a : m->actions())
                if (auto* w = qobject_cast<QPushButton*>(qobject_cast<QWidgetAction*>(a)->defaultWidget()))
                    t << w->text();
        return t;
    }();
    EXPECT_EQ(entries, (QStringList{"Client  Mode", "About", "Language", "Contact Us"}));
    EXPECT_TRUE(board->writes.empty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DeveloperWindowTest, IntegrationTimeAccessor) {
    // Only a whole number is read; empty text, letters and a fraction all give 0.
    const std::pair<const char*, int> cases[] = {{"", 0}, {"abc", 0}, {"12.5", 0}, {"250", 250}};
    for (const auto& [typed, value] : cases) {
        setText("lineEdit_int0", typed);
        EXPECT_EQ(window.integrationTime(), value) << typed;
    }
}

TEST_F(DeveloperWindowTest, ModeSwitchSendsTheCheckedMode) {
    // SCAN is checked at start, so this first click sends mode byte 02. Once GOA is checked, the
    // second click sends 01.
    click("pushButton_switch");
    window.findChild<QRadioButton*>("radioGOA")->setChecked(true);
    EXPECT_FALSE(window.findChild<QRadioButton*>("radioSCAN")->isChecked());
    click("pushButton_switch");
    // The four writes are two mode packets, each followed by its apply command.
    ASSERT_EQ(board->writes.size(), 4u);
    expectConfiguration(0, {0xFF, 0xAA, 0x00, 0xA4, 0x0D, 0xEB, 0x02, 0x02});
    expectConfiguration(2, {0xFF, 0xAA, 0x00, 0xA4, 0x0D, 0xEB, 0x01, 0x01});
    EXPECT_EQ(window.lastStatus(), FT_OK);
}

TEST_F(DeveloperWindowTest, WithoutABoardWritesFailVisibly) {
    // Writes are cleared after the close, so any write at all would come from this click.
    session.close();
    board->writes.clear();
    click("pushButton_switch");
    EXPECT_TRUE(board->writes.empty());
    EXPECT_EQ(messages, QStringList{"Cannot reach the board"});
    EXPECT_EQ(window.deviceHandle(), nullptr);
}

TEST_F(DeveloperWindowTest, EveryBoardWriteIsRefusedDuringCapture) {
    window.rangePreset(1); // fills every field the packets need
    // Valid voltages in the DAC fields ensure that each refusal below comes from the capture, not
    // from empty input.
    for (const char* dac : {"lineEdit_goa_dc2", "lineEdit_goaDc1", "lineEdit_vgl", "lineEdit_tftVbias",
                            "lineEdit_tftVcom", "lineEdit_goaDch", "lineEdit_goaDc3", "lineEdit_muxH",
                            "lineEdit_muxL", "lineEdit_pixelDc1", "lineEdit_pixelDc2", "lineEdit_pixelDc3",
                            "lineEdit_vclkH", "lineEdit_vscanL", "lineEdit_vscanH", "lineEdit_bk1"})
        setText(dac, "1.00");
    window.findChild<QTextEdit*>("textEdit")->setPlainText("earlier listing");
    board->writes.clear();
    // A value of 1 marks a capture in progress.
    RunningDataManager::instance()->setSharedVariable(1);

    for (const char* button : {"pushButton_adc", "pushButton_dac", "pushButton_goa", "pushButton_scan",
                               "pushButton_readparam", "pushButton_switch"}) {
        messages.clear();
        click(button);
        EXPECT_EQ(messages, QStringList{"Access prohibited during operation"}) << button;
    }
    // rangePreset is refused as well: nothing is written, and the listing keeps its earlier text.
    window.rangePreset(2);
    EXPECT_TRUE(board->writes.empty());
    EXPECT_EQ(listing(), "earlier listing");
}

TEST_F(DeveloperWindowTest, RangePresetSendsAdcScanGoaInOrder) {
    testing::internal::CaptureStdout();
    window.rangePreset(1);
    const std::string out = testing::internal::GetCapturedStdout();

    // Preset 1 fills INT0, CFG_REG and the 9 fps rate, and the fields derived from 9 fps, before
    // it sends anything.
    EXPECT_EQ(text("lineEdit_int0"), "166");
    EXPECT_EQ(text("lineEdit_cfgreg"), "1bf");
    EXPECT_EQ(text("lineEdit_frame"), "9");
    EXPECT_EQ(text("lineEdit_10"), "1041600");
    EXPECT_EQ(text("lineEdit_93"), "1111111");
    ASSERT_EQ(board->writes.size(), 6u);
    // INT0 and INT1 of 166 are each sent as 6640 ticks, 00 19 F0, and CFG_REG follows as 01 BF.
    expectConfiguration(
        0, {0xFF, 0xAA, 0x00, 0xA0, 0x0D, 0xEB, 0x00, 0x19, 0xF0, 0x00, 0x19, 0xF0, 0x01, 0xBF, 0xD2});
    // The 179 bytes are the six-byte head, 43 four-byte SCAN words and one trailing byte.
    EXPECT_EQ(board->writes[2].size(), 179u);
    EXPECT_EQ(board->writes[2][3], packetType::scan);
    // The 135 bytes are the head, 32 four-byte GOA words and one trailing byte.
    EXPECT_EQ(board->writes[4].size(), 135u);
    EXPECT_EQ(board->writes[4][3], packetType::goa);
    EXPECT_TRUE(messages.isEmpty());

    // rfind starting at position 0 matches only at the very start, so the trace must begin with
    // this text.
    EXPECT_EQ(out.rfind("1\nmCFG_REG 的值为: 0x01, 0xbf\n", 0), 0u) << out;
    EXPECT_NE(out.find("Hex representation: FF AA 00 A3 0D EB "), std::string::npos);
}

TEST_F(DeveloperWindowTest, AdcRefusalsSendNothing) {
    struct Case {
        const char *int0, *int1, *cfgReg, *message;
    };
    // 419431 is refused because 419431 × 40 = 16,777,240 is more than the three-byte field's
    // 0xFFFFFF. 419430 (0xFFFFF0 ticks) is accepted in the next test. The 20-digit value does not
    // fit 64 bits and is refused rather than wrapped.
    const Case cases[] = {
        {"", "166", "1bf", "Some ADC input fields are empty"},
        {"166", "166", "", "Some ADC input fields are empty"},
        {"419431", "166", "1bf", "Integration time out of range"},
        {"166", "-1", "1bf", "Integration time out of range"},
        // 40 times this wraps a 64-bit count round to 24 ticks.
        {"461168601842738791", "166", "1bf", "Integration time out of range"},
        {"166", "99999999999999999999", "1bf", "Integration time out of range"},
        {"166", "166", "1bf00", "CFG_REG takes one to four hexadecimal digits"},
        {"166", "166", "1bg", "CFG_REG takes one to four hexadecimal digits"},
    };
    for (const Case& c : cases) {
        messages.clear();
        setText("lineEdit_int0", c.int0);
        setText("lineEdit_int1", c.int1);
        setText("lineEdit_cfgreg", c.cfgReg);
        click("pushButton_adc");
        EXPECT_EQ(messages, QStringList{c.message}) << c.int0 << " " << c.int1 << " " << c.cfgReg;
    }
    // No refused case reached the board.
    EXPECT_TRUE(board->writes.empty());
}

TEST_F(DeveloperWindowTest, AdcFractionalTimeIsSentAsZeroTicks) {
    // A fractional INT0 is not refused but is sent as 0 ticks. INT1 at the top of the range
    // becomes FF FF F0, and "BF" goes out as 00 BF.
    setText("lineEdit_int0", "166.5");
    setText("lineEdit_int1", "419430");
    setText("lineEdit_cfgreg", "BF");
    click("pushButton_adc");
    expectConfiguration(0, adcPacket({0, 0, 0}, {0xFF, 0xFF, 0xF0}, {0x00, 0xBF}));
}

TEST_F(DeveloperWindowTest, FrameRateRefusalsLeaveTheFields) {
    const std::pair<const char*, const char*> cases[] = {{"", "FREQ input fields are empty"},
                                                         {"abc", "Invalid Input"},
                                                         {"0", "Invalid Input"},
                                                         {"nan", "Invalid Input"},
                                                         {"0.001", "Frame rate out of range"}};
    for (const auto& [rate, message] : cases) {
        messages.clear();
        setText("lineEdit_frame", rate);
        click("pushButton_Frame");
        EXPECT_EQ(messages, QStringList{message}) << rate;
    }
    // Refused rates leave the derived fields as they were.
    EXPECT_EQ(text("lineEdit_10"), "9842200");
    EXPECT_TRUE(text("lineEdit_51").isEmpty());

    // At 0.5 fps, lineEdit_10 becomes 1302 × 14400, total_period (lineEdit_21) becomes 20000000,
    // and lineEdit_92 becomes 1257 × 14400 - 30.
    setText("lineEdit_frame", "0.5");
    click("pushButton_Frame");
    EXPECT_EQ(text("lineEdit_10"), "18748800");
    EXPECT_EQ(text("lineEdit_21"), "20000000");
    EXPECT_EQ(text("lineEdit_92"), QString::number(1257 * 14400 - 30));
    EXPECT_TRUE(board->writes.empty()); // deriving sends nothing
}

TEST_F(DeveloperWindowTest, DacSendsTheFixedSlotOrder) {
    const char* const names[16] = {
        "lineEdit_goa_dc2", "lineEdit_goaDc1",   "lineEdit_vgl",      "lineEdit_tftVbias",
        "lineEdit_tftVcom", "lineEdit_goaDch",   "lineEdit_goaDc3",   "lineEdit_muxH",
        "lineEdit_muxL",    "lineEdit_pixelDc1", "lineEdit_pixelDc2", "lineEdit_pixelDc3",
        "lineEdit_vclkH",   "lineEdit_vscanL",   "lineEdit_vscanH",   "lineEdit_bk1"};
    // The codes centre 0 V on 0x8000, with 20 V spanning 0x8000 codes: -15 V is 0x2000, 0.5 V is
    // 0x8333, 12 V is 0xCCCD and -17 V is 0x1333.
    const char* const defaults[16] = {"0.00",   "0.00",   "-15.00", "0.5",  "-10.00", "-15.00",
                                      "0.00",   "-15.00", "-15.00", "3.00", "-2.00",  "12.00",
                                      "-12.00", "17.00",  "-17.00", "0.00"};
    for (int i = 0; i < 16; ++i)
        setText(names[i], defaults[i]);
    // One empty field is enough to refuse the whole packet.
    setText("lineEdit_bk1", "");
    click("pushButton_dac");
    EXPECT_EQ(messages, QStringList{"Some GOA input fields are empty"});
    EXPECT_TRUE(board->writes.empty());

    setText("lineEdit_bk1", "0.00");
    click("pushButton_dac");
    // The sixteen two-byte codes follow the six-byte head in slot order, then one trailing byte.
    const Bytes workedExample{0xFF, 0xAA, 0x00, 0xA1, 0x0D, 0xEB, 0x80, 0x00, 0x80, 0x00, 0x20, 0x00, 0x83,
                              0x33, 0x40, 0x00, 0x20, 0x00, 0x80, 0x00, 0x20, 0x00, 0x20, 0x00, 0x93, 0x33,
                              0x73, 0x33, 0xCC, 0xCD, 0x33, 0x33, 0xEC, 0xCD, 0x13, 0x33, 0x80, 0x00, 0xE0};
    expectConfiguration(0, workedExample);

    // The field labelled "Vclk_H" feeds slot 12; 25 V saturates; letters, "nan" and "inf" count as 0 V,
    // by the main window's rule.
    setText("lineEdit_pixelDc3", "25");
    setText("lineEdit_goa_dc2", "volts");
    setText("lineEdit_goaDc1", "nan");
    setText("lineEdit_vgl", "inf");
    setText("lineEdit_tftVbias", "-inf");
    click("pushButton_dac");
    const Bytes& packet = board->writes[2];
    // Bytes 28 to 31 hold lineEdit_pixelDc3's clamped FF FF and then lineEdit_vclkH's unchanged
    // -12 V, 33 33.
    EXPECT_EQ(Bytes(packet.begin() + 28, packet.begin() + 32), (Bytes{0xFF, 0xFF, 0x33, 0x33}));
    // The first four slots all read 0 V, 0x8000 each.
    EXPECT_EQ(Bytes(packet.begin() + 6, packet.begin() + 14),
              (Bytes{0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}));
}

TEST_F(DeveloperWindowTest, GoaPacketFromTheFields) {
    testing::internal::CaptureStdout();
    click("pushButton_goa");
    const std::string trace = testing::internal::GetCapturedStdout();
    ASSERT_EQ(board->writes.size(), 2u);
    EXPECT_EQ(board->writes[0].back(), 0x24);
    // The trace prints four bytes a line, so the 135-byte packet fills 34 lines.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 34);
    EXPECT_NE(trace.find("] [0] FF AA 00 A2 \n[1] 0D EB 00 00 \n"), std::string::npos) << trace;

    // Words are signed 32-bit big-endian: -1 sends FF FF FF FF, -2147483648 sends 80 00 00 00, and
    // "1e3" is not a whole number and sends 0.
    setText("lineEdit_9", "-1");
    setText("lineEdit_10", "-2147483648");
    setText("lineEdit_11", "1e3");
    click("pushButton_goa");
    const Bytes& packet = board->writes[2];
    EXPECT_EQ(Bytes(packet.begin() + 6, packet.begin() + 18),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

    // A whole number beyond the 32-bit word is refused, not sent as 0 or wrapped.
    board->writes.clear();
    for (const char* tooLarge : {"2147483648", "-2147483649", "99999999999999999999"}) {
        messages.clear();
        setText("lineEdit_10", tooLarge);
        click("pushButton_goa");
        EXPECT_EQ(messages, QStringList{"GOA timing out of range"}) << tooLarge;
    }
    EXPECT_TRUE(board->writes.empty());

    messages.clear();
    // One empty timing field refuses the packet.
    setText("lineEdit_96", "");
    click("pushButton_goa");
    EXPECT_EQ(messages, QStringList{"Some Timing input fields are empty"});
    EXPECT_TRUE(board->writes.empty());
}

TEST_F(DeveloperWindowTest, ScanPacketFromTheFields) {
    // The SCAN fields start empty, so the first click is refused.
    click("pushButton_scan");
    EXPECT_EQ(messages, QStringList{"Some SCAN input fields are empty"});
    EXPECT_TRUE(board->writes.empty());

    fillScanFields(0);
    // Every word is 0 except scan_total_period. Its 10,000,000 is 0x00989680, at bytes 174 to 177
    // (6 + 42 × 4 = 174).
    setText("lineEdit_93", "10000000");
    testing::internal::CaptureStdout();
    click("pushButton_scan");
    const std::string trace = testing::internal::GetCapturedStdout();
    Bytes expected(179, 0x00);
    const Bytes head{0xFF, 0xAA, 0x00, 0xA3, 0x0D, 0xEB};
    std::copy(head.begin(), head.end(), expected.begin());
    expected[175] = 0x98;
    expected[176] = 0x96;
    expected[177] = 0x80;
    expected[178] = 0xAE;
    expectConfiguration(0, expected);
    EXPECT_EQ(trace.rfind("UCHAR value: 174\nHex representation: FF AA 00 A3 0D EB 00 ", 0), 0u) << trace;

    board->writes.clear();
    // 4294967296 is 2^32, one past the 32-bit range. `messages` was not cleared, so the earlier
    // refusal stays first.
    setText("lineEdit_70", "4294967296");
    click("pushButton_scan");
    EXPECT_EQ(messages, (QStringList{"Some SCAN input fields are empty", "SCAN timing out of range"}));
    EXPECT_TRUE(board->writes.empty());
}
