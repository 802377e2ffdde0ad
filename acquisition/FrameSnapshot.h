// The snapshot of one frame: two TIFF images in the board's pixel order, 256 × 256, one of currents
// (32-bit float, nA) and one of the raw codes (32-bit unsigned), as ImageJ/Fiji and tifffile read them.
#pragma once

#include "acquisition/CapturedFrame.h"

#include <QString>
#include <QStringList>

namespace quorin {

// The two files of a snapshot saved under the name the operator chose: "shot.tif" gives
// "shot_current.tif" and "shot_raw.tif" beside it (".tif" when the name has no TIFF suffix).
struct SnapshotPaths {
    QString current;
    QString raw;
};
SnapshotPaths snapshotPaths(const QString& chosen);

// Writes both images. Each file is replaced only once it is complete, so a failure leaves what was
// there before. Returns "Cannot write <path>: <why>" for each file that could not be written.
QStringList writeFrameSnapshot(const CapturedFrame& frame, const QString& currentPath,
                               const QString& rawPath);

} // namespace quorin
