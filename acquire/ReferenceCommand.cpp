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
namespace {

// The reference just taken, with the other one as its files keep it: the pair's pixel health, as the
// station finds it once both references of a run are taken. Nothing while the other reference's mean
// file (or, for a Full-ON taken now, the Full-OFF noise the dark side needs) is missing or damaged.
std::optional<measure::PixelHealth> pairHealth(const Quorin_VideoThread& thread, Reference taken) {
    const bool fullOn = taken == Reference::FullOn;
    const Reference other = fullOn ? Reference::FullOff : Reference::FullOn;
    const std::vector<std::uint32_t> otherMean = readMeanFile(calibrationPaths(other).meanFile).means;
    if (otherMean.empty())
        return std::nullopt;
    const std::vector<float> otherNoise = readNoiseFile(noisePath(other)).value_or(std::vector<float>{});
    const std::vector<std::uint32_t> onMean = fullOn ? thread.onMean() : otherMean;
    const std::vector<std::uint32_t> offMean = fullOn ? otherMean : thread.offMean();
    const std::vector<float> onNoise = fullOn ? thread.onNoise() : otherNoise;
    const std::vector<float> offNoise = fullOn ? otherNoise : thread.offNoise();
    if (offNoise.empty())
        return std::nullopt;
    return measure::evaluatePixelHealth({onMean, offMean, offNoise, onNoise});
}

} // namespace

int takeReference(const AcquireOptions& options, BoardSession& board, StopSignals& stop) {
    const bool fullOn = options.reference == Reference::FullOn;
    const CalibrationPaths paths = calibrationPaths(options.reference);
    ReferenceTaking reference(board, options.reference);
    if (!reference.error().isEmpty())
        return failWith(OutputFailed, reference.error());
    CaptureRun run(board, stop);
    Quorin_VideoThread& thread = run.thread();

    Progress progress(referenceFrames, 0, options.quiet);
    QObject counting;
    QObject::connect(&thread, &Quorin_VideoThread::referenceProgress, &counting,
                     [&](bool, int frames) { progress.update(frames); });
    const CaptureRun::End end = run.runUntil([&] { return reference.finished(); });
    run.stop();
    if (end != CaptureRun::End::Done) {
        progress.finish(QStringLiteral("no reference taken"));
        return exitCodeOf(end);
    }
    QStringList failures = reference.finish(); // the reference's set, whole or not at all
    const QString taken = QStringLiteral("%1 of %2 frames")
                              .arg(fullOn ? QStringLiteral("Full-ON") : QStringLiteral("Full-OFF"))
                              .arg(referenceFrames);
    QString summary = failures.isEmpty() ? taken + QStringLiteral(": %1, %2").arg(paths.meanFile, paths.currentFile)
                                         : taken + QStringLiteral(", not saved");
    if (const auto health = failures.isEmpty() ? pairHealth(thread, options.reference) : std::nullopt) {
        if (const QString error = measure::writePixelHealthFiles(*health, thread.orientation()); !error.isEmpty())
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
