#include "acquisition/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {
namespace {

constexpr int nameAttempts = 16;

// "<file>.<random>": beside the file, so the renaming stays within one file system.
QByteArray temporaryName(const QByteArray& target) {
    return target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

} // namespace

WholeFile::WholeFile(const QString& path, Sync sync) : path_(path), sync_(sync) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        fail(QStringLiteral("not a regular file"));
        return;
    }
    target_ = QFile::encodeName(!info.isSymLink() ? path
                                : info.exists()   ? info.canonicalFilePath()
                                                  : info.symLinkTarget());
    const QByteArray directory = QFile::encodeName(QFileInfo(QFile::decodeName(target_)).absolutePath());
    fd_ = ::open(directory.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // File systems without unnamed files get a named one.
    for (int attempt = 0;
         fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EEXIST) && attempt < nameAttempts;
         ++attempt) {
        temporary_ = temporaryName(target_);
        fd_ = ::open(temporary_.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) {
        const int why = errno;
        temporary_.clear(); // a name that was taken is another's
        fail(qt_error_string(why));
        return;
    }
    struct stat old {};
    if (::stat(target_.constData(), &old) == 0)
        ::fchmod(fd_, old.st_mode & 07777);
}

WholeFile::~WholeFile() {
    if (!committed_)
        discard();
}

bool WholeFile::write(const char* data, qint64 size) {
    while (!failed() && size > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<std::size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return failWithErrno();
        }
        data += written;
        size -= written;
    }
    return !failed();
}

bool WholeFile::finish() {
    if (finished_ || failed())
        return !failed();
    if (sync_ == Sync::ToDisk && ::fdatasync(fd_) != 0)
        return failWithErrno();
    if (temporary_.isEmpty() && !nameTemporary())
        return false;
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) // some file systems report a refused write no sooner
        return failWithErrno();
    finished_ = true;
    return true;
}

// An unnamed file is given a name beside its file, from which the renaming replaces the file at once.
bool WholeFile::nameTemporary() {
    const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(fd_);
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        temporary_ = temporaryName(target_);
        if (::linkat(AT_FDCWD, descriptor.constData(), AT_FDCWD, temporary_.constData(), AT_SYMLINK_FOLLOW) ==
            0)
            return true;
        if (errno != EEXIST)
            break;
    }
    const int why = errno;
    temporary_.clear();
    errno = why;
    return failWithErrno();
}

bool WholeFile::commit() {
    if (!finish())
        return false;
    if (::rename(temporary_.constData(), target_.constData()) != 0)
        return failWithErrno();
    committed_ = true;
    return true;
}

bool WholeFile::fail(const QString& reason) {
    if (error_.isEmpty())
        error_ = QStringLiteral("Cannot write %1: %2").arg(path_, reason);
    discard();
    return false;
}

bool WholeFile::failWithErrno() {
    return fail(qt_error_string(errno));
}

void WholeFile::discard() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.isEmpty())
        ::unlink(std::exchange(temporary_, {}).constData());
}

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    WholeFile file(path);
    file.write(bytes);
    file.commit();
    return file.error();
}

// Every file is finished before the first is renamed; a renaming that fails after others were done
// leaves those in place: only the file system's own refusals (a directory gone meanwhile) come that late.
QString writeWholeFiles(const std::vector<std::pair<QString, QByteArray>>& files) {
    std::vector<std::unique_ptr<WholeFile>> written;
    for (const auto& [path, bytes] : files) {
        auto file = std::make_unique<WholeFile>(path);
        if (!file->write(bytes) || !file->finish())
            return file->error();
        written.push_back(std::move(file));
    }
    for (const auto& file : written)
        if (!file->commit())
            return file->error();
    return {};
}

} // namespace quorin
