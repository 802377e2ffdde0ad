// A board preset: the whole configuration of a board by name, as a JSON file the station's "Setting"
// menu and quorin-acquire both read and write. A file is taken whole or not at all: the first key that
// is missing, wrong or given twice refuses it, naming the key and the problem.
//
//     {
//         "chipType": "Type A",                  // or "Type B"
//         "currentRange": "150nA",               // "100nA", "10nA", "1nA"
//         "dac": { "GOA_DC2": 0, ..., "BK1": 0 }, // the sixteen channels in volts, every one once,
//                                                // by channel name or main panel label
//         "developer": {                         // optional, and so is each member
//             "adc": { "int0": 166, "int1": 166, "CFG_REG": "1bf" }, // µs from 1 each, hexadecimal
//             "frameRate": 9,                    // frames per second; every timing derives from it
//             "mode": "SCAN"                     // or "GOA"
//         }
//     }
#pragma once

#include "device/CommandFrames.h"
#include "session/SettingPanels.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace quorin {

// The current ranges by the names the range selector shows, 1 = "150nA" … 4 = "1nA".
inline constexpr std::array<const char*, 4> currentRangeNames = {"150nA", "100nA", "10nA", "1nA"};
// 1 … 4 for a name of currentRangeNames, else nothing.
std::optional<int> currentRangeNumber(const QString& name);

// "Type A" / "Type B", as the chip selector names them.
QString chipTypeName(ChipType chip);
std::optional<ChipType> chipTypeFromName(const QString& name);

struct AdcSetting {
    int int0 = 0; // µs
    int int1 = 0; // µs
    QString cfgReg;
    bool operator==(const AdcSetting&) const = default;
};

struct DeveloperSetting {
    std::optional<AdcSetting> adc;
    std::optional<double> frameRate;
    std::optional<BoardMode> mode;
    bool operator==(const DeveloperSetting&) const = default;
};

struct BoardPreset {
    std::array<double, 16> dacVolts{}; // slot order, named as device/AppliedConfiguration's dacChannels
    ChipType chip = ChipType::TypeA;
    int range = 1; // 1 = 150 nA … 4 = 1 nA
    DeveloperSetting developer;
    bool operator==(const BoardPreset&) const = default;
};

// The DAC slot of a channel name, else nothing.
std::optional<std::size_t> dacSlot(const QString& channel);
// The DAC slot a channel is known by wherever the operator names one: its channel name, or the label of
// the main panel's field that feeds it with this chip type ("Vbias1" is TFT_Vbias; "Von" is Pixel_DC3 of
// Type A and GOA_DCH of Type B). A channel name wins: "VGL" is the channel VGL whichever field feeds it.
std::optional<std::size_t> dacSlotNamed(const QString& name, ChipType chip);

// "<key>: <problem>", the key as a path ("dac.VGL", "developer.adc.int0").
struct PresetError {
    QString message;
};
std::variant<BoardPreset, PresetError> parsePreset(const QByteArray& json);

// The preset as JSON, indented, in the layout above.
QByteArray presetJson(const BoardPreset& preset);

// The ADC, SCAN and GOA packets of a current range (1 to 4), in the order its "Setting" sends them;
// empty for another number.
std::vector<Bytes> rangePackets(int range);

// The packets that give the board the preset, in the order the panels send them: chip (mode select),
// voltages, the current range's ADC, SCAN and GOA packets, then the developer setting's ADC, SCAN and
// GOA of its frame rate, and its mode select. Nothing when a value has no packet (a frame rate whose
// timings leave 32 bits, an integration time beyond 24 bits of ticks, a CFG_REG that is no hex word);
// parsePreset refuses those.
std::optional<std::vector<Bytes>> presetPackets(const BoardPreset& preset);

} // namespace quorin
