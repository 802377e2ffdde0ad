// Files written whole: settings, presets, calibration files, stamps, pixel health, exports. The bytes
// go to a temporary file in the file's directory (unnamed where the file system can make one, so a
// killed program leaves nothing behind), which takes the file's name only once every byte is in: a
// reader finds the old file or the new one, never a part. A failure leaves the old file as it was and
// says why: "Cannot write <file>: <reason>". Only a regular file is ever replaced; a link stays a link
// and the file it leads to is replaced; a replaced file keeps its permissions.
//
// (Not QSaveFile: it reports a commit as done after a write the disk refused or took only in part, and
// it always waits for the disk, which would double the time of a large export on a slow one.)
#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace quorin {

class WholeFile {
public:
    // Small files the operator keeps (settings, presets, references) are on the disk before they take
    // their name; a recording's data files, hundreds of megabytes, go to the disk as the system writes
    // them back.
    enum class Sync { ToDisk, ByTheSystem };

    explicit WholeFile(const QString& path, Sync sync = Sync::ToDisk);
    ~WholeFile(); // without a commit, the temporary file goes and the old file stays
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    const QString& path() const { return path_; }
    // Appends every byte, or fails; after a failure nothing more is written.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool failed() const { return !error_.isEmpty(); }
    // "Cannot write <file>: <reason>" once something failed; empty until then.
    const QString& error() const { return error_; }

    // The bytes complete under a temporary name (on the disk, for Sync::ToDisk): all that commit() then
    // does is the renaming. False when something failed.
    bool finish();
    // Gives the file its name, once every byte is in (finishing first). False (error() says why) when
    // something failed; the old file is then as it was.
    bool commit();

private:
    bool fail(const QString& reason);
    bool failWithErrno();
    bool nameTemporary();
    void discard();

    QString path_;
    Sync sync_;
    QByteArray target_;    // the file replaced: the path, or the file a link there leads to
    QByteArray temporary_; // the temporary file's name, once it has one
    int fd_ = -1;
    bool finished_ = false;
    bool committed_ = false;
    QString error_;
};

// Writes `bytes` as the whole file: empty when done, else "Cannot write <file>: <reason>".
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// Files that belong together, each written whole: all are written to their temporary files first, and
// only when every one is complete do they take their names. Empty when done, else the first failure;
// a failure before the renaming leaves every file as it was.
QString writeWholeFiles(const std::vector<std::pair<QString, QByteArray>>& files);

} // namespace quorin
