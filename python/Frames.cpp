/*
 * Turns captured frames into Python objects. A Frame holds one shared captured frame and makes its
 * numpy arrays on first use, each read-only and backed by a capsule that keeps its memory alive.
 * Its metadata comes from what the board held during the frame's capture, overridden by the
 * frame's own conversion and orientation. A FrameIterator subscribes its own queue when built and
 * unsubscribes once, when closed, when its count is reached or when destroyed; it waits for frames
 * with the interpreter lock released. grabFrame is a one-frame iterator.
 */
#include "python/Frames.h"

#include "acquisition/FrameCurrents.h"
#include "acquisition/FrameFormat.h"

#include <vector>

namespace py = pybind11;

namespace quorin::python {
namespace {

constexpr py::ssize_t side = frame::side;

// A read-only 256 × 256 view of `data`, whose memory `owner` keeps.
template <typename T> py::array readOnlyPicture(const T* data, py::capsule owner) {
    // No copy is made: the array points into `data` with the capsule as its base, so the owner is
    // freed only when the last view is dropped.
    py::array_t<T> array({side, side}, data, std::move(owner));
    array.attr("setflags")(py::arg("write") = false);
    return array;
}

double wallSeconds(std::chrono::steady_clock::time_point when) {
    using namespace std::chrono;
    // Steady time is turned into wall time by subtracting the frame's age from the current wall
    // clock. Example: a frame 40 ms old gets the system time 40 ms ago.
    const auto wall = system_clock::now() - duration_cast<system_clock::duration>(steady_clock::now() - when);
    return duration<double>(wall.time_since_epoch()).count();
}

} // namespace

py::dict metadataDict(const RecordingMetadata& m) {
    py::dict d;
    const auto setText = [&d](const char* key, const QString& text) {
        // Empty text means not known, so the key is left out.
        if (!text.isEmpty())
            d[key] = text.toStdString();
    };
    d["boardSerial"] = m.boardSerial.toStdString();
    setText("currentRange", m.currentRange);
    d["rangeFactor"] = m.rangeFactor;
    d["int0Time"] = m.int0Time;
    setText("chipType", m.chipType);
    if (m.frameRate)
        d["frameRate"] = *m.frameRate;
    if (m.cfgReg)
        d["CFG_REG"] = *m.cfgReg;
    setText("mode", m.mode);
    d["calibrationMapsInUse"] = m.calibrationMapsInUse ? 1 : 0;
    d["displayRotation"] = m.orientation.rotation;
    d["displayMirror"] = m.orientation.mirror ? 1 : 0;
    d["programVersion"] = m.programVersion.toStdString();
    for (const DacVoltage& dac : m.dacVoltages)
        d[py::str("dac_" + dac.channel.toStdString())] = dac.volts;
    return d;
}

Frame::Frame(CapturedFramePtr frame, std::shared_ptr<const RecordingMetadata> about,
             const std::string& serial)
    : frame_(std::move(frame)), about_(std::move(about)), serial_(serial), time_(wallSeconds(frame_->time)) {}

py::array Frame::raw() {
    if (!raw_)
        raw_ = readOnlyPicture(frame_->samples.data(),
                               py::capsule(new CapturedFramePtr(frame_), [](void* pinned) {
                                   delete static_cast<CapturedFramePtr*>(pinned);
                               }));
    return raw_;
}

py::array Frame::current() {
    if (!current_) {
        // The currents are computed once into a heap vector that the capsule owns.
        auto* currents = new std::vector<float>(frame::pixelCount);
        frameCurrents(*frame_, *currents);
        current_ = readOnlyPicture(currents->data(), py::capsule(currents, [](void* owned) {
                                       delete static_cast<std::vector<float>*>(owned);
                                   }));
    }
    return current_;
}

// The frame's own conversion and orientation stand, whatever the board holds since.
py::dict Frame::metadata() const {
    // Without capture metadata, only the serial is filled in besides the frame's own fields.
    RecordingMetadata m = about_ ? *about_ : RecordingMetadata{};
    if (!about_)
        m.boardSerial = QString::fromStdString(serial_);
    m.rangeFactor = frame_->conversion.rangeFactor;
    m.int0Time = frame_->conversion.int0Time;
    m.orientation = frame_->orientation;
    return metadataDict(m);
}

FrameIterator::FrameIterator(std::shared_ptr<Board> board, std::optional<std::uint64_t> count,
                             std::size_t queueFrames, std::optional<std::chrono::milliseconds> bound)
    : board_(std::move(board)), queue_(std::make_shared<FrameQueue>(queueFrames)), count_(count),
      bound_(bound) {
    board_->subscribe(queue_);
}

FrameIterator::~FrameIterator() {
    close();
}

void FrameIterator::close() {
    // The exchange makes close run once, so the destructor after an explicit close does nothing.
    if (std::exchange(closed_, true))
        return;
    board_->unsubscribe(queue_);
}

Frame FrameIterator::next() {
    CapturedFramePtr frame;
    {
        py::gil_scoped_release released;
        // When `count_` is empty the comparison is false, so an iterator with no count never stops
        // here.
        if (closed_ || received_ == count_) {
            close();
            throw py::stop_iteration();
        }
        frame = board_->nextFrame(*queue_, bound_, skipped_);
        if (++received_ == count_)
            close(); // the last one: no more frames are queued for it
    }
    // Looked up by capture number; null once the capture is older than the ones the board
    // remembers.
    return Frame(frame, board_->aboutCapture(frame->capture), board_->serial());
}

Frame grabFrame(const std::shared_ptr<Board>& board, std::optional<std::chrono::milliseconds> bound) {
    std::optional<FrameIterator> next;
    {
        py::gil_scoped_release released;
        // Count one with a queue of one frame, built without the interpreter lock because
        // subscribing takes the board's mutex and may start the capture.
        next.emplace(board, 1, 1, bound);
    }
    return next->next();
}

} // namespace quorin::python
