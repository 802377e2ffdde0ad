// An output being written has one writer. While it writes, the writer holds an advisory lock (flock)
// on a file beside the output, "<output>.lock" (lockFilePath); every writer of recordings in this system
// takes it first (the station, quorin-acquire, the Python module: the HDF5 file and the CSV data files), so a
// second one is refused before it touches the output. The kernel lets go of the lock when its holder
// ends, however it ends: a lock file left behind by a killed program locks nothing, and the next writer
// takes it over.
#pragma once

#include <QString>

namespace quorin {

class OutputLock {
public:
    OutputLock() = default; // holds nothing
    // Takes the lock of `output` without waiting; error() says why not.
    explicit OutputLock(const QString& output);
    ~OutputLock(); // lets go and removes the lock file
    OutputLock(OutputLock&& other) noexcept;
    OutputLock& operator=(OutputLock&& other) noexcept;
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // "<output> is being written by another program", or "Cannot write <output>: <reason>" when the lock
    // file cannot be made (nor could the output); empty while held.
    const QString& error() const { return error_; }

    // "<output>.lock"; for a name too long to take the suffix (a name holds at most 255 bytes), a hidden
    // file named by the name's digest beside it, so such an output is locked as any other.
    static QString lockFilePath(const QString& output);

private:
    void release();

    QString output_;
    QString error_;
    int fd_ = -1;
};

} // namespace quorin
