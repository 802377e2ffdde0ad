// One HDF5 recording file, written frame by frame on the calling thread:
//
//   /frames/current   float32 N × 256 × 256, nA (currentValue of each raw code), board pixel order
//   /frames/raw       uint32  N × 256 × 256, the 20-bit codes as received
//   /frames/time      float64 N, seconds since the first frame; attribute start: its UTC wall-clock time
//   /frames/sequence  uint64  N, the capture's frame numbers (a gap is a frame not recorded)
//   root attributes   the RecordingMetadata, and frameCount: the frames the file holds
//
// and the NeXus entry through which viewers (silx, h5web, PyMca, DAWN) open it as a picture:
//
//   @default = "entry"
//   /entry                      NXentry, @default = "data"; title (the recording's name), start_time
//                               and end_time (the first and the newest frame's UTC time, with a frame)
//   /entry/data                 NXdata, @signal = "current": current and raw, hard links to the frames;
//                               /frames/current carries @interpretation = "image"
//   /entry/instrument/detector  NXdetector, the board's description as on the root
//
// One chunk per frame. From the first frame on the file is in single-writer/multiple-reader mode:
// a frame appended with a flush reaches the file with every one before it, so readers see them, and
// frameCount follows. A failed write leaves the file as it was before that frame; closing keeps it
// valid.
#pragma once

#include "acquisition/CapturedFrame.h"
#include "acquisition/OutputLock.h"
#include "acquisition/RecordingMetadata.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorin {

// <path>/<name>_<N>_Frames.h5, built as UTF-8 like the recording's other files.
QString hdf5RecordingPath(const QByteArray& savePath, const QString& saveName, int saveNumber);

class Hdf5RecordingFile {
public:
    // Creates the file (replacing one of the same name) and writes the metadata. When that fails the
    // object is closed and error() says why. A file another program is writing is refused untouched
    // ("<path> is being written by another program"): the object keeps other writers away from its file
    // for as long as it lives, closed or not.
    Hdf5RecordingFile(const QString& path, const RecordingMetadata& metadata);
    ~Hdf5RecordingFile();
    Hdf5RecordingFile(const Hdf5RecordingFile&) = delete;
    Hdf5RecordingFile& operator=(const Hdf5RecordingFile&) = delete;

    const QString& path() const { return path_; }
    bool isOpen() const;
    bool failed() const { return !error_.isEmpty(); }
    // "Cannot write <path>: <why>" after the first failure; empty until then.
    const QString& error() const { return error_; }

    // Appends the frame and, with `flush`, flushes it to the file. False, and nothing more accepted,
    // once a write has failed; the frames before it stay in the file.
    bool append(const CapturedFrame& frame, bool flush = true);
    std::uint64_t frameCount() const { return frameCount_; }

    // Stores frameCount and closes. False when closing itself failed (error() says why; the disk
    // then holds what reached it). Safe to call more than once.
    bool close();

private:
    struct Handles;

    bool create(const RecordingMetadata& metadata);
    bool probeRoom();
    bool startAppending(const CapturedFrame& first);
    bool writeFrame(const CapturedFrame& frame, bool flush);
    bool reserveNextFrame();
    QString wallTimeOf(std::chrono::steady_clock::time_point frameTime) const;
    void rollBack();
    void fail(const QString& reason = {}); // the library's reason when none is given

    QString path_;
    QString error_;
    OutputLock lock_;
    std::unique_ptr<Handles> h_;
    std::uint64_t frameCount_ = 0;
    std::chrono::steady_clock::time_point firstTime_;
    qint64 firstWallTime_ = 0;                       // milliseconds since the epoch
    std::chrono::steady_clock::time_point lastTime_; // of the newest frame the file holds
    std::vector<float> currents_;                    // one frame, converted
};

} // namespace quorin
