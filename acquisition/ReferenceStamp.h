// The settings a reference was taken at, kept beside the calibration files in
// "Calibration/references.json", one stamp per reference; and the differences from the settings in
// force, which the status line names ("References were taken at 10nA"). A reference stays usable at
// other settings: the operator decides.
#pragma once

#include "acquisition/RecordingMetadata.h"
#include "acquisition/ReferenceCollection.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>

namespace quorin {

struct ReferenceStamp {
    QString boardSerial;
    QString time;                                   // ISO-8601 UTC with milliseconds
    QString chipType;                               // "Type A" / "Type B"
    QString currentRange;                           // "150nA" …; empty before a range was set
    std::optional<std::array<double, 16>> dacVolts; // slot order, as last applied
    std::optional<double> int0Time;                 // µs, as the board holds it
    std::optional<double> frameRate;                // frames per second of the board's mode
    bool operator==(const ReferenceStamp&) const = default;
};

QString referenceStampPath(); // "Calibration/references.json", relative to the working directory

// The board's settings as a recording describes them (the serial, range and integration time it
// names, what the board was given; SCAN, so Type A, until told otherwise), at `time`.
ReferenceStamp stampOf(const RecordingMetadata& board, const QDateTime& time);
QString stampTime(const QDateTime& time); // the stamp's text of a time

QJsonObject stampJson(const ReferenceStamp& stamp);
ReferenceStamp stampFromJson(const QJsonObject& object); // what is missing or malformed stays unknown

using ReferenceStamps = std::map<Reference, ReferenceStamp>;
// The stamps of the file; nothing when it cannot be read or is not a JSON object ("Full-ON" and
// "Full-OFF" members, each optional).
std::optional<ReferenceStamps> readReferenceStamps(const QString& path);
// The file's text with the stamp of one reference replaced, the other's kept as the file at `path` holds
// it (the whole set of a reference is written by writeReferenceFiles, acquisition/CalibrationFiles.h).
QByteArray referenceStampsText(const QString& path, Reference kind, const ReferenceStamp& stamp);

// The settings a stamp names otherwise than `now`, only where the stamp knows them, the weightiest
// first: "10nA", "Type B", "INT0 166 µs", "9 frames/s", "TFT_Vbias 0.50 V".
QStringList settingDifferences(const ReferenceStamp& taken, const ReferenceStamp& now);
// How the references in use differ from the settings in force: the boards they were taken on, and
// each setting any stamp names otherwise, once.
struct ReferenceMismatch {
    QStringList boards;
    QStringList settings;
    bool empty() const { return boards.isEmpty() && settings.isEmpty(); }
    // "References were taken on board QS2024A002 at 10nA, TFT_Vbias 0.50 V": the first `shown`
    // differences, then ", …" when there are more.
    QString text(int shown = 1000) const;
};
ReferenceMismatch referenceMismatch(const ReferenceStamps& stamps, const ReferenceStamp& now);

} // namespace quorin
