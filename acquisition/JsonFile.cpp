/*
 * Reads a whole file and parses it as JSON, giving back an object only when the file opened,
 * parsed without error and holds an object at top level.
 */
#include "acquisition/JsonFile.h"

#include <QFile>
#include <QJsonDocument>

namespace quorin {

std::optional<QJsonObject> readJsonObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace quorin
