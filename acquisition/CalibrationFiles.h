// The calibration files of the reference collections, their writer and the mean-file loader, and
// the conversion of a sample into a current.
#pragma once

#include "acquisition/Conversion.h"
#include "acquisition/ReferenceCollection.h"

#include <QString>
#include <QStringList>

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

// 65,536 values, each followed by ","; a line end after every 256th; two more line ends at the end.
// Text mode: the platform's line ends. Returns false when the file cannot be opened or written.
bool writeMeanFile(const QString& path, std::span<const std::uint32_t> means);
bool writeCurrentFile(const QString& path, std::span<const std::uint32_t> means, int rangeFactor,
                      int int0Time);

// Both files of a collection, the mean file first; "ok" and the file name, or "gg", on the debug
// stream for each. Returns the files that could not be written.
QStringList writeCalibrationFiles(Reference kind, std::span<const std::uint32_t> means, int rangeFactor,
                                  int int0Time);

// Each pixel's temporal noise of a reference (nA, temporalNoise), beside its calibration files:
// "Calibration/OFF_noise.csv", "Calibration/ON_noise.csv", laid out as the current files. A pixel
// health can then pair references taken in different runs.
QString noisePath(Reference kind);
bool writeNoiseFile(const QString& path, std::span<const float> noise);
// The 65,536 values of a noise file; nothing when it cannot be read or holds anything else.
std::optional<std::vector<float>> readNoiseFile(const QString& path);

// Reads a mean file into `map` (levelFromMean of each number with `factor`), tolerant of damage:
// parts of a line that are not unsigned decimal integers are skipped, numbers beyond the 65,536th
// are ignored, and a short file fills only the first entries. Returns how many entries were set,
// or −1 when the file cannot be opened (the map is then untouched).
int loadMeanFile(const QString& path, double factor, std::span<std::uint32_t> map);

} // namespace quorin
