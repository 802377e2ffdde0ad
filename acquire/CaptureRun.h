// One capture of quorin-acquire on the station's acquisition thread: started on the open board, the
// event loop run until the command has what it needs, a stop signal arrives or the board is lost, and
// stopped as the station's capture button stops it.
#pragma once

#include "acquire/StopSignals.h"
#include "session/BoardSession.h"

#include <chrono>
#include <functional>
#include <optional>

namespace quorin::acquire {

class CaptureRun {
public:
    // The board's own capture: its frames carry what the board holds.
    CaptureRun(BoardSession& board, StopSignals& stop);
    ~CaptureRun(); // stops the capture and drains the exports

    Quorin_VideoThread& thread() { return board_.capture(); }

    enum class End { Done, Stopped, Lost, TimeUp };
    // Starts the capture (when it is not running) and runs the event loop until `done` holds after one
    // of the thread's signals, a stop is requested, the board is lost, or `limit` has passed.
    End runUntil(const std::function<bool()>& done,
                 std::optional<std::chrono::milliseconds> limit = std::nullopt);
    // The loop's end as the station's stop ends it: then the apply command. False when the loop did not
    // end within its bound.
    bool stop();

private:
    BoardSession& board_;
    StopSignals& stopSignals_;
    QObject context_; // the thread's connections of this run end with it
    bool lost_ = false;
};

} // namespace quorin::acquire
