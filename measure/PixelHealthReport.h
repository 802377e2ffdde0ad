// The pixel health as the operator gets it: "Calibration/pixel_health.json" (counts, lines, thresholds,
// the panel's statistics and the defect list as row/column/class) and "Calibration/pixel_health.png"
// (the defect map as the operator sees the picture), and the pictures the "Pixel health" view shows.
#pragma once

#include "acquisition/Orientation.h"
#include "measure/PixelHealth.h"

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class Quorin_VideoThread;

namespace quorin::measure {

// Good pixels dark grey; dead red, hot yellow, noisy magenta, lines cyan.
inline constexpr std::array<QRgb, pixelClassCount> pixelClassColours = {0xFF262626, 0xFFE8302A, 0xFFFFD21F,
                                                                        0xFFD23CFF, 0xFF2EC8F0};
// The noise picture runs from black at no noise to white at this many times the median noise.
inline constexpr double noisePictureSpan = 3.0;

// Where a reference the capture has not collected comes from: nowhere, or the files an earlier run
// left in the calibration directory (as quorin-acquire takes one reference a run).
enum class OtherReference { None, FromFiles };
// The pixel health of a capture's last Full-ON and Full-OFF collections; nothing before both (or a
// missing one's usable files), nor without the Full-OFF noise.
std::optional<PixelHealth> referencesHealth(const Quorin_VideoThread& capture,
                                            OtherReference missing = OtherReference::None);

QString pixelHealthJsonPath();    // "Calibration/pixel_health.json", relative to the working directory
QString pixelHealthPicturePath(); // "Calibration/pixel_health.png"

// 256 × 256, oriented as the live picture (orientedPosition): one colour per class.
QImage defectPicture(const PixelHealth& health, Orientation orientation);
// 256 × 256 grey, oriented the same: the Full-OFF noise map; a null image without one.
QImage noisePicture(const PixelHealth& health, Orientation orientation);

QJsonObject pixelHealthJson(const PixelHealth& health, Orientation pictureOrientation);
// Both files, as one set: each written whole, both or neither. Empty when done, else
// "Cannot write <file>: <reason>".
QString writePixelHealthFiles(const PixelHealth& health, Orientation orientation);

// The classes, lines, thresholds and statistics of a file written by writePixelHealthFiles (no noise
// map); nothing when it cannot be read or does not hold a valid defect list.
std::optional<PixelHealth> readPixelHealth(const QString& path);

} // namespace quorin::measure
