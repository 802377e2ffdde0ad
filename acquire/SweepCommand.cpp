// sweep: one DAC channel stepped through its voltages (session/VoltageSweep.h), each step's frames
// taken from the capture as the event loop hears of them.
#include "acquire/Acquire.h"

#include "acquire/CaptureRun.h"
#include "acquire/Progress.h"
#include "acquire/RunDescription.h"
#include "session/Preset.h"
#include "session/VoltageSweep.h"

namespace quorin::acquire {

int sweep(const AcquireOptions& options, BoardSession& board, StopSignals& stop) {
    // A panel label names the channel its field feeds with the chip type the board now runs.
    const std::size_t slot =
        *dacSlotNamed(options.dacChannel, board.state().chipType().value_or(ChipType::TypeA));
    const int perStep = options.frames;
    CaptureRun run(board, stop);
    Quorin_VideoThread& thread = run.thread();
    if (options.calibrated)
        if (const auto failure = loadCalibration(thread))
            return failWith(failure->code, failure->message);

    VoltageSweep sweep(board, slot, sweepVoltages(options.from, options.to, options.step), perStep,
                       options.out);
    Progress progress(perStep * static_cast<int>(sweep.stepCount()), 0, options.quiet);
    int recorded = 0;
    std::optional<Failure> failure;
    CaptureRun::End end = CaptureRun::End::Done;
    while (!sweep.finished()) {
        if ((failure = failureOf(sweep.beginStep())))
            break;
        if (const QString error = sweep.fileError(); !error.isEmpty())
            return failWith(OutputFailed, error);
        end = run.runUntil([&] {
            if (sweep.offer(thread.publishedFrames().take().frame))
                progress.update(++recorded);
            return sweep.stepComplete();
        });
        sweep.endStep();
        if (end != CaptureRun::End::Done)
            break;
    }
    run.stop();

    const QStringList errors = sweep.finish();
    progress.finish(QStringLiteral("%1 of %2 steps of %3 frames into %4")
                        .arg(sweep.stepsDone())
                        .arg(sweep.stepCount())
                        .arg(perStep)
                        .arg(options.out));
    for (const QString& error : errors)
        failWith(OutputFailed, error);
    if (!errors.isEmpty())
        return OutputFailed;
    if (failure)
        return failWith(failure->code, failure->message);
    return exitCodeOf(end);
}

} // namespace quorin::acquire
