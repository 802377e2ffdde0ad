/*
 * Reads and writes board presets as JSON and turns a preset into the packets that configure the
 * board. parsePreset first checks that the text is a JSON object. It then scans the raw bytes for
 * keys given twice, because the Qt reader keeps only the last of them. Only after that does
 * presetFrom walk the object. Each helper throws a Refusal that names the key path and the
 * problem, and parsePreset catches it as a PresetError, so the first problem found stops the whole
 * parse. presetJson writes the same layout back, and presetPackets builds the chip mode, voltage,
 * range and developer packets in that order.
 */
#include "session/Preset.h"

#include "device/AppliedConfiguration.h"
#include "device/TimingPackets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace quorin {
namespace {

constexpr double dacLeast = -20.0; // the DAC's range; codes saturate beyond it
constexpr double dacMost = 20.0;
// The longest integration time accepted, in microseconds, taken from the tick limit so that an
// accepted time stays within it.
constexpr int longestIntegration = maxTicks / ticksPerMicrosecond;

// A refusal: the key as a path and what is wrong with it.
struct Refusal {
    QString message;
};
// Throwing lets a check at any depth stop the whole parse. parsePreset is the only place a Refusal
// is caught.
[[noreturn]] void refuse(const QString& key, const QString& problem) {
    throw Refusal{key + QStringLiteral(": ") + problem};
}

// Runs before any value is read, so an unknown key is reported ahead of a missing one. `path` is
// the prefix ending in '.', or empty at the root.
void refuseUnknownKeys(const QJsonObject& object, const QString& path, const QStringList& known) {
    for (const QString& key : object.keys())
        if (!known.contains(key))
            refuse(path + key, QStringLiteral("unknown key"));
}

// Only presence is checked here; the caller checks the type, with the full path as the key.
QJsonValue required(const QJsonObject& object, const QString& path, const QString& key) {
    if (!object.contains(key))
        refuse(path + key, QStringLiteral("missing"));
    return object.value(key);
}

QJsonObject objectAt(const QJsonValue& value, const QString& key) {
    if (!value.isObject())
        refuse(key, QStringLiteral("not an object"));
    return value.toObject();
}

// isDouble holds for every JSON number, integers included. A quoted "5" is refused.
double numberAt(const QJsonValue& value, const QString& key) {
    if (!value.isDouble())
        refuse(key, QStringLiteral("not a number"));
    return value.toDouble();
}

// An integration time of 0 integrates nothing, and no current can be computed from it.
int microsecondsAt(const QJsonValue& value, const QString& key) {
    const double us = numberAt(value, key);
    // For example, 166.5 is refused as not whole, 0 is refused as below 1, and longestIntegration
    // + 1 is refused as too long.
    if (us != std::floor(us) || us < 1 || us > longestIntegration)
        refuse(key,
               QStringLiteral("not a whole number of microseconds from 1 to %1").arg(longestIntegration));
    return static_cast<int>(us);
}

// Builds "\"150nA\", \"100nA\", \"10nA\" or \"1nA\"" from the four range names. takeLast needs a
// non-empty list; the only caller passes those four names.
QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

AdcSetting adcAt(const QJsonValue& value, const QString& path) {
    const QJsonObject adc = objectAt(value, path);
    refuseUnknownKeys(adc, path + u'.', {"int0", "int1", "CFG_REG"});
    AdcSetting setting;
    setting.int0 = microsecondsAt(required(adc, path + u'.', "int0"), path + ".int0");
    setting.int1 = microsecondsAt(required(adc, path + u'.', "int1"), path + ".int1");
    const QJsonValue cfgReg = required(adc, path + u'.', "CFG_REG");
    // A non-string gives an empty string, which the next check refuses. A string is kept exactly
    // as written, so "1bf" is written back as "1bf".
    setting.cfgReg = cfgReg.toString();
    if (!cfgReg.isString() || setting.cfgReg.isEmpty() || !splitHexWord(setting.cfgReg.toStdString()))
        refuse(path + ".CFG_REG", QStringLiteral("not one to four hexadecimal digits"));
    return setting;
}

DeveloperSetting developerAt(const QJsonValue& value) {
    const QJsonObject developer = objectAt(value, "developer");
    // Each member is optional. An absent one stays std::nullopt, and presetPackets then sends
    // nothing extra for it.
    refuseUnknownKeys(developer, "developer.", {"adc", "frameRate", "mode"});
    DeveloperSetting setting;
    if (developer.contains("adc"))
        setting.adc = adcAt(developer.value("adc"), "developer.adc");
    if (developer.contains("frameRate")) {
        const double rate = numberAt(developer.value("frameRate"), "developer.frameRate");
        // The !(rate > 0) test refuses zero and negative rates before timingPackets sees them.
        // Refusing a rate that timingPackets cannot derive means presetPackets never fails on an
        // accepted rate.
        if (!(rate > 0) || !timingPackets(rate))
            refuse("developer.frameRate", QStringLiteral("not a frame rate the timing can be derived from"));
        setting.frameRate = rate;
    }
    if (developer.contains("mode")) {
        // A non-string value gives an empty string, so a number here gets the same refusal as a
        // misspelt mode.
        const QString mode = developer.value("mode").toString();
        if (mode != "GOA" && mode != "SCAN")
            refuse("developer.mode", QStringLiteral("expected \"GOA\" or \"SCAN\""));
        setting.mode = mode == "GOA" ? BoardMode::Goa : BoardMode::Scan;
    }
    return setting;
}

BoardPreset presetFrom(const QJsonObject& root) {
    // The root path is empty, so messages name top-level keys bare, as in "chipType: missing".
    refuseUnknownKeys(root, {}, {"chipType", "currentRange", "dac", "developer"});
    BoardPreset preset;
    // A missing key is refused by required. A non-string gives an empty name, which
    // chipTypeFromName rejects.
    const auto chip = chipTypeFromName(required(root, {}, "chipType").toString());
    if (!chip)
        refuse("chipType", QStringLiteral("expected \"Type A\" or \"Type B\""));
    preset.chip = *chip;
    const auto range = currentRangeNumber(required(root, {}, "currentRange").toString());
    if (!range) {
        QStringList names;
        for (const char* name : currentRangeNames)
            names << QString::fromLatin1(name);
        refuse("currentRange", QStringLiteral("expected ") + quotedList(names));
    }
    preset.range = *range;
    const QJsonObject dac = objectAt(required(root, {}, "dac"), "dac");
    // Records which key named each slot. A channel given both by its channel name and by a panel
    // label is then refused, naming the first key that took the slot in QJsonObject's sorted key
    // order.
    std::array<QString, 16> keyOfSlot; // each channel by the name the file gives it
    for (const QString& key : dac.keys()) {
        const auto slot = dacSlotNamed(key, preset.chip);
        if (!slot)
            refuse("dac." + key, QStringLiteral("unknown channel"));
        if (!keyOfSlot[*slot].isEmpty())
            refuse("dac." + key, QStringLiteral("the same channel as dac.") + keyOfSlot[*slot]);
        keyOfSlot[*slot] = key;
    }
    // Every slot must have a value. A slot no key named is looked up under its channel name, so
    // the message reads like "dac.VGL: missing".
    for (std::size_t slot = 0; slot < dacChannels.size(); ++slot) {
        const QString name = keyOfSlot[slot].isEmpty() ? QLatin1String(dacChannels[slot]) : keyOfSlot[slot];
        const double volts = numberAt(required(dac, "dac.", name), "dac." + name);
        // Written as a negation so that NaN fails too. Both limits are inclusive, so -20 and 20
        // are accepted.
        if (!(volts >= dacLeast && volts <= dacMost))
            refuse("dac." + name, QStringLiteral("outside -20 to 20 V"));
        preset.dacVolts[slot] = volts;
    }
    if (root.contains("developer"))
        preset.developer = developerAt(root.value("developer"));
    return preset;
}

// SCAN before GOA, the same order rangePackets uses.
void appendTimings(std::vector<Bytes>& packets, const TimingPacketPair& timings) {
    packets.push_back(timings.scan);
    packets.push_back(timings.goa);
}

// The first key an object of the text (valid JSON) holds twice, as a path ("dac.VGL"): the JSON reader
// would keep the last silently.
std::optional<QString> duplicateKey(const QByteArray& json) {
    // One Level per open bracket. `object` is false for arrays, so strings inside arrays are never
    // taken as keys. expectKey is set after a comma and cleared after a key, so string values are
    // not counted as keys.
    struct Level {
        bool object;
        QStringList keys;
        bool expectKey = true;
    };
    std::vector<Level> levels;
    for (int i = 0; i < json.size(); ++i) {
        // Relies on the text being valid JSON, which parsePreset checks first. Brackets inside
        // strings are never seen, because each string is jumped over whole.
        switch (json[i]) {
        case '{':
        case '[':
            // A new level starts out expecting a key, because the first string in an object is
            // one.
            levels.push_back({json[i] == '{', {}});
            break;
        case '}':
        case ']':
            levels.pop_back();
            break;
        case ',':
            if (!levels.empty())
                levels.back().expectKey = true;
            break;
        case '"': {
            int end = i + 1;
            // A backslash skips the character after it, so an escaped quote does not end the
            // string.
            while (json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            if (!levels.empty() && levels.back().object && levels.back().expectKey) {
                // The reader decodes the key's escapes, so "\u0041" and "A" are one key.
                const QString key =
                    QJsonDocument::fromJson('[' + json.mid(i, end - i + 1) + ']').array().at(0).toString();
                Level& level = levels.back();
                if (level.keys.contains(key)) {
                    QStringList path;
                    // Each enclosing object's last key is the one whose value is still open. For
                    // example, {"dac":{"VGL":1,"VGL":2}} gives "dac.VGL". Arrays add nothing to
                    // the path.
                    for (const Level& outer : levels)
                        if (outer.object && &outer != &level)
                            path << outer.keys.last();
                    return (path << key).join(u'.');
                }
                level.keys << key;
                level.expectKey = false;
            }
            // Continues after the closing quote; the loop's ++i then steps past it.
            i = end;
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

// Numbers are 1-based: "150nA" gives 1 and "1nA" gives 4.
std::optional<int> currentRangeNumber(const QString& name) {
    for (std::size_t i = 0; i < currentRangeNames.size(); ++i)
        if (name == QLatin1String(currentRangeNames[i]))
            return static_cast<int>(i) + 1;
    return std::nullopt;
}

QString chipTypeName(ChipType chip) {
    return chip == ChipType::TypeA ? QStringLiteral("Type A") : QStringLiteral("Type B");
}

// The inverse of chipTypeName, found by comparison, so both directions use the same names.
// Matching is exact and case-sensitive.
std::optional<ChipType> chipTypeFromName(const QString& name) {
    for (ChipType chip : {ChipType::TypeA, ChipType::TypeB})
        if (name == chipTypeName(chip))
            return chip;
    return std::nullopt;
}

std::optional<std::size_t> dacSlot(const QString& channel) {
    for (std::size_t slot = 0; slot < dacChannels.size(); ++slot)
        if (channel == QLatin1String(dacChannels[slot]))
            return slot;
    return std::nullopt;
}

std::optional<std::size_t> dacSlotNamed(const QString& name, ChipType chip) {
    // A channel name is tried first, so it wins over a panel label with the same text.
    if (const auto slot = dacSlot(name))
        return slot;
    // Otherwise the name is matched against the label of the field that feeds each slot under this
    // chip type.
    const std::array<int, 16> fields = voltageSlotFields(chip);
    for (std::size_t slot = 0; slot < fields.size(); ++slot)
        if (name == QLatin1String(voltageFieldLabels[static_cast<std::size_t>(fields[slot])]))
            return slot;
    return std::nullopt;
}

std::variant<BoardPreset, PresetError> parsePreset(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse failure is reported with Qt's message and its byte offset, before duplicates or
    // content are looked at.
    if (error.error != QJsonParseError::NoError)
        return PresetError{
            QStringLiteral("preset: not JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        return PresetError{QStringLiteral("preset: not a JSON object")};
    // Runs only after the text has parsed, which duplicateKey relies on.
    if (const auto key = duplicateKey(json))
        return PresetError{*key + QStringLiteral(": given twice")};
    try {
        // Any Refusal becomes the error, so a partly filled preset is never returned.
        return presetFrom(document.object());
    } catch (const Refusal& refusal) {
        return PresetError{refusal.message};
    }
}

QByteArray presetJson(const BoardPreset& preset) {
    QJsonObject dac;
    // Always writes channel names. A file read with panel labels is written back with channel
    // names.
    for (std::size_t slot = 0; slot < dacChannels.size(); ++slot)
        dac.insert(QLatin1String(dacChannels[slot]), preset.dacVolts[slot]);
    QJsonObject root{
        {"chipType", chipTypeName(preset.chip)},
        {"currentRange", QLatin1String(currentRangeNames[static_cast<std::size_t>(preset.range - 1)])},
        {"dac", dac}};
    QJsonObject developer;
    if (const auto& adc = preset.developer.adc)
        developer.insert("adc",
                         QJsonObject{{"int0", adc->int0}, {"int1", adc->int1}, {"CFG_REG", adc->cfgReg}});
    if (const auto& rate = preset.developer.frameRate)
        developer.insert("frameRate", *rate);
    if (const auto& mode = preset.developer.mode)
        developer.insert("mode", *mode == BoardMode::Goa ? "GOA" : "SCAN");
    // An all-empty DeveloperSetting writes no "developer" object. Reading such a file back gives
    // an all-empty one again.
    if (!developer.isEmpty())
        root.insert("developer", developer);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::vector<Bytes> rangePackets(int range) {
    const auto texts = rangePresetTexts(range);
    if (!texts)
        return {};
    const auto number = [](std::string_view text) {
        // Wraps the view without needing a terminating null. A text that is not a number parses as
        // 0.
        return QByteArray(text.data(), static_cast<int>(text.size()));
    };
    const auto adc =
        adcPacketFor(number(texts->int0).toLongLong(), number(texts->int1).toLongLong(), texts->cfgReg);
    const auto timings = timingPackets(number(texts->frame).toDouble());
    // A packet that cannot be made gives the same empty result as an unknown range, so callers
    // treat empty as failure.
    if (!adc || !timings)
        return {};
    return {*adc, timings->scan, timings->goa};
}

std::optional<std::vector<Bytes>> presetPackets(const BoardPreset& preset) {
    std::vector<Bytes> packets;
    // The chip's mode select comes first, then the voltages, then the range packets. The developer
    // setting's packets come last.
    packets.push_back(modeSelectCommand(chipPreset(preset.chip).mode));
    std::array<int, 16> codes{};
    for (std::size_t slot = 0; slot < codes.size(); ++slot)
        codes[slot] = voltageToCode(preset.dacVolts[slot]);
    packets.push_back(voltagePacket(codes));

    const std::vector<Bytes> range = rangePackets(preset.range);
    // Without the range's packets the whole preset has no packets.
    if (range.empty())
        return std::nullopt;
    packets.insert(packets.end(), range.begin(), range.end());

    const DeveloperSetting& developer = preset.developer;
    if (developer.adc) {
        const auto adc =
            adcPacketFor(developer.adc->int0, developer.adc->int1, developer.adc->cfgReg.toStdString());
        // Parsing checks CFG_REG, but a preset built in code can carry values with no packet.
        if (!adc)
            return std::nullopt;
        packets.push_back(*adc);
    }
    if (developer.frameRate) {
        const auto timings = timingPackets(*developer.frameRate);
        if (!timings)
            return std::nullopt;
        appendTimings(packets, *timings);
    }
    if (developer.mode)
        packets.push_back(modeSelectCommand(*developer.mode));
    return packets;
}

} // namespace quorin
