/*
 * Runs one board for Python scripts on top of its BoardSession, with every touch of the session
 * under `mutex_` for short steps and all waiting done outside it through waitUnlocked.
 * `captureUsers_` counts the queues and activities that want frames: the first one starts the
 * capture, and resumeCaptureLocked restarts it after a stop only while that count is above zero
 * and the board is not gone. A recording, sweep or reference sets `activity_`, which makes
 * checkUsableLocked refuse settings and other activities until endActivity or the reference's
 * abandon step clears it. Waits poll in rounds bounded by signalCheckInterval, use FrameFlow to
 * notice when frames stop, and report why they ended through raiseEnd. `captures_` keeps the
 * metadata of the newest captures by number so frames can be described after settings change.
 */
#include "python/Board.h"

#include "acquisition/CalibrationFiles.h"
#include "acquisition/ReferenceStamp.h"
#include "device/Bounds.h"
#include "measure/PixelHealthReport.h"
#include "python/Waiting.h"
#include "session/RecordingDescription.h"
#include "session/ReferenceTaking.h"
#include "session/VoltageSweep.h"

#include <thread>

namespace quorin::python {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How often a wait that has no frame queue looks whether its work is done.
constexpr auto pollInterval = 5ms;
// What a board remembers of its captures for the frames still on their way to a script.
constexpr std::size_t capturesRemembered = 16;

// Turns a setting's outcome into the script's exception. Done returns, NotOpen and CaptureRunning
// become BoardError, and Failed falls through to BoardLost, as does any value outside the enum,
// since the switch has no default.
void raiseFor(Applied applied) {
    switch (applied) {
    case Applied::Done:
        return;
    case Applied::NotOpen:
        throw BoardError("The board is closed");
    case Applied::CaptureRunning:
        throw BoardError("The capture runs");
    case Applied::Failed:
        break;
    }
    throw BoardLost("Cannot reach the board");
}

// Whether frames still come: the capture's counts, looked at between waits. A frame of any capture,
// also one started since, counts.
class FrameFlow {
public:
    // The counts and the clock are taken at construction, so the bound runs from when the wait
    // begins, not from the last frame before it.
    FrameFlow(const Quorin_VideoThread& capture, std::chrono::milliseconds bound)
        : capture_(capture), bound_(bound), counts_(counts()), since_(Clock::now()) {}
    // Only samples when called, so a caller must call it repeatedly. Any change in either count
    // restarts the clock. Example: with a bound of 300 ms and counts unchanged since the start, a
    // call at 301 ms returns true.
    bool stalled() {
        if (const auto now = counts(); now != counts_) {
            counts_ = now;
            since_ = Clock::now();
        }
        return Clock::now() - since_ > bound_;
    }

private:
    // The capture number is part of the pair, so starting a new capture counts as a change even if
    // its received count equals the old one.
    std::pair<std::uint64_t, std::uint64_t> counts() const {
        return {capture_.captureNumber(), capture_.framesReceived()};
    }
    const Quorin_VideoThread& capture_;
    const std::chrono::milliseconds bound_;
    std::pair<std::uint64_t, std::uint64_t> counts_;
    Clock::time_point since_;
};

} // namespace

// The backend is set up before the listed board is opened. If opening is refused, it is dropped
// with the exception; otherwise the board owns it until close(). NotListed becomes BoardNotFound,
// and any other refusal becomes BoardError.
std::shared_ptr<Board> Board::open(const QString& serial, bool simulated,
                                   std::optional<sim::LightSource> scene) {
    auto backend = std::make_unique<BackendUse>(simulated);
    auto opened = openListedBoard(serial);
    if (const auto* refused = std::get_if<OpenRefusal>(&opened)) {
        if (refused->kind == OpenRefusal::NotListed)
            throw BoardNotFound(refused->message.toStdString());
        throw BoardError(refused->message.toStdString());
    }
    auto board = std::make_shared<Board>(std::move(std::get<std::unique_ptr<BoardSession>>(opened)),
                                         std::move(backend));
    // A scene only applies to a simulated board; for a real board `simulator_` is null and the
    // scene is ignored.
    if (scene && board->simulator_)
        board->simulator_->setLightSource(*scene);
    return board;
}

// `serial_` is read from the session and then used to find the simulated board. This works only
// because the header declares `session_`, `backend_`, `serial_` and `simulator_` in this order.
Board::Board(std::unique_ptr<BoardSession> session, std::unique_ptr<BackendUse> backend)
    : session_(std::move(session)), backend_(std::move(backend)), serial_(session_->serial()),
      simulator_(simulatedBoard(serial_)) {}

Board::~Board() {
    close();
}

void Board::close() {
    std::lock_guard lock(mutex_);
    // The exchange makes close run once: later calls, including the destructor after an explicit
    // close, return here.
    if (!open_.exchange(false, std::memory_order_acq_rel))
        return;
    session_->close();
    session_->capture().finishExports();
    backend_.reset();
}

// Expects `mutex_` to be held. The order of the checks decides the message: a closed board comes
// first, then a running activity, then a lost connection.
void Board::checkUsableLocked() const {
    if (!isOpen())
        throw BoardError("The board is closed");
    switch (activity_) {
    case Activity::None:
        break;
    case Activity::Recording:
        throw BoardError("A recording runs on this board");
    case Activity::Sweep:
        throw BoardError("A sweep runs on this board");
    case Activity::Reference:
        throw BoardError("A reference runs on this board");
    }
    if (lost())
        throw BoardLost("Lost connection to the board");
}

BoardState Board::state() const {
    std::lock_guard lock(mutex_);
    return session_->state();
}

RecordingMetadata Board::description() const {
    std::lock_guard lock(mutex_);
    // Empty title and zero frames: the description a recording would carry, without any file.
    return describeRecording(*session_, {}, 0);
}

// The capture pauses for the setting: no setting reaches a board while its capture runs.
template <typename Setting> void Board::applySetting(Setting setting) {
    std::lock_guard lock(mutex_);
    checkUsableLocked();
    // The capture stops unconditionally. resumeCaptureLocked restarts it only if someone still
    // wants frames. The outcome is raised only after that resume, so even a failed setting leaves
    // the capture as wanted.
    session_->stopCapture();
    const Applied applied = setting(*session_);
    resumeCaptureLocked();
    raiseFor(applied);
}

void Board::setRange(int range) {
    applySetting([range](BoardSession& session) { return session.applyRange(range); });
}

void Board::setChip(ChipType chip) {
    applySetting([chip](BoardSession& session) { return session.applyChip(chip); });
}

void Board::setVoltage(std::size_t slot, double volts) {
    applySetting([slot, volts](BoardSession& session) { return session.setDacVoltage(slot, volts); });
}

void Board::applyPreset(const BoardPreset& preset) {
    applySetting([&preset](BoardSession& session) { return session.applyPreset(preset); });
}

// Each capture is remembered with what the board held for it: its frames' metadata.
void Board::startCaptureLocked() {
    session_->startCapture();
    // The number is read after startCapture, so it belongs to the new capture. The metadata is
    // taken now, under the mutex, so later settings cannot change what this capture is said to
    // have held.
    captures_.emplace_back(session_->capture().captureNumber(),
                           std::make_shared<const RecordingMetadata>(describeRecording(*session_, {}, 0)));
    // Only the 16 newest are kept; aboutCapture returns null for older ones.
    if (captures_.size() > capturesRemembered)
        captures_.pop_front();
}

// Each user counts once. The matching decrement happens in unsubscribe, endActivity or the
// reference's abandon step. Only a user that finds the capture stopped starts it.
void Board::acquireCaptureLocked() {
    ++captureUsers_;
    if (!session_->captureRunning())
        startCaptureLocked();
}

// After a stop that others did not ask for: the capture goes on for those that want frames.
void Board::resumeCaptureLocked() {
    // The gone() check keeps a closed or lost board from starting a capture.
    if (captureUsers_ > 0 && !gone() && !session_->captureRunning())
        startCaptureLocked();
}

// The capture's loop met a failing driver call while it was wanted. Stays so: a lost board's capture
// is not started again.
bool Board::lost() const {
    // Idle alone is not enough, because a capture also idles when stopped on purpose;
    // lostWhileWanted tells the two apart.
    const Quorin_VideoThread& capture = session_->capture();
    return capture.captureState() == CaptureState::Idle && capture.lostWhileWanted();
}

// No frame will come: the board was closed or lost.
bool Board::gone() const {
    return !isOpen() || lost();
}

std::chrono::milliseconds Board::frameBoundLocked() const {
    // A multiple of the silence bound for the slowest frame period, rounded up to whole
    // milliseconds so truncation never shortens it.
    return std::chrono::ceil<std::chrono::milliseconds>(
        bounds::scriptFrameWaitSilences * bounds::frameSilenceBound(session_->state().longestFramePeriod()));
}

// Unlike checkUsableLocked, a running activity does not refuse a subscription, so a queue may take
// frames during a recording, sweep or reference.
void Board::subscribe(const std::shared_ptr<FrameQueue>& queue) {
    std::lock_guard lock(mutex_);
    if (!isOpen())
        throw BoardError("The board is closed");
    if (lost())
        throw BoardLost("Lost connection to the board");
    session_->capture().addFrameQueue(queue);
    acquireCaptureLocked();
}

void Board::unsubscribe(const std::shared_ptr<FrameQueue>& queue) {
    // There is no open check: FrameIterator::close may call this after the board closed. The count
    // drops so that a later resume does not start a capture for this queue.
    std::lock_guard lock(mutex_);
    session_->capture().removeFrameQueue(queue);
    --captureUsers_;
}

CapturedFramePtr Board::nextFrame(FrameQueue& queue, std::optional<std::chrono::milliseconds> bound,
                                  std::uint64_t& skipped) {
    {
        std::lock_guard lock(mutex_);
        // The default bound depends on session state, so it is read under the mutex; the wait
        // below holds no lock.
        if (!bound)
            bound = frameBoundLocked();
    }
    const auto deadline = Clock::now() + *bound;
    CapturedFramePtr frame;
    waitUnlocked([&] {
        // Each take waits at most signalCheckInterval, or the bound if that is shorter, so control
        // returns to waitUnlocked at least that often.
        FrameQueue::Taken taken = queue.take(std::min(signalCheckInterval, *bound));
        skipped += taken.skipped;
        frame = std::move(taken.frame);
        // A frame that arrived is returned even if the board went away during the same round.
        return frame || gone() || Clock::now() >= deadline;
    });
    if (frame)
        return frame;
    // An end without a frame is reported as a stall, but raiseEnd names a closed or lost board
    // first.
    raiseEnd(true);
}

// Why frames stopped coming.
void Board::raiseEnd(bool stalled) const {
    // Checked in this order so that a close or a loss is named rather than a generic stall.
    if (!isOpen())
        throw BoardError("The board is closed");
    if (lost())
        throw BoardLost("Lost connection to the board");
    if (stalled)
        throw BoardError("No data from the board");
    throw BoardError("The capture ended");
}

std::shared_ptr<const RecordingMetadata> Board::aboutCapture(std::uint64_t capture) const {
    std::lock_guard lock(mutex_);
    // Linear search over at most 16 entries.
    for (const auto& [number, about] : captures_)
        if (number == capture)
            return about;
    return nullptr;
}

// A recording, sweep or reference is over; one that stops the capture to end leaves it running for
// the others that want frames.
void Board::endActivity(bool stopCapture) {
    // Gives back the user count that acquireCaptureLocked or sweep took. With stopCapture set, the
    // capture stops, which closes a recording's file, and restarts only if queues still want
    // frames.
    std::lock_guard lock(mutex_);
    activity_ = Activity::None;
    --captureUsers_;
    if (stopCapture) {
        session_->stopCapture();
        resumeCaptureLocked();
    }
}

// The recording ends with its N-th frame, or with its capture (a loss, a stall, Ctrl+C), each time with
// its file closed valid.
void Board::record(const QString& path, int frames) {
    // Taken without the mutex; this is valid because `session_` lives as long as the board.
    Recorder& recorder = session_->capture().recorder();
    int before = 0;
    std::chrono::milliseconds bound{};
    {
        std::lock_guard lock(mutex_);
        checkUsableLocked();
        RecordingPlan plan;
        plan.frames = frames;
        plan.csv = false;
        // The file is created and described before arming, so an unwritable path fails before the
        // activity, count or capture change.
        plan.hdf5 = std::make_unique<Hdf5RecordingWriter>(
            path, describeRecording(*session_, recordingFileTitle(path), frames));
        if (plan.hdf5->failed())
            throw FileError(plan.hdf5->error().toStdString());
        // Snapshot of the export serial: the recording has ended once this value differs.
        before = recorder.lastExport().serial;
        recorder.arm(std::move(plan));
        activity_ = Activity::Recording;
        acquireCaptureLocked();
        bound = frameBoundLocked();
    }
    FrameFlow flow(session_->capture(), bound);
    bool stalled = false;
    const auto ended = [&] { return recorder.lastExport().serial != before; };
    const auto endRecording = [&] {
        endActivity(true); // the file closes with its capture
        session_->capture().finishExports();
    };
    waitUnlocked(
        [&] {
            // Polls every 5 ms for up to signalCheckInterval, then returns false so control goes
            // back to waitUnlocked between rounds.
            for (auto until = Clock::now() + signalCheckInterval; Clock::now() < until;) {
                if (ended())
                    return true;
                // An assignment, not a comparison: it records whether the loop ended because
                // frames stopped.
                if ((stalled = flow.stalled()))
                    return true;
                std::this_thread::sleep_for(pollInterval);
            }
            return false;
        },
        endRecording);
    // No new export means the recording did not finish. Its capture is stopped so the file closes,
    // then the cause is raised.
    if (!ended()) {
        endRecording();
        raiseEnd(stalled);
    }
    // On success the capture keeps running; only the activity and its user count are released.
    endActivity(false);
    const Recorder::ExportReport report = recorder.lastExport();
    if (report.boardLost)
        throw BoardLost("Lost connection to the board");
    if (report.failed)
        throw FileError((report.failures.isEmpty() ? QStringLiteral("Cannot write ") + path
                                                   : report.failures.join(QStringLiteral("; ")))
                            .toStdString());
    // Fewer frames than requested, with no failure reported, means the capture ended early.
    // raiseEnd then names a closed or lost board, or an ended capture.
    if (report.frames < report.requested)
        raiseEnd(false);
}

SweepSummary Board::sweep(std::size_t slot, std::vector<double> voltages, int framesPerStep,
                          const QString& out) {
    const auto queue = std::make_shared<FrameQueue>();
    std::chrono::milliseconds bound{};
    {
        std::lock_guard lock(mutex_);
        checkUsableLocked();
        activity_ = Activity::Sweep;
        // Counted without starting the capture: each step starts its own capture once its voltage
        // is applied.
        ++captureUsers_;
        session_->capture().addFrameQueue(queue);
        bound = frameBoundLocked();
    }
    VoltageSweep sweep(*session_, slot, std::move(voltages), framesPerStep, out);
    QStringList errors;
    const auto endSweep = [&] {
        session_->capture().removeFrameQueue(queue);
        endActivity(true);
        errors = sweep.finish();
    };
    Applied applied = Applied::Done;
    bool stalled = false;
    // The loop stops on completion, a stall, the board going away, or a step that could not be
    // applied.
    while (!sweep.finished() && !stalled && !gone()) {
        {
            std::lock_guard lock(mutex_);
            applied = sweep.beginStep();
            // A capture starts only if the step applied and the file is fine. A refused step
            // breaks out below; a file error ends the sweep at once.
            if (applied == Applied::Done && sweep.fileError().isEmpty())
                startCaptureLocked();
        }
        if (applied != Applied::Done)
            break;
        if (const QString error = sweep.fileError(); !error.isEmpty()) {
            endSweep();
            throw FileError(error.toStdString());
        }
        // A fresh FrameFlow for each step, so the stall clock restarts with that step's capture.
        FrameFlow flow(session_->capture(), bound);
        waitUnlocked(
            [&] {
                // The frame taken goes to the sweep, null when none came within the interval.
                sweep.offer(queue->take(signalCheckInterval).frame);
                return sweep.stepComplete() || gone() || (stalled = flow.stalled());
            },
            endSweep);
        sweep.endStep();
    }
    // Every exit from the loop passes here. It removes the queue, stops the capture for the other
    // users to resume, and collects the file errors.
    endSweep();
    // Causes are reported in this order: file errors, then frames that stopped, then a refused
    // step.
    if (!errors.isEmpty())
        throw FileError(errors.join(QStringLiteral("; ")).toStdString());
    if (gone() || stalled)
        raiseEnd(stalled);
    raiseFor(applied);
    return sweep.summary();
}

QStringList Board::reference(Reference kind) {
    std::unique_ptr<ReferenceTaking> taking;
    std::chrono::milliseconds bound{};
    {
        std::lock_guard lock(mutex_);
        checkUsableLocked();
        // Set up under the mutex. An error here is raised before the activity or user count
        // change, so the board is left as it was.
        taking = std::make_unique<ReferenceTaking>(*session_, kind);
        if (!taking->error().isEmpty())
            throw FileError(taking->error().toStdString());
        activity_ = Activity::Reference;
        acquireCaptureLocked();
        bound = frameBoundLocked();
    }
    FrameFlow flow(session_->capture(), bound);
    bool stalled = false;
    // An unfinished collection is dropped with the frames it had, so the next one starts afresh.
    const auto abandon = [&] {
        std::lock_guard lock(mutex_);
        // The capture stops before the collection is dropped, then resumes for any remaining
        // users.
        session_->stopCapture();
        session_->capture().abandonReference();
        activity_ = Activity::None;
        --captureUsers_;
        resumeCaptureLocked();
    };
    waitUnlocked(
        [&] {
            for (auto until = Clock::now() + signalCheckInterval; Clock::now() < until;) {
                if (taking->finished() || gone() || (stalled = flow.stalled()))
                    return true;
                std::this_thread::sleep_for(pollInterval);
            }
            return false;
        },
        abandon);
    // An unfinished collection is abandoned before the cause is raised, so its frames do not carry
    // over.
    if (!taking->finished()) {
        abandon();
        raiseEnd(stalled);
    }
    // Once finished, the capture is left running; the files are then written under the mutex.
    endActivity(false);
    QStringList unwritten;
    {
        std::lock_guard lock(mutex_);
        unwritten = taking->finish();
    }
    if (!unwritten.isEmpty())
        throw FileError(unwritten.join(QStringLiteral("; ")).toStdString());
    const CalibrationPaths paths = calibrationPaths(kind);
    // The paths where this kind's files were written, plus the reference stamp.
    return {paths.meanFile, paths.currentFile, referenceStampPath()};
}

QJsonObject Board::pixelHealth() const {
    std::optional<measure::PixelHealth> health;
    Orientation orientation;
    {
        std::lock_guard lock(mutex_);
        // Health and orientation are read under one lock so they describe the same state; the JSON
        // is built after the lock is released.
        health = measure::referencesHealth(session_->capture());
        orientation = session_->capture().orientation();
    }
    if (!health)
        throw BoardError("No defect map: take a Full-OFF and a Full-ON reference");
    return measure::pixelHealthJson(*health, orientation);
}

} // namespace quorin::python
