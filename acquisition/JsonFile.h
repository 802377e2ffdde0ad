// The small JSON files kept beside the calibration files, read whole as one object (they are written
// whole, through acquisition/WholeFile.h).
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorin {

// Nothing when the file cannot be read or does not hold a JSON object.
std::optional<QJsonObject> readJsonObject(const QString& path);

} // namespace quorin
