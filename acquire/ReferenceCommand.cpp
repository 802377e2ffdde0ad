// reference dark|bright: a Full-OFF or Full-ON collection on the station's acquisition thread, written
// into the station's calibration files with the settings stamp the station writes beside them
// (session/ReferenceTaking.h).
#include "acquire/Acquire.h"

#include "acquire/CaptureRun.h"
#include "acquire/Progress.h"
#include "acquire/RunDescription.h"
#include "acquisition/CalibrationFiles.h"
#include "session/ReferenceTaking.h"

namespace quorin::acquire {

int takeReference(const AcquireOptions& options, BoardSession& board, StopSignals& stop) {
    const bool fullOn = options.reference == Reference::FullOn;
    const CalibrationPaths paths = calibrationPaths(options.reference);
    ReferenceTaking reference(board, options.reference);
    if (!reference.error().isEmpty())
        return failWith(OutputFailed, reference.error());
    CaptureRun run(board, stop);
    Quorin_VideoThread& thread = run.thread();

    Progress progress(referenceFrames, 0, options.quiet);
    const CaptureRun::End end = run.runUntil([&] {
        progress.update(static_cast<int>(std::min<std::uint64_t>(thread.framesReceived(), referenceFrames)));
        return reference.finished();
    });
    run.stop();
    if (end != CaptureRun::End::Done) {
        progress.finish(QStringLiteral("no reference taken"));
        return exitCodeOf(end);
    }
    const QStringList unwritten = reference.finish();
    progress.finish(QStringLiteral("%1 of %2 frames: %3, %4")
                        .arg(fullOn ? QStringLiteral("Full-ON") : QStringLiteral("Full-OFF"))
                        .arg(referenceFrames)
                        .arg(paths.meanFile, paths.currentFile));
    for (const QString& file : unwritten)
        failWith(OutputFailed, QStringLiteral("Cannot write ") + file);
    return unwritten.isEmpty() ? Done : OutputFailed;
}

} // namespace quorin::acquire
