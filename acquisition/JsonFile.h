// The small JSON files kept beside the calibration files: read whole as one object, written whole
// (a failed write leaves the earlier file as it was).
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorin {

// Nothing when the file cannot be read or does not hold a JSON object.
std::optional<QJsonObject> readJsonObject(const QString& path);
// Indented; false when the file cannot be written.
bool writeJsonObject(const QString& path, const QJsonObject& object);

} // namespace quorin
