// The preset file: what it keeps, what it refuses (naming the key and the problem), and the packets it
// gives the board, in the panels' order.
#include "session/Preset.h"
#include "device/AppliedConfiguration.h"
#include "device/TimingPackets.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorin {
namespace {

// Every part of a preset is filled, the developer setting included, and each DAC slot holds a
// different voltage: slot 0 is at -15 V, and each slot after it is 1.25 V higher, up to 3.75 V in
// slot 15. A round trip that lost, swapped or dropped anything would therefore compare unequal.
BoardPreset fullPreset() {
    BoardPreset preset;
    for (std::size_t slot = 0; slot < preset.dacVolts.size(); ++slot)
        preset.dacVolts[slot] = -15.0 + 1.25 * static_cast<double>(slot);
    preset.chip = ChipType::TypeB;
    preset.range = 3;
    preset.developer.adc = AdcSetting{300, 250, QStringLiteral("1bf")};
    preset.developer.frameRate = 12.5;
    preset.developer.mode = BoardMode::Scan;
    return preset;
}

// Rebuilds the full preset's file with one change made by `edit`, so any refusal in the cases
// below comes from that change alone. The result goes back out as JSON text for parsePreset.
QByteArray edited(const std::function<void(QJsonObject&)>& edit) {
    QJsonObject root = QJsonDocument::fromJson(presetJson(fullPreset())).object();
    edit(root);
    return QJsonDocument(root).toJson();
}

// The preset's text with `extra` written before `member`.
QByteArray twice(const char* member, const char* extra) {
    // A QJsonObject cannot hold a key twice, so the duplicate is written into the text itself.
    QByteArray json = presetJson(fullPreset());
    // If `member` does not appear exactly as presetJson writes it, spacing and value included, the
    // replace below would change nothing and the case would test an unaltered, valid file; this
    // check makes that visible.
    EXPECT_TRUE(json.contains(member)) << json.toStdString();
    // Every occurrence of `member` gets `extra` and a newline in front of it.
    return json.replace(member, QByteArray(extra) + '\n' + member);
}

// toObject hands back a copy, so the nested object is changed and then written back whole.
// setDeveloper below does the same, and on a file without a developer object it starts from an
// empty one.
void setDac(QJsonObject& root, const char* channel, const QJsonValue& value) {
    QJsonObject dac = root["dac"].toObject();
    dac[channel] = value;
    root["dac"] = dac;
}

void setDeveloper(QJsonObject& root, const char* key, const QJsonValue& value) {
    QJsonObject developer = root["developer"].toObject();
    developer[key] = value;
    root["developer"] = developer;
}

TEST(Preset, KeepsEverythingItHolds) {
    // The file presetJson writes must parse back to an equal preset; on failure the parser's
    // message is printed.
    const auto parsed = parsePreset(presetJson(fullPreset()));
    ASSERT_TRUE(std::holds_alternative<BoardPreset>(parsed))
        << std::get<PresetError>(parsed).message.toStdString();
    EXPECT_EQ(std::get<BoardPreset>(parsed), fullPreset());

    // With the developer setting at its defaults, the file leaves the developer key out entirely,
    // and reading such a file gives those defaults back.
    BoardPreset plain = fullPreset();
    plain.developer = {};
    const QByteArray json = presetJson(plain);
    EXPECT_FALSE(json.contains("developer")) << json.toStdString();
    EXPECT_EQ(std::get<BoardPreset>(parsePreset(json)), plain);
}

TEST(Preset, RefusesAMalformedFileNamingTheKeyAndTheProblem) {
    struct Case {
        const char* what;
        QByteArray json;
        const char* message;
    };
    // Each edited case starts from a valid file, so the expected message names the one key the
    // edit broke. Messages are matched as a prefix, which leaves room for any detail the parser
    // adds after it.
    const Case cases[] = {
        {"not JSON", "{\"chipType\": ", "preset: not JSON"},
        {"an array", "[1, 2]", "preset: not a JSON object"},
        {"no chip", edited([](QJsonObject& r) { r.remove("chipType"); }), "chipType: missing"},
        {"unknown chip", edited([](QJsonObject& r) { r["chipType"] = "Type C"; }),
         "chipType: expected \"Type A\" or \"Type B\""},
        {"unknown range", edited([](QJsonObject& r) { r["currentRange"] = "150 nA"; }),
         "currentRange: expected \"150nA\", \"100nA\", \"10nA\" or \"1nA\""},
        {"a channel missing", edited([](QJsonObject& r) {
             QJsonObject dac = r["dac"].toObject();
             dac.remove("VGL");
             r["dac"] = dac;
         }),
         "dac.VGL: missing"},
        {"a voltage as text", edited([](QJsonObject& r) { setDac(r, "TFT_Vbias", "0.5"); }),
         "dac.TFT_Vbias: not a number"},
        {"beyond the DAC", edited([](QJsonObject& r) { setDac(r, "BK1", 25.0); }),
         "dac.BK1: outside -20 to 20 V"},
        {"a misspelt channel", edited([](QJsonObject& r) { setDac(r, "TFT_VBias", 0.0); }),
         "dac.TFT_VBias: unknown channel"},
        {"a channel by both its names", edited([](QJsonObject& r) { setDac(r, "Vbias1", 0.0); }),
         "dac.Vbias1: the same channel as dac.TFT_Vbias"},
        {"a misspelt key", edited([](QJsonObject& r) { r["developper"] = QJsonObject(); }),
         "developper: unknown key"},
        {"half an ADC", edited([](QJsonObject& r) {
             // Only int0 is given, so the first missing member reported is int1.
             setDeveloper(r, "adc", QJsonObject{{"int0", 100}});
         }),
         "developer.adc.int1: missing"},
        {"a fraction of a µs", edited([](QJsonObject& r) {
             setDeveloper(r, "adc", QJsonObject{{"int0", 100.5}, {"int1", 100}, {"CFG_REG", "1bf"}});
         }),
         "developer.adc.int0: not a whole number of microseconds from 1 to 419430"},
        // No current can be computed from an integration time of 0.
        {"an integration time of 0", edited([](QJsonObject& r) {
             setDeveloper(r, "adc", QJsonObject{{"int0", 0}, {"int1", 100}, {"CFG_REG", "1bf"}});
         }),
         "developer.adc.int0: not a whole number of microseconds from 1 to 419430"},
        {"beyond 24 bits of ticks", edited([](QJsonObject& r) {
             // At 40 ticks per microsecond, 419430 µs gives 16777200 ticks, still within 24 bits
             // (at most 16777215), while 419431 µs gives 16777240 and goes over.
             setDeveloper(r, "adc", QJsonObject{{"int0", 100}, {"int1", 419431}, {"CFG_REG", "1bf"}});
         }),
         "developer.adc.int1: not a whole number of microseconds from 1 to 419430"},
        {"CFG_REG too long", edited([](QJsonObject& r) {
             // Five digits, one more than the register text allows.
             setDeveloper(r, "adc", QJsonObject{{"int0", 100}, {"int1", 100}, {"CFG_REG", "12345"}});
         }),
         "developer.adc.CFG_REG: not one to four hexadecimal digits"},
        {"a frame rate of 0", edited([](QJsonObject& r) { setDeveloper(r, "frameRate", 0); }),
         "developer.frameRate: not a frame rate the timing can be derived from"},
        {"a frame rate the timing leaves", edited([](QJsonObject& r) { setDeveloper(r, "frameRate", 1e-5); }),
         "developer.frameRate: not a frame rate the timing can be derived from"},
        // The JSON reader would keep the last of a key given twice; the file is refused instead.
        {"a key given twice", twice(R"("chipType": "Type B",)", R"("chipType": "Type A",)"),
         "chipType: given twice"},
        {"a channel given twice", twice(R"("BK1": 3.75,)", R"("BK1": 0,)"), "dac.BK1: given twice"},
        {"a key given twice, escaped", twice(R"("mode": "SCAN")", R"("\u006dode": "GOA",)"),
         "developer.mode: given twice"},
        {"a mode in lower case", edited([](QJsonObject& r) { setDeveloper(r, "mode", "goa"); }),
         "developer.mode: expected \"GOA\" or \"SCAN\""},
    };
    // The ASSERT stops at the first case that parses, naming it by its `what`.
    for (const Case& c : cases) {
        const auto parsed = parsePreset(c.json);
        ASSERT_TRUE(std::holds_alternative<PresetError>(parsed)) << c.what;
        EXPECT_TRUE(std::get<PresetError>(parsed).message.startsWith(QString::fromUtf8(c.message)))
            << c.what << ": " << std::get<PresetError>(parsed).message.toStdString();
    }
}

// An operator names a channel by its channel name or by the main panel's label of the field that feeds
// it with the chip type; "Von" and "Voff" move with Type B, and a channel name always wins.
TEST(Preset, NamesAChannelByItsChannelNameOrThePanelsLabel) {
    // An empty slot means the name is not accepted for that chip type.
    struct Case {
        const char* name;
        ChipType chip;
        std::optional<std::size_t> slot; // 0-based
    };
    // Matching is case-sensitive, so "vbias1" has no slot. For Type B the labels Von and Voff give
    // the same slots as GOA_DCH and VGL.
    const Case cases[] = {
        {"TFT_Vbias", ChipType::TypeA, 3}, {"Vbias1", ChipType::TypeA, 3},  {"Vbias1", ChipType::TypeB, 3},
        {"Vbias2", ChipType::TypeA, 4},    {"Vbias3", ChipType::TypeB, 9},  {"Vbias4", ChipType::TypeA, 10},
        {"Von", ChipType::TypeA, 11},      {"Von", ChipType::TypeB, 5},     {"Voff", ChipType::TypeA, 12},
        {"Voff", ChipType::TypeB, 2},      {"VGL", ChipType::TypeB, 2},     {"GOA_DCH", ChipType::TypeB, 5},
        {"Vclk_H", ChipType::TypeA, 12},   {"vbias1", ChipType::TypeA, {}}, {"Vclk_L", ChipType::TypeA, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dacSlotNamed(c.name, c.chip), c.slot)
            << c.name << (c.chip == ChipType::TypeB ? " B" : " A");

    // A preset may name its channels so; it is written back with channel names.
    for (const ChipType chip : {ChipType::TypeA, ChipType::TypeB}) {
        // For each chip type, the file's channel names are swapped for the six panel labels, which
        // lead to different slots per chip.
        BoardPreset preset = fullPreset();
        preset.chip = chip;
        QJsonObject root = QJsonDocument::fromJson(presetJson(preset)).object();
        QJsonObject dac = root["dac"].toObject();
        for (const char* label : {"Vbias1", "Vbias2", "Vbias3", "Vbias4", "Von", "Voff"}) {
            const QString channel = QLatin1String(dacChannels[*dacSlotNamed(label, chip)]);
            // take removes the channel's key and its value moves under the label, so each slot is
            // named only once and no "same channel" refusal fires.
            dac[label] = dac.take(channel);
        }
        root["dac"] = dac;
        const auto parsed = parsePreset(QJsonDocument(root).toJson());
        ASSERT_TRUE(std::holds_alternative<BoardPreset>(parsed))
            << std::get<PresetError>(parsed).message.toStdString();
        // The labels lead to the same slots, so the parsed preset equals the one written.
        EXPECT_EQ(std::get<BoardPreset>(parsed), preset);
        // Writing it out again uses channel names, not labels.
        EXPECT_FALSE(presetJson(std::get<BoardPreset>(parsed)).contains("Vbias1"));
    }
}

// Chip, voltages and range as the panels send them, then the developer setting as its buttons do.
TEST(Preset, GivesTheBoardItsPacketsInThePanelsOrder) {
    const BoardPreset preset = fullPreset();
    const auto packets = presetPackets(preset);
    ASSERT_TRUE(packets);
    // The chip comes first; Type B goes to the board as the GOA mode-select command.
    std::vector<Bytes> expected{modeSelectCommand(BoardMode::Goa)};
    // Voltages reach the board as 16 DAC codes, one per slot, in slot order.
    std::array<int, 16> codes{};
    for (std::size_t slot = 0; slot < codes.size(); ++slot)
        codes[slot] = voltageToCode(preset.dacVolts[slot]);
    expected.push_back(voltagePacket(codes));
    for (const Bytes& packet : rangePackets(3))
        expected.push_back(packet);
    // Next comes the developer setting: its ADC packet, then the SCAN and GOA timing pair derived
    // from 12.5 frames per second, and last the developer mode, here SCAN.
    expected.push_back(*adcPacketFor(300, 250, "1bf"));
    expected.push_back(timingPackets(12.5)->scan);
    expected.push_back(timingPackets(12.5)->goa);
    expected.push_back(modeSelectCommand(BoardMode::Scan));
    EXPECT_EQ(*packets, expected);

    // The range's packets are those of its preset texts: 400 µs, CFG_REG 180, 5 frames per second.
    const std::vector<Bytes> range = rangePackets(3);
    // Range 3 is three packets. Replayed into an AppliedConfiguration, they set 400 µs (16000
    // ticks at 40 per µs), CFG_REG 0x180 and 5 frames per second.
    ASSERT_EQ(range.size(), 3u);
    AppliedConfiguration applied;
    for (const Bytes& packet : range)
        applied.note(packet);
    EXPECT_EQ(applied.adc()->int0Ticks, 400u * ticksPerMicrosecond);
    EXPECT_EQ(applied.adc()->cfgReg, 0x180);
    EXPECT_NEAR(*applied.framesPerSecond(), 5.0, 1e-6);
    // A range number with no preset gives no packets at all.
    EXPECT_TRUE(rangePackets(5).empty());
}

} // namespace
} // namespace quorin
