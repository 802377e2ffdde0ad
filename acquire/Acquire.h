// quorin-acquire's commands on the installed driver backend: list, record, reference and sweep.
#pragma once

#include "acquire/AcquireOptions.h"

namespace quorin {
class BoardSession;
}

namespace quorin::acquire {

class StopSignals;

// Runs the command and returns its exit code. Boards listed go to standard output; messages,
// progress and the summary to standard error.
int runAcquire(const AcquireOptions& options);

// The commands on an open, configured board.
int record(const AcquireOptions& options, BoardSession& board, StopSignals& stop);
int takeReference(const AcquireOptions& options, BoardSession& board, StopSignals& stop);
int sweep(const AcquireOptions& options, BoardSession& board, StopSignals& stop);

// "quorin-acquire: <message>" on standard error; returns `code`.
int failWith(int code, const QString& message);

} // namespace quorin::acquire
