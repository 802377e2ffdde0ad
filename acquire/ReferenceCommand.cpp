// reference dark|bright: a Full-OFF or Full-ON collection on the station's acquisition thread, which
// writes the station's calibration files with their settings stamp, as one set (session/ReferenceTaking.h).
#include "acquire/Acquire.h"

#include "acquire/CaptureRun.h"
#include "acquire/Progress.h"
#include "acquire/RunDescription.h"
#include "acquisition/CalibrationFiles.h"
#include "measure/PixelHealth.h"
#include "measure/PixelHealthReport.h"
#include "session/ReferenceTaking.h"

namespace quorin::acquire {

int takeReference(const AcquireOptions& options, BoardSession& board, StopSignals& stop) {
    const bool fullOn = options.reference == Reference::FullOn;
    const CalibrationPaths paths = calibrationPaths(options.reference);
    ReferenceTaking reference(board, options.reference);
    // A reference that cannot be set up fails before any capture starts.
    if (!reference.error().isEmpty())
        return failWith(OutputFailed, reference.error());
    CaptureRun run(board, stop);
    Quorin_VideoThread& thread = run.thread();

    // The bar counts referenceFrames frames; seconds is 0 because the count bounds it.
    Progress progress(referenceFrames, 0, options.quiet);
    // counting is the connection's context and is declared after progress. It is destroyed first,
    // so no signal can reach progress after that.
    QObject counting;
    QObject::connect(&thread, &Quorin_VideoThread::referenceProgress, &counting,
                     [&](bool, int frames) { progress.update(frames); });
    const CaptureRun::End end = run.runUntil([&] { return reference.finished(); });
    run.stop();
    // A stop or a lost board saves nothing; the exit code comes from the end.
    if (end != CaptureRun::End::Done) {
        progress.finish(QStringLiteral("no reference taken"));
        return exitCodeOf(end);
    }
    QStringList failures = reference.finish(); // the reference's set, whole or not at all
    const QString taken = QStringLiteral("%1 of %2 frames")
                              .arg(fullOn ? QStringLiteral("Full-ON") : QStringLiteral("Full-OFF"))
                              .arg(referenceFrames);
    QString summary = failures.isEmpty()
                          ? taken + QStringLiteral(": %1, %2").arg(paths.meanFile, paths.currentFile)
                          : taken + QStringLiteral(", not saved");
    // Pixel health is measured only when the set was saved, pairing this reference with the other
    // one as read from its files.
    if (const auto health = failures.isEmpty()
                                ? measure::referencesHealth(thread, measure::OtherReference::FromFiles)
                                : std::nullopt) {
        // A failed health file adds to failures and makes the exit OutputFailed, although the
        // reference itself is saved.
        if (const QString error = measure::writePixelHealthFiles(*health, thread.orientation());
            !error.isEmpty())
            failures << error;
        summary += QStringLiteral("; pixel health: %1 defective pixels in %2")
                       .arg(health->defective())
                       .arg(measure::pixelHealthJsonPath());
    }
    progress.finish(summary);
    for (const QString& failure : failures)
        failWith(OutputFailed, failure);
    return failures.isEmpty() ? Done : OutputFailed;
}

} // namespace quorin::acquire
