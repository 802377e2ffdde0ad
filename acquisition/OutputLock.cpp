#include "acquisition/OutputLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {
namespace {

// A holder that lets go removes the lock file; one that opened it just before may then lock a file
// nobody else finds, and tries again with the file now in place. Each try ends without waiting.
constexpr int lockAttempts = 8;

bool sameFile(int fd, const QByteArray& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

QString OutputLock::lockFilePath(const QString& output) {
    const QString suffix = QStringLiteral(".lock");
    const QFileInfo info(output);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.size() + suffix.size() <= NAME_MAX)
        return output + suffix;
    return info.path() + QStringLiteral("/.") +
           QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex()) + suffix;
}

OutputLock::OutputLock(const QString& output) : output_(output) {
    const QByteArray path = QFile::encodeName(lockFilePath(output));
    const QString taken = QStringLiteral("%1 is being written by another program").arg(output);
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        // Read-only: a lock file another user left behind can be locked all the same. Not inherited by
        // child processes, which would hold the lock as long as they live.
        const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error_ = QStringLiteral("Cannot write %1: %2").arg(output, qt_error_string(errno));
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            error_ = why == EWOULDBLOCK
                         ? taken
                         : QStringLiteral("Cannot write %1: %2").arg(output, qt_error_string(why));
            return;
        }
        if (sameFile(fd, path)) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
    error_ = taken;
}

OutputLock::~OutputLock() {
    release();
}

OutputLock::OutputLock(OutputLock&& other) noexcept
    : output_(std::move(other.output_)), error_(std::move(other.error_)), fd_(std::exchange(other.fd_, -1)) {}

OutputLock& OutputLock::operator=(OutputLock&& other) noexcept {
    if (this != &other) {
        release();
        output_ = std::move(other.output_);
        error_ = std::move(other.error_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// The file goes while it is still locked, so it is never taken from a writer that holds it.
void OutputLock::release() {
    if (fd_ < 0)
        return;
    ::unlink(QFile::encodeName(lockFilePath(output_)).constData());
    ::close(std::exchange(fd_, -1));
}

} // namespace quorin
