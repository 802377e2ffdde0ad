// reference dark|bright: a Full-OFF or Full-ON collection on the station's acquisition thread, written
// into the station's calibration files with the settings stamp the station writes beside them.
#include "acquire/Acquire.h"

#include "acquire/CaptureRun.h"
#include "acquire/Progress.h"
#include "acquire/RunDescription.h"
#include "acquisition/CalibrationFiles.h"
#include "acquisition/ReferenceStamp.h"
#include "session/RecordingDescription.h"

#include <QDateTime>

#include <QDir>

namespace quorin::acquire {

int takeReference(const AcquireOptions& options, BoardSession& board, StopSignals& stop) {
    const bool fullOn = options.reference == Reference::FullOn;
    const CalibrationPaths paths = calibrationPaths(options.reference);
    if (!QDir().mkpath(QFileInfo(paths.meanFile).path()))
        return failWith(OutputFailed, QStringLiteral("Cannot write ") + QFileInfo(paths.meanFile).path());
    CaptureRun run(board, stop);
    Quorin_VideoThread& thread = run.thread();
    std::atomic<bool>& armed = fullOn ? thread.isGetMax : thread.isGetMin;
    armed.store(true, std::memory_order_release);

    Progress progress(referenceFrames, 0, options.quiet);
    const CaptureRun::End end = run.runUntil([&] {
        progress.update(static_cast<int>(std::min<std::uint64_t>(thread.framesReceived(), referenceFrames)));
        return !armed.load(std::memory_order_acquire);
    });
    run.stop();
    if (end != CaptureRun::End::Done) {
        progress.finish(QStringLiteral("no reference taken"));
        return exitCodeOf(end);
    }
    QStringList unwritten = thread.takeUnwrittenCalibrationFiles();
    const QString stampPath = referenceStampPath();
    if (!writeReferenceStamp(stampPath, options.reference,
                             stampOf(describeRecording(board, {}, 0), QDateTime::currentDateTime())))
        unwritten << stampPath;
    progress.finish(QStringLiteral("%1 of %2 frames: %3, %4")
                        .arg(fullOn ? QStringLiteral("Full-ON") : QStringLiteral("Full-OFF"))
                        .arg(referenceFrames)
                        .arg(paths.meanFile, paths.currentFile));
    for (const QString& file : unwritten)
        failWith(OutputFailed, QStringLiteral("Cannot write ") + file);
    return unwritten.isEmpty() ? Done : OutputFailed;
}

} // namespace quorin::acquire
