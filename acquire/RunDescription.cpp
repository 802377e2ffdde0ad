#include "acquire/RunDescription.h"

#include "acquire/Acquire.h"
#include "acquisition/CalibrationFiles.h"
#include "runstate/AppliedToBoard.h"
#include "runstate/IntegrationTime.h"

#include <QFileInfo>

namespace quorin::acquire {

RecordingMetadata describeRun(const BoardSession& board, Quorin_VideoThread& thread,
                              std::uint64_t framesRequested) {
    RecordingMetadata metadata;
    metadata.boardSerial = board.serial();
    metadata.currentRange = board.currentRange();
    metadata.rangeFactor = board.rangeFactor();
    metadata.int0Time = integrationTimeInForce();
    metadata.chipType = board.chipType();
    describeAppliedBoard(appliedConfiguration, metadata);
    metadata.calibrationMapsInUse = !thread.levelMaps()->areDefault();
    metadata.programVersion = QStringLiteral(QUORIN_PROGRAM_VERSION);
    metadata.framesRequested = framesRequested;
    return metadata;
}

std::optional<Failure> loadCalibration(Quorin_VideoThread& thread) {
    const QString on = calibrationPaths(Reference::FullOn).meanFile;
    const QString off = calibrationPaths(Reference::FullOff).meanFile;
    for (const QString& file : {on, off})
        if (!QFileInfo(file).isFile())
            return Failure{BadUsage, QStringLiteral("--calibrated: no ") + file};
    thread.loadLevelMaps(on, off);
    return std::nullopt;
}

int exitCodeOf(CaptureRun::End end) {
    switch (end) {
    case CaptureRun::End::Lost:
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
