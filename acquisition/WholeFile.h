// Files written whole: settings, presets, calibration files, stamps, exports. The bytes go to a
// temporary file in the file's directory, which takes the file's name only once every byte is in, so a
// reader finds the old file or the new one, never a part. A failure leaves the old file as it was and
// says why: "Cannot write <file>: <reason>".
//
// (QSaveFile alone reports a commit as done after a write the disk refused, and after a short write
// without any error: every write is checked here, and a failed one cancels the file.)
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <utility>
#include <vector>

namespace quorin {

class WholeFile {
public:
    explicit WholeFile(const QString& path);
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    const QString& path() const { return path_; }
    // Appends every byte, or fails; after a failure nothing more is written.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool failed() const { return !error_.isEmpty(); }
    // "Cannot write <file>: <reason>" once something failed; empty until then.
    const QString& error() const { return error_; }
    // The temporary file's descriptor, while it is open: for hints to the kernel only.
    int handle() const { return file_.handle(); }

    // Gives the file its name, once every byte is in. False (error() says why) when something failed;
    // the old file is then as it was.
    bool commit();

private:
    void fail(const QString& reason);

    QString path_;
    QSaveFile file_;
    QString error_;
};

// Writes `bytes` as the whole file: empty when done, else "Cannot write <file>: <reason>".
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// Files that belong together, each written whole: all are written to their temporary files first, and
// only when every one is complete do they take their names. Empty when done, else the first failure;
// a failure before the renaming leaves every file as it was.
QString writeWholeFiles(const std::vector<std::pair<QString, QByteArray>>& files);

} // namespace quorin
