// Waiting on a board from Python. The board's calls run without the interpreter lock, so other Python
// threads go on; a wait takes the lock back between its steps only to run Python's signal handlers, so
// Ctrl+C ends any wait.
#pragma once

#include <chrono>
#include <functional>

namespace quorin::python {

inline constexpr std::chrono::milliseconds signalCheckInterval{50};

// Called without the interpreter lock. Runs `step` until it returns true; a step waits at most
// signalCheckInterval. A signal handler's exception (KeyboardInterrupt) is raised once `interrupted`
// has run, so that a file being written is closed first.
void waitUnlocked(const std::function<bool()>& step, const std::function<void()>& interrupted = {});

} // namespace quorin::python
