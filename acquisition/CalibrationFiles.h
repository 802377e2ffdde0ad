// The calibration files of the reference collections: their text, the set a reference writes (its
// mean, current and noise files and its settings stamp), and their readers.
#pragma once

#include "acquisition/Conversion.h"
#include "acquisition/ReferenceCollection.h"
#include "acquisition/ReferenceStamp.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorin {

struct CalibrationPaths {
    QString meanFile;
    QString currentFile;
};
CalibrationPaths calibrationPaths(Reference kind); // relative to the working directory

// 65,536 values, each followed by ","; a line end (LF) after every 256th; two more line ends at the end.
// The means as unsigned integers; the currents as QTextStream writes a double.
QByteArray meanFileText(std::span<const std::uint32_t> means);
QByteArray currentFileText(std::span<const std::uint32_t> means, Conversion conversion);

// A reference's files as one set: its mean file, its current file, its noise file and its stamp in
// references.json (beside the other reference's stamp, kept as the file holds it). All are written to
// temporary files first and then put in place together, so the set is replaced whole or not at all.
// Empty when done, else "Cannot write <file>: <reason>". "ok" and each calibration file's name, or
// "gg", on the debug stream.
QString writeReferenceFiles(Reference kind, std::span<const std::uint32_t> means, std::span<const float> noise,
                            Conversion conversion, const ReferenceStamp& stamp);

// Each pixel's temporal noise of a reference (nA, temporalNoise), beside its calibration files:
// "Calibration/OFF_noise.csv", "Calibration/ON_noise.csv", laid out as the current files. A pixel
// health can then pair references taken in different runs.
QString noisePath(Reference kind);
QByteArray noiseFileText(std::span<const float> noise);
// The 65,536 values of a noise file; nothing when it cannot be read or holds anything else.
std::optional<std::vector<float>> readNoiseFile(const QString& path);

// The means of a mean file as a collection writes it: 65,536 unsigned decimal codes of at most 20 bits,
// each followed by a comma, in lines of any ending. Anything else makes the file unusable, and
// `problem` says why ("No such file or directory", "holds 6554 of 65536 values", "\"abc\" is not a
// code", "4294967295 is beyond the largest code 1048575"); `means` is then empty.
struct MeanFile {
    std::vector<std::uint32_t> means;
    QString problem;
};
MeanFile readMeanFile(const QString& path);

} // namespace quorin
