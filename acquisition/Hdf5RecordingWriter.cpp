#include "acquisition/Hdf5RecordingWriter.h"

#include <utility>

namespace quorin {

Hdf5RecordingWriter::Hdf5RecordingWriter(const QString& path, const RecordingMetadata& metadata,
                                         std::size_t queueFrames, std::chrono::milliseconds closeBound)
    : path_(path), capacity_(queueFrames), closeBound_(closeBound), file_(path, metadata) {
    if (file_.failed()) {
        error_ = file_.error();
        closing_ = done_ = true;
        return;
    }
    thread_ = std::thread(&Hdf5RecordingWriter::run, this);
}

Hdf5RecordingWriter::~Hdf5RecordingWriter() {
    close();
}

bool Hdf5RecordingWriter::push(CapturedFramePtr frame) {
    std::lock_guard lock(mutex_);
    if (!frame || closing_ || !error_.isEmpty())
        return false;
    if (queue_.size() >= capacity_) {
        failWith(QStringLiteral("Cannot write %1: the disk fell behind the board").arg(path_));
        return false;
    }
    queue_.push_back(std::move(frame));
    wake_.notify_one();
    return true;
}

bool Hdf5RecordingWriter::failed() const {
    std::lock_guard lock(mutex_);
    return !error_.isEmpty();
}

QString Hdf5RecordingWriter::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::uint64_t Hdf5RecordingWriter::framesWritten() const {
    std::lock_guard lock(mutex_);
    return written_;
}

std::size_t Hdf5RecordingWriter::framesQueued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Hdf5RecordingWriter::failWith(const QString& message) {
    if (error_.isEmpty())
        error_ = message;
}

// Frames are written in the order they came until the queue is empty and the close asked for, or a
// write fails; frames still queued after a failed write cannot reach the file and are let go.
void Hdf5RecordingWriter::run() {
    std::unique_lock lock(mutex_);
    int unflushed = 0;
    for (;;) {
        wake_.wait(lock, [&] { return !queue_.empty() || closing_; });
        if (queue_.empty() || abandon_)
            break;
        CapturedFramePtr frame = std::move(queue_.front());
        queue_.pop_front();
        const bool flush = queue_.empty() || ++unflushed >= framesPerFlush;
        if (flush)
            unflushed = 0;
        lock.unlock();
        const bool written = file_.append(*frame, flush);
        const bool failed = file_.failed(); // the frame may be in, with no room left for the next
        frame.reset();                      // the last owner frees 256 KiB: outside the lock
        lock.lock();
        written_ += written ? 1 : 0;
        if (failed) {
            failWith(file_.error());
            break;
        }
    }
    std::deque<CapturedFramePtr> unwritten = std::exchange(queue_, {});
    lock.unlock();
    unwritten.clear();
    const bool closed = file_.close();
    lock.lock();
    if (!closed)
        failWith(file_.error());
    done_ = true;
    finished_.notify_all();
}

Hdf5RecordingWriter::Outcome Hdf5RecordingWriter::close() {
    {
        std::unique_lock lock(mutex_);
        closing_ = true;
        wake_.notify_one();
        if (!finished_.wait_for(lock, closeBound_, [&] { return done_; })) {
            failWith(QStringLiteral("Cannot write %1: the disk fell behind the board").arg(path_));
            abandon_ = true; // the frame being written is finished, the rest dropped
        }
    }
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(mutex_);
    return {written_, error_};
}

} // namespace quorin
