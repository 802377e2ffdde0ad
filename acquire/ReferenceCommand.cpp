// reference dark|bright: a Full-OFF or Full-ON collection on the station's acquisition thread, which
// writes the station's calibration files with their settings stamp, as one set.
#include "acquire/Acquire.h"

#include "acquire/CaptureRun.h"
#include "acquire/Progress.h"
#include "acquire/RunDescription.h"
#include "acquisition/CalibrationFiles.h"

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
    const auto unsaved = thread.takeUnsavedReferences(); // the files, and the stamp beside them
    const QString taken = QStringLiteral("%1 of %2 frames")
                              .arg(fullOn ? QStringLiteral("Full-ON") : QStringLiteral("Full-OFF"))
                              .arg(referenceFrames);
    progress.finish(unsaved.empty()
                        ? taken + QStringLiteral(": %1, %2").arg(paths.meanFile, paths.currentFile)
                        : taken + QStringLiteral(", not saved"));
    for (const auto& reference : unsaved)
        failWith(OutputFailed, reference.error);
    return unsaved.empty() ? Done : OutputFailed;
}

} // namespace quorin::acquire
