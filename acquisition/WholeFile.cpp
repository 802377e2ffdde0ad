#include "acquisition/WholeFile.h"

#include <QFileInfo>

#include <memory>

namespace quorin {

WholeFile::WholeFile(const QString& path) : path_(path), file_(path) {
    // Only a file is replaced: never a device or a directory in its place (a link to /dev/null, say).
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        fail(QStringLiteral("not a regular file"));
    // Unbuffered: every write reaches the temporary file at once, so its result is the disk's.
    else if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file_.errorString());
}

bool WholeFile::write(const char* data, qint64 size) {
    while (!failed() && size > 0) {
        // A write may take less than it was given; the next one then says why.
        const qint64 written = file_.write(data, size);
        if (written <= 0) {
            fail(file_.errorString());
        } else {
            data += written;
            size -= written;
        }
    }
    return !failed();
}

bool WholeFile::commit() {
    if (failed()) {
        file_.cancelWriting();
        return false;
    }
    if (!file_.commit())
        fail(file_.errorString());
    return !failed();
}

void WholeFile::fail(const QString& reason) {
    if (error_.isEmpty())
        error_ = QStringLiteral("Cannot write %1: %2").arg(path_, reason);
}

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    WholeFile file(path);
    file.write(bytes);
    file.commit();
    return file.error();
}

// A renaming that fails after others have been done leaves those in place: only the file system's
// own refusals (a directory gone meanwhile) come that late.
QString writeWholeFiles(const std::vector<std::pair<QString, QByteArray>>& files) {
    std::vector<std::unique_ptr<WholeFile>> written;
    for (const auto& [path, bytes] : files) {
        auto file = std::make_unique<WholeFile>(path);
        if (!file->write(bytes))
            return file->error();
        written.push_back(std::move(file));
    }
    for (const auto& file : written)
        if (!file->commit())
            return file->error();
    return {};
}

} // namespace quorin
