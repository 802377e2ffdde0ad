// One board opened from Python: its session (session/BoardSession.h), its capture, and the
// recordings, sweeps and references it runs. Plain C++: Module.cpp
// turns it into the `quorin.Board` a script sees.
//
// Any Python thread may use a board. Its calls run without the interpreter lock (python/Waiting.h);
// its session is used under one mutex, held for short steps only and never while the interpreter lock
// is taken; waits for frames hold neither.
#pragma once

#include "acquisition/FrameQueue.h"
#include "acquisition/RecordingMetadata.h"
#include "acquisition/ReferenceCollection.h"
#include "acquisition/SweepDatasets.h"
#include "python/Runtime.h"
#include "session/BoardSession.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorin::python {

class BackendUse;

class Board {
public:
    // The listed board of this serial number (the first listed when empty), on real boards or on the
    // simulated ones, whose light is then `scene` when given. BoardNotFound, BoardError.
    static std::shared_ptr<Board> open(const QString& serial, bool simulated,
                                       std::optional<sim::LightSource> scene);
    Board(std::unique_ptr<BoardSession> session, std::unique_ptr<BackendUse> backend);
    ~Board(); // close()
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Stops the capture, closes any recording's file and the board. Later calls raise BoardError.
    void close();
    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    const std::string& serial() const { return serial_; }

    // What the board holds, and what a recording would say of it.
    BoardState state() const;
    RecordingMetadata description() const;

    // Settings: a running capture pauses for them and goes on with the new conversion; refused while a
    // recording, sweep or reference runs. BoardLost when the board does not take them.
    void setRange(int range);
    void setChip(ChipType chip);
    void setVoltage(std::size_t slot, double volts);
    void applyPreset(const BoardPreset& preset);

    // Every frame from now on goes to the queue. The capture starts with the first frame wanted and runs
    // on (a script taking frame after frame waits for no start) until a setting pauses it, with nothing
    // waiting for frames, or the board is closed.
    void subscribe(const std::shared_ptr<FrameQueue>& queue);
    void unsubscribe(const std::shared_ptr<FrameQueue>& queue);
    // The next frame of a subscribed queue, waited for at most
    // `bound`, or the board's own bound when none is given. Adds the frames the queue could not take to
    // `skipped`. BoardLost, BoardError ("No data from the board"), KeyboardInterrupt.
    CapturedFramePtr nextFrame(FrameQueue& queue, std::optional<std::chrono::milliseconds> bound,
                               std::uint64_t& skipped);
    // What the board held during this capture (null when it is too long ago).
    std::shared_ptr<const RecordingMetadata> aboutCapture(std::uint64_t capture) const;

    // `frames` frames into an HDF5 recording file at `path`, the station's layout.
    void record(const QString& path, int frames);
    // The sweep of one DAC channel (session/VoltageSweep.h); `out`: its file, or empty for none.
    SweepSummary sweep(std::size_t slot, std::vector<double> voltages, int framesPerStep, const QString& out);
    // A Full-OFF / Full-ON reference into ./Calibration; the files written.
    QStringList reference(Reference kind);
    // The pixel health of this board's last Full-OFF and Full-ON references, as pixel_health.json.
    QJsonObject pixelHealth() const;

    // The simulated board behind this one; null for a real board.
    std::shared_ptr<sim::SimulatedBoard> simulator() const { return simulator_; }

private:
    enum class Activity { None, Recording, Sweep, Reference };

    void checkUsableLocked() const;
    template <typename Setting> void applySetting(Setting setting);
    void startCaptureLocked();
    void acquireCaptureLocked();
    void resumeCaptureLocked();
    bool lost() const;
    bool gone() const;
    std::chrono::milliseconds frameBoundLocked() const;
    void endActivity(bool stopCapture);
    [[noreturn]] void raiseEnd(bool stalled) const;

    mutable std::mutex mutex_;
    std::unique_ptr<BoardSession> session_; // lives as long as the board: waits read its capture
    std::unique_ptr<BackendUse> backend_;
    const std::string serial_;
    std::shared_ptr<sim::SimulatedBoard> simulator_;
    std::atomic<bool> open_{true};
    Activity activity_ = Activity::None;
    int captureUsers_ = 0; // queues, recordings, sweeps and references waiting for frames
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const RecordingMetadata>>> captures_;
};

} // namespace quorin::python
