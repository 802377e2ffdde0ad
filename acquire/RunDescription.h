// What the commands share about a run: the calibration maps of --calibrated, the exit code of the
// capture's end, the title of its file. (A file's description of the run is the station's:
// session/RecordingDescription.h.)
#pragma once

#include "acquire/Board.h"
#include "acquire/CaptureRun.h"

#include <QString>

#include <optional>

namespace quorin::acquire {

// The level maps from the two mean files in ./Calibration, as the station's "Calibration" toggle
// loads them; bad usage when one is missing, OutputFailed when one cannot be used (damaged).
std::optional<Failure> loadCalibration(Quorin_VideoThread& thread);

// Interrupted (130) for a stop signal, BoardLost for a lost board, Done otherwise; with a message for
// the lost board.
int exitCodeOf(CaptureRun::End end);

} // namespace quorin::acquire
