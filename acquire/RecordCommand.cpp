// record: frames into the HDF5 file and, optionally, the station's CSV data files, through the
// station's recorder.
#include "acquire/Acquire.h"

#include "acquire/CaptureRun.h"
#include "acquire/Progress.h"
#include "acquire/RunDescription.h"
#include "acquisition/CalibrationFiles.h"
#include "session/RecordingDescription.h"

#include <QFileInfo>

#include <limits>

namespace quorin::acquire {
namespace {

// The two data files as the station writes them, without the station's diagnostics on standard output.
QStringList writeDataFilesQuietly(const DataExportJob& job) {
    // Both files are tried even when the first fails, and each failure's message is kept; error is
    // reused for the second call.
    QStringList failures;
    QString error;
    if (writeCurrentValueFile(job.paths.currentValues, job.frames, &error) != FileWrite::Written)
        failures << error;
    if (writeRawSampleFile(job.paths.rawSamples, job.frames, {}, &error) != FileWrite::Written)
        failures << error;
    return failures;
}

} // namespace

int record(const AcquireOptions& options, BoardSession& board, StopSignals& stop) {
    CaptureRun run(board, stop);
    Quorin_VideoThread& thread = run.thread();
    if (options.calibrated)
        if (const auto failure = loadCalibration(thread))
            return failWith(failure->code, failure->message);
    // An empty --csv directory means no CSV files, and the directory is then not checked.
    const bool csv = !options.csvDirectory.isEmpty();
    const QFileInfo csvDirectory(options.csvDirectory);
    if (csv && (!csvDirectory.isDir() || !csvDirectory.isWritable()))
        return failWith(OutputFailed, QStringLiteral("Cannot write ") + options.csvDirectory);
    // Open-ended for --seconds: the recording ends with its capture.
    RecordingPlan plan;
    plan.directory = options.csvDirectory.toUtf8();
    plan.name = options.csvName;
    // Without a frame count, frames 0 becomes 2147483647, so only the time limit or a stop ends
    // the capture.
    plan.frames = options.frames > 0 ? options.frames : std::numeric_limits<int>::max();
    plan.csv = csv;
    plan.hdf5 = std::make_unique<Hdf5RecordingWriter>(
        options.out, describeRecording(board, recordingFileTitle(options.out),
                                       static_cast<std::uint64_t>(options.frames)));
    // A writer that cannot open its file ends the command before the recorder is armed.
    if (plan.hdf5->failed())
        return failWith(OutputFailed, plan.hdf5->error());

    Recorder& recorder = thread.recorder();
    // The exporter is set before arm() so the armed recording uses it.
    recorder.setDataExporter(writeDataFilesQuietly);
    recorder.arm(std::move(plan));

    Progress progress(options.frames, options.seconds, options.quiet);
    const auto start = std::chrono::steady_clock::now();
    const auto finished = [&] {
        if (const int saved = recorder.progress(); saved >= 0) // not the export's end
            progress.update(saved);
        // The recording counts as finished once an export has a positive serial.
        return recorder.lastExport().serial > 0;
    };
    std::optional<std::chrono::milliseconds> limit;
    if (options.seconds > 0)
        limit = std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000));
    const CaptureRun::End end = run.runUntil(finished, limit);
    run.stop(); // a recording with an HDF5 file ends with its capture, its files closed valid
    // Waiting for the exports here means lastExport() below reads the final report.
    thread.finishExports();

    const Recorder::ExportReport report = recorder.lastExport();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.finish(QStringLiteral("recorded %1 frames in %2 s (%3 frames/s) into %4")
                        .arg(report.frames)
                        .arg(QString::number(seconds, 'f', 1),
                             QString::number(report.frames / seconds, 'f', 1), options.out));
    // Each export failure is printed; a failed report then returns OutputFailed instead of the
    // code of the capture's end.
    for (const QString& failure : report.failures)
        failWith(OutputFailed, failure);
    if (report.failed)
        return OutputFailed;
    return exitCodeOf(end);
}

} // namespace quorin::acquire
