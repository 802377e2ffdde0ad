/*
 * Records the settings each reference was taken at and compares them with the settings in force.
 * stampOf builds a stamp from recording metadata, and stampJson and stampFromJson convert it to
 * and from JSON. readReferenceStamps reads the file's Full-ON and Full-OFF members, and
 * referenceStampsText rewrites one of them. settingDifferences compares one stamp at the precision
 * the board holds, and referenceMismatch merges the results over all stamps for
 * ReferenceMismatch::text to phrase.
 */
#include "acquisition/ReferenceStamp.h"

#include "acquisition/JsonFile.h"
#include "device/AppliedConfiguration.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace quorin {
namespace {

const QString fullOnKey = QStringLiteral("Full-ON");
const QString fullOffKey = QStringLiteral("Full-OFF");

QString keyOf(Reference kind) {
    return kind == Reference::FullOn ? fullOnKey : fullOffKey;
}

// Only JSON numbers count; a null, a string or a missing member gives nothing, so the setting
// stays unknown.
std::optional<double> number(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

// Equal as the board takes them: DAC codes, 25 ns ticks.
bool sameVolts(double a, double b) {
    // Maps −20…+20 V onto 65,536 codes 0.61 mV apart before rounding: 0.5 V gives 20.5 / 40 ×
    // 65536 = 33587.2, code 33587, and any value that rounds to that code counts as equal.
    return std::lround((a + 20) / 40 * 65536) == std::lround((b + 20) / 40 * 65536);
}
bool sameMicroseconds(double a, double b) {
    // At 40 ticks per microsecond, 166 µs is 6640 ticks, and 166.01 µs (6640.4) rounds to the same
    // tick.
    return std::llround(a * 40) == std::llround(b * 40);
}
// As written: a stamp written with every digit of the rate reads the same as one rounded.
bool sameRate(double a, double b) {
    // Both sides are rounded to six significant digits, so 9.0000009 and 9 compare equal.
    return asWritten(a) == asWritten(b);
}

} // namespace

QString referenceStampPath() {
    return QStringLiteral("Calibration/references.json");
}

QString stampTime(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

ReferenceStamp stampOf(const RecordingMetadata& board, const QDateTime& time) {
    ReferenceStamp stamp;
    stamp.boardSerial = board.boardSerial;
    stamp.time = stampTime(time);
    // Only the mode GOA gives Type B; an empty mode, as before one was selected, gives Type A.
    stamp.chipType = board.mode == QLatin1String("GOA") ? QStringLiteral("Type B") : QStringLiteral("Type A");
    stamp.currentRange = board.currentRange;
    // Voltages are stamped only when the metadata has one for every channel; otherwise they stay
    // unknown.
    if (board.dacVoltages.size() == dacChannels.size()) {
        stamp.dacVolts.emplace();
        for (std::size_t slot = 0; slot < dacChannels.size(); ++slot)
            (*stamp.dacVolts)[slot] = board.dacVoltages[slot].volts;
    }
    stamp.int0Time = board.int0Time;
    stamp.frameRate = board.frameRate;
    return stamp;
}

QJsonObject stampJson(const ReferenceStamp& stamp) {
    QJsonObject object;
    object.insert(QStringLiteral("boardSerial"), stamp.boardSerial);
    object.insert(QStringLiteral("time"), stamp.time);
    object.insert(QStringLiteral("chipType"), stamp.chipType);
    // An empty range is written as JSON null, which stampFromJson reads back as an empty string.
    object.insert(QStringLiteral("currentRange"),
                  stamp.currentRange.isEmpty() ? QJsonValue() : QJsonValue(stamp.currentRange));
    if (stamp.dacVolts) {
        QJsonObject volts;
        for (std::size_t slot = 0; slot < dacChannels.size(); ++slot)
            volts.insert(QString::fromLatin1(dacChannels[slot]), (*stamp.dacVolts)[slot]);
        object.insert(QStringLiteral("dacVolts"), volts);
    } else {
        object.insert(QStringLiteral("dacVolts"), QJsonValue());
    }
    object.insert(QStringLiteral("int0Time"), stamp.int0Time ? QJsonValue(*stamp.int0Time) : QJsonValue());
    object.insert(QStringLiteral("frameRate"), stamp.frameRate ? QJsonValue(*stamp.frameRate) : QJsonValue());
    return object;
}

ReferenceStamp stampFromJson(const QJsonObject& object) {
    ReferenceStamp stamp;
    stamp.boardSerial = object.value(QStringLiteral("boardSerial")).toString();
    stamp.time = object.value(QStringLiteral("time")).toString();
    stamp.chipType = object.value(QStringLiteral("chipType")).toString();
    stamp.currentRange = object.value(QStringLiteral("currentRange")).toString();
    const QJsonObject volts = object.value(QStringLiteral("dacVolts")).toObject();
    std::array<double, 16> channelVolts{};
    bool complete = true;
    // The loop stops at the first channel that is missing or not a number, and then no voltages
    // are kept: a partial set counts as unknown.
    for (std::size_t slot = 0; slot < dacChannels.size() && complete; ++slot) {
        const std::optional<double> v = number(volts, QString::fromLatin1(dacChannels[slot]));
        complete = v.has_value();
        channelVolts[slot] = v.value_or(0);
    }
    if (complete)
        stamp.dacVolts = channelVolts;
    stamp.int0Time = number(object, QStringLiteral("int0Time"));
    stamp.frameRate = number(object, QStringLiteral("frameRate"));
    return stamp;
}

std::optional<ReferenceStamps> readReferenceStamps(const QString& path) {
    const std::optional<QJsonObject> file = readJsonObject(path);
    if (!file)
        return std::nullopt;
    ReferenceStamps stamps;
    // A member that is not an object is skipped, leaving that reference without a stamp.
    for (Reference kind : {Reference::FullOn, Reference::FullOff})
        if (const QJsonValue value = file->value(keyOf(kind)); value.isObject())
            stamps[kind] = stampFromJson(value.toObject());
    return stamps;
}

QByteArray referenceStampsText(const QString& path, Reference kind, const ReferenceStamp& stamp) {
    QJsonObject object;
    // The other reference's stamp passes through stampFromJson and stampJson, so members they do
    // not know are dropped; an unreadable file leaves only the new stamp.
    if (const std::optional<ReferenceStamps> earlier = readReferenceStamps(path))
        for (const auto& [otherKind, other] : *earlier)
            object.insert(keyOf(otherKind), stampJson(other));
    object.insert(keyOf(kind), stampJson(stamp));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QStringList settingDifferences(const ReferenceStamp& taken, const ReferenceStamp& now) {
    QStringList differences;
    // A setting the taken stamp leaves empty or unknown is never reported; one known then but
    // unknown now is, and the entry names the value taken.
    if (!taken.currentRange.isEmpty() && taken.currentRange != now.currentRange)
        differences << taken.currentRange;
    if (!taken.chipType.isEmpty() && taken.chipType != now.chipType)
        differences << taken.chipType;
    if (taken.int0Time && (!now.int0Time || !sameMicroseconds(*taken.int0Time, *now.int0Time)))
        differences << QStringLiteral("INT0 ") + QString::number(*taken.int0Time, 'g', 6) +
                           QStringLiteral(" µs");
    if (taken.frameRate && (!now.frameRate || !sameRate(*taken.frameRate, *now.frameRate)))
        differences << QString::number(*taken.frameRate, 'g', 4) + QStringLiteral(" frames/s");
    if (taken.dacVolts)
        for (std::size_t slot = 0; slot < dacChannels.size(); ++slot) {
            const double volts = (*taken.dacVolts)[slot];
            if (!now.dacVolts || !sameVolts(volts, (*now.dacVolts)[slot]))
                differences << QString::fromLatin1(dacChannels[slot]) + QLatin1Char(' ') +
                                   QString::number(volts, 'f', 2) + QStringLiteral(" V");
        }
    return differences;
}

ReferenceMismatch referenceMismatch(const ReferenceStamps& stamps, const ReferenceStamp& now) {
    ReferenceMismatch mismatch;
    for (const auto& [kind, taken] : stamps) {
        // Serials and settings are each collected once, in the order first met, with Full-ON
        // before Full-OFF in the map's key order.
        if (!taken.boardSerial.isEmpty() && taken.boardSerial != now.boardSerial &&
            !mismatch.boards.contains(taken.boardSerial))
            mismatch.boards << taken.boardSerial;
        for (const QString& difference : settingDifferences(taken, now))
            if (!mismatch.settings.contains(difference))
                mismatch.settings << difference;
    }
    return mismatch;
}

QString ReferenceMismatch::text(int shown) const {
    if (empty())
        return {};
    QString text = QStringLiteral("References were taken");
    // Boards use the allowance first and settings get the rest. With shown = 2, one board and
    // three settings give "on board X at 10nA, …".
    const int boardsShown = std::min<int>(shown, static_cast<int>(boards.size()));
    if (boardsShown > 0)
        text +=
            QStringLiteral(" on board ") + QStringList(boards.mid(0, boardsShown)).join(QStringLiteral(", "));
    const int settingsShown = std::min<int>(shown - boardsShown, static_cast<int>(settings.size()));
    if (settingsShown > 0)
        text +=
            QStringLiteral(" at ") + QStringList(settings.mid(0, settingsShown)).join(QStringLiteral(", "));
    // With shown = 0 the text is "References were taken, …".
    if (boardsShown + settingsShown < boards.size() + settings.size())
        text += QStringLiteral(", …");
    return text;
}

} // namespace quorin
