// Frames as Python sees them: `quorin.Frame`, one captured frame whose numpy arrays pin its memory and
// are read-only (a frame handed to Python never changes), and `quorin.FrameIterator`, every frame of
// a board in order from a queue of its own, counting those it had no room for.
#pragma once

// Python's headers before Qt's, whose `slots` macro they would trip over.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "acquisition/CapturedFrame.h"
#include "acquisition/FrameQueue.h"
#include "acquisition/RecordingMetadata.h"
#include "python/Board.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace quorin::python {

// What a recording file's root attributes say, under the same names (boardSerial, currentRange,
// rangeFactor, int0Time, chipType, frameRate, CFG_REG, mode, calibrationMapsInUse, displayRotation,
// displayMirror, programVersion, dac_<channel>); a setting the board's holding of which is not known
// is left out, as the file leaves it out.
pybind11::dict metadataDict(const RecordingMetadata& metadata);

class Frame {
public:
    // `about`: what the board held during the frame's capture (null: only what the frame carries).
    Frame(CapturedFramePtr frame, std::shared_ptr<const RecordingMetadata> about, const std::string& serial);

    pybind11::array raw();                // uint32 256 × 256, the codes in the board's pixel order
    pybind11::array current();            // float32 256 × 256, nA, converted with the frame's own conversion
    double time() const { return time_; } // seconds since the epoch: when its last block arrived
    std::uint64_t sequence() const { return frame_->sequence; }
    std::uint64_t capture() const { return frame_->capture; }
    pybind11::dict metadata() const;
    const std::string& serial() const { return serial_; }

private:
    CapturedFramePtr frame_;
    std::shared_ptr<const RecordingMetadata> about_;
    std::string serial_;
    double time_;
    pybind11::object raw_, current_; // made on first use, then the same arrays every time
};

class FrameIterator {
public:
    // `count`: frames to give, none for no end; `bound`: the longest wait for one frame, none for the
    // board's own.
    FrameIterator(std::shared_ptr<Board> board, std::optional<std::uint64_t> count, std::size_t queueFrames,
                  std::optional<std::chrono::milliseconds> bound);
    ~FrameIterator();
    FrameIterator(const FrameIterator&) = delete;
    FrameIterator& operator=(const FrameIterator&) = delete;

    Frame next(); // pybind11::stop_iteration after the last
    // Takes no more frames.
    void close();
    std::uint64_t received() const { return received_; }
    std::uint64_t skipped() const { return skipped_; }

private:
    std::shared_ptr<Board> board_;
    std::shared_ptr<FrameQueue> queue_;
    std::optional<std::uint64_t> count_;
    std::optional<std::chrono::milliseconds> bound_;
    std::uint64_t received_ = 0;
    std::uint64_t skipped_ = 0;
    bool closed_ = false;
};

// The next frame the board publishes.
Frame grabFrame(const std::shared_ptr<Board>& board, std::optional<std::chrono::milliseconds> bound);

} // namespace quorin::python
