/*
 * Holds steps the commands share. loadCalibration checks that both mean files exist before the
 * thread loads them, so a missing file is bad usage while a file the thread rejects is an output
 * failure. exitCodeOf maps a capture's end to the exit code.
 */
#include "acquire/RunDescription.h"

#include "acquire/Acquire.h"
#include "acquisition/CalibrationFiles.h"
#include "session/RecordingDescription.h"

#include <QFileInfo>

namespace quorin::acquire {

std::optional<Failure> loadCalibration(Quorin_VideoThread& thread) {
    const QString on = calibrationPaths(Reference::FullOn).meanFile;
    const QString off = calibrationPaths(Reference::FullOff).meanFile;
    for (const QString& file : {on, off})
        if (!QFileInfo(file).isFile())
            return Failure{BadUsage, QStringLiteral("--calibrated: no ") + file};
    if (const QString problem = thread.loadLevelMaps(on, off); !problem.isEmpty())
        return Failure{OutputFailed, problem}; // a damaged file: no picture is mapped with it
    return std::nullopt;
}

int exitCodeOf(CaptureRun::End end) {
    switch (end) {
    case CaptureRun::End::Lost:
        // A lost board prints its message through failWith; Done and TimeUp both exit as Done.
        return failWith(BoardLost, QStringLiteral("Lost connection to the board"));
    case CaptureRun::End::Stopped:
        return Interrupted;
    case CaptureRun::End::Done:
    case CaptureRun::End::TimeUp:
        break;
    }
    return Done;
}

} // namespace quorin::acquire
