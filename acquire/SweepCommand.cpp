// sweep: one DAC channel stepped through its voltages; at each, the board given the voltage with the
// capture stopped (as the station gives any setting), one frame period left to pass, then K frames
// recorded. One HDF5 file holds every frame and, per step, the voltage and the pixels' mean and
// standard deviation (acquisition/SweepDatasets.h).
#include "acquire/Acquire.h"

#include "acquire/CaptureRun.h"
#include "acquire/Progress.h"
#include "acquire/RunDescription.h"
#include "acquisition/Hdf5RecordingWriter.h"
#include "acquisition/SweepDatasets.h"
#include "session/RecordingDescription.h"

namespace quorin::acquire {

int sweep(const AcquireOptions& options, BoardSession& board, StopSignals& stop) {
    // A panel label names the channel its field feeds with the chip type the board now runs.
    const std::size_t slot =
        *dacSlotNamed(options.dacChannel, board.state().chipType().value_or(ChipType::TypeA));
    const QString channel = QString::fromLatin1(dacChannels[slot]);
    const std::vector<double> voltages = sweepVoltages(options.from, options.to, options.step);
    const int perStep = options.frames;
    CaptureRun run(board, stop);
    Quorin_VideoThread& thread = run.thread();
    if (options.calibrated)
        if (const auto failure = loadCalibration(thread))
            return failWith(failure->code, failure->message);

    Progress progress(perStep * static_cast<int>(voltages.size()), 0, options.quiet);
    SweepSummary summary{channel, perStep, {}, {}, {}};
    std::unique_ptr<Hdf5RecordingWriter> writer;
    std::uint64_t earlierFrames = 0; // of the earlier steps' captures: the file numbers frames across them
    int recorded = 0;
    std::optional<Failure> failure;
    CaptureRun::End end = CaptureRun::End::Done;
    for (double volts : voltages) {
        run.stop();
        earlierFrames += thread.framesReceived();
        if ((failure = failureOf(board.setDacVoltage(slot, volts))))
            break;
        if (!writer) {
            // The swept channel held no one voltage: /sweep/voltage says what it held at each step.
            RecordingMetadata description =
                describeRecording(board, recordingTitle(options),
                                  static_cast<std::uint64_t>(perStep) * voltages.size());
            std::erase_if(description.dacVoltages,
                          [&](const DacVoltage& dac) { return dac.channel == channel; });
            writer = std::make_unique<Hdf5RecordingWriter>(options.out, std::move(description));
            if (writer->failed())
                return failWith(OutputFailed, writer->error());
        }
        // A frame counts once a whole frame period has passed since the voltage was applied.
        const auto settled = std::chrono::steady_clock::now() + board.state().longestFramePeriod();
        PixelStatistics step;
        end = run.runUntil([&] {
            const CapturedFramePtr frame = thread.publishedFrames().take().frame;
            if (frame && frame->time >= settled && step.frames() < perStep) {
                auto numbered = std::make_shared<CapturedFrame>(*frame);
                numbered->sequence += earlierFrames;
                step.add(*numbered);
                writer->push(std::move(numbered));
                progress.update(++recorded);
            }
            return step.frames() == perStep;
        });
        if (step.frames() == perStep) {
            summary.voltages.push_back(volts);
            step.appendMean(summary.mean);
            step.appendStd(summary.std);
        }
        if (end != CaptureRun::End::Done)
            break;
    }
    run.stop();

    QStringList errors;
    if (writer) {
        if (const QString error = writer->close().error; !error.isEmpty())
            errors << error;
        else if (!summary.voltages.empty())
            if (const QString added = addSweepDatasets(options.out, summary); !added.isEmpty())
                errors << added;
    }
    progress.finish(QStringLiteral("%1 of %2 steps of %3 frames into %4")
                        .arg(summary.voltages.size())
                        .arg(voltages.size())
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
