// What the commands share about a run: the file's description of it, the calibration maps of
// --calibrated, and the exit code of the capture's end.
#pragma once

#include "acquire/BoardSession.h"
#include "acquire/CaptureRun.h"
#include "acquisition/RecordingMetadata.h"

#include <optional>

namespace quorin::acquire {

// The board, its settings as this run gave them, the conversion and maps of the capture, the program.
RecordingMetadata describeRun(const BoardSession& board, Quorin_VideoThread& thread,
                              std::uint64_t framesRequested);

// The level maps from the two mean files in ./Calibration, as the station's "Calibration" toggle
// loads them; bad usage when one is missing.
std::optional<Failure> loadCalibration(Quorin_VideoThread& thread);

// Interrupted (130) for a stop signal, BoardLost for a lost board, Done otherwise; with a message for
// the lost board.
int exitCodeOf(CaptureRun::End end);

} // namespace quorin::acquire
