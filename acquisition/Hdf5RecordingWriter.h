// The HDF5 recording written on its own thread, so the acquisition loop never waits for the disk.
// Frames come through a bounded queue: when the disk falls behind and the queue is full, or a write
// fails, the writer stops taking frames and says so; the file keeps every frame written before.
#pragma once

#include "acquisition/CapturedFrame.h"
#include "acquisition/Hdf5RecordingFile.h"
#include "acquisition/RecordingMetadata.h"
#include "device/Bounds.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace quorin {

class Hdf5RecordingWriter {
public:
    // About two seconds of frames at 30 frames per second, 256 KiB each.
    static constexpr std::size_t defaultQueueFrames = 64;
    // Readers see a frame once the writer has flushed it: whenever it has caught up with the queue,
    // and at least this often while it catches up (a flush per frame would slow a backlog down).
    static constexpr int framesPerFlush = 16;

    // Creates the file on the calling thread (a failure shows at once in error()) and starts the
    // writing thread. `closeBound`: how long close() lets the queue drain.
    Hdf5RecordingWriter(const QString& path, const RecordingMetadata& metadata,
                        std::size_t queueFrames = defaultQueueFrames,
                        std::chrono::milliseconds closeBound = bounds::recordingCloseBound);
    ~Hdf5RecordingWriter(); // close()
    Hdf5RecordingWriter(const Hdf5RecordingWriter&) = delete;
    Hdf5RecordingWriter& operator=(const Hdf5RecordingWriter&) = delete;

    const QString& path() const { return path_; }

    // Any thread, never waits. Queues the frame and returns true; returns false, and the frame is
    // not recorded, once the writer has failed or is closing. A full queue is a failure.
    bool push(CapturedFramePtr frame);

    bool failed() const;
    // "Cannot write <path>: <why>" after the first failure; empty until then.
    QString error() const;
    std::uint64_t framesWritten() const;
    std::size_t framesQueued() const;

    struct Outcome {
        std::uint64_t frames = 0; // what the file holds
        QString error;            // empty when every frame pushed was written and the file closed whole
    };
    // Takes no more frames, writes those queued, closes the file and joins the thread. Frames still
    // queued when the close bound has passed are not written, and that is an error; the file is
    // closed valid all the same, once the frame being written is in.
    // The second and later calls return the same outcome.
    Outcome close();

private:
    void run();
    void failWith(const QString& message); // with mutex_ held

    const QString path_;
    const std::size_t capacity_;
    const std::chrono::milliseconds closeBound_;
    Hdf5RecordingFile file_; // the writing thread's alone once it runs

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the writing thread: a frame, or the close
    std::condition_variable finished_; // close(): the writing thread is done
    std::deque<CapturedFramePtr> queue_;
    QString error_;
    std::uint64_t written_ = 0;
    bool closing_ = false; // no more frames taken
    bool abandon_ = false; // the close bound passed: the queue is dropped
    bool done_ = false;    // the file is closed
    std::thread thread_;
};

} // namespace quorin
