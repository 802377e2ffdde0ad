#include "acquisition/Recorder.h"

#include "acquisition/Hdf5RecordingFile.h"
#include "acquisition/Quorin_VideoThread.h"
#include "acquisition/WholeFile.h"

#include <QDir>
#include <QFileInfo>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include <iostream>
#include <utility>
#include <vector>

namespace quorin {
namespace {

// Paths are built as UTF-8 and turned back into text, so non-ASCII names survive.
QString joined(const QByteArray& utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

QString pictureDirectory(const QByteArray& directory, const QString& name) {
    return joined(directory + '/' + name.toUtf8() + "pic");
}

QString picturePath(const QByteArray& directory, const QString& name, int number) {
    const QByteArray stem = name.toUtf8();
    return joined(directory + '/' + stem + "pic/" + stem + '_' + QByteArray::number(number) + ".png");
}

QString videoPath(const QByteArray& directory, const QString& name) {
    return joined(directory + '/' + name.toUtf8() + '_' + "output_video.mp4");
}

QStringList recordingFiles(const QByteArray& directory, const QString& name, int frames,
                           RecordingOutputs outputs) {
    QStringList files;
    if (outputs.csv) {
        const DataFilePaths data = dataFilePaths(directory, name, frames);
        files << data.currentValues << data.rawSamples;
    }
    if (outputs.hdf5)
        files << hdf5RecordingPath(directory, name, frames);
    if (outputs.pictures)
        for (int number = 1; number <= frames; ++number)
            files << picturePath(directory, name, number);
    if (outputs.video)
        files << videoPath(directory, name);
    return files;
}

Recorder::Recorder(Quorin_VideoThread& thread)
    : thread_(thread), exports_([&thread] { emit thread.exportsFinished(); }) {}

void Recorder::setDataExporter(DataExporter exporter) {
    std::lock_guard lock(mutex_);
    exporter_ = std::move(exporter);
}

void Recorder::arm(RecordingPlan plan) {
    {
        std::lock_guard lock(mutex_);
        savePath_ = plan.directory;
        saveName_ = plan.name;
        requested_ = plan.frames;
    }
    if (plan.pictures) {
        picturesAsShown_.store(plan.pictures->asShown, std::memory_order_release);
        videoArmed_.store(plan.pictures->video, std::memory_order_release);
        picturesArmed_.store(plan.pictures->pictures, std::memory_order_release);
    }
    armDataOutputs(plan.csv, std::move(plan.hdf5));
    dataArmed_.store(true, std::memory_order_release);
}

QByteArray Recorder::savePath() const {
    std::lock_guard lock(mutex_);
    return savePath_;
}

QString Recorder::saveName() const {
    std::lock_guard lock(mutex_);
    return saveName_;
}

void Recorder::setSaveName(const QString& name) {
    std::lock_guard lock(mutex_);
    saveName_ = name;
}

int Recorder::requestedFrames() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

void Recorder::reportProgress(int progress) {
    progress_.store(progress, std::memory_order_relaxed);
    emit thread_.saveDialog();
}

Recorder::ExportReport Recorder::lastExport() const {
    std::lock_guard lock(mutex_);
    return report_;
}

QStringList Recorder::takeLostOutputs() {
    std::lock_guard lock(mutex_);
    return std::exchange(lostOutputs_, {});
}

void Recorder::armDataOutputs(bool csv, std::unique_ptr<Hdf5RecordingWriter> hdf5) {
    if (hdf5)
        hdf5InProgress_.store(true, std::memory_order_release);
    csvArmed_.store(csv, std::memory_order_relaxed);
    std::unique_ptr<Hdf5RecordingWriter> replaced; // closed outside the lock
    std::lock_guard lock(mutex_);
    replaced = std::exchange(armedHdf5_, std::move(hdf5));
    if (replaced && !armedHdf5_)
        hdf5InProgress_.store(false, std::memory_order_release);
}

void Recorder::runStarted() {
    pictureCounter_ = 0;
    picturesLost_ = 0;
    endedByLostLoop_.reset(); // a loss nobody asked about belongs to an earlier capture
}

void Recorder::runEnded(bool boardLost) {
    if (boardLost) {
        endedByLostLoop_ = endEveryOutput();
        return;
    }
    adoptArmedHdf5();
    if (hdf5_ || hdf5Lost_) // a recording with an HDF5 file ends with its capture
        finishRecording();
}

std::optional<Recorder::EndedEarly> Recorder::endEarly() {
    if (auto ended = endEveryOutput())
        return ended;
    return std::exchange(endedByLostLoop_, std::nullopt);
}

// Whichever thread owns the loop's side: the loop as it ends, or the GUI thread while none runs.
std::optional<Recorder::EndedEarly> Recorder::endEveryOutput() {
    const bool data = dataArmed_.exchange(false, std::memory_order_acq_rel);
    const bool pictures = picturesArmed_.exchange(false, std::memory_order_acq_rel);
    const bool video = videoArmed_.exchange(false, std::memory_order_acq_rel);
    if (!data && !pictures && !video)
        return std::nullopt;
    const EndedEarly ended{data ? savedCount : pictureCounter_, requestedFrames()};
    if (data) {
        adoptArmedHdf5(); // an HDF5 file armed for this recording is closed with what it got
        finishRecording(true);
    }
    if (pictures)
        finishPictures(false);
    if (video && pictureCounter_ > 0) // a video that got no frame was never opened
        finishVideo();
    pictureCounter_ = 0;
    return ended;
}

void Recorder::adoptArmedHdf5() {
    if (hdf5_)
        return;
    std::lock_guard lock(mutex_);
    if (!armedHdf5_)
        return;
    hdf5_ = std::move(armedHdf5_);
}

void Recorder::recordRawFrame(const CapturedFramePtr& captured) {
    if (savedCount == 0)
        csvData_ = csvArmed_.load(std::memory_order_relaxed);
    adoptArmedHdf5();
    if (csvData_)
        savedFrames.emplace_back(FrameSamples(captured->samples.data(), frame::pixelCount),
                                 captured->conversion);
    if (hdf5_) {
        if (!hdf5_->push(captured)) {
            hdf5Lost_ = true;
            if (!csvData_)
                return finishRecording(); // its only output has failed: the recording ends here
            closeLostHdf5();
        }
    }
    if (!csvData_ && !hdf5_) { // armed without an output: nothing to record
        dataArmed_.store(false, std::memory_order_relaxed);
        return;
    }
    ++savedCount;
    reportProgress(savedCount);
    // At or past N: N may have been lowered by a confirmation during the recording.
    if (savedCount >= requestedFrames())
        finishRecording();
}

// The HDF5 file failed (a full queue, or a write the disk refused) while the recording goes on with
// the CSV files: it takes no more frames, keeps what it holds and is closed off the loop; the operator
// is told now.
void Recorder::closeLostHdf5() {
    exports_.post([this, writer = std::exchange(hdf5_, nullptr)] {
        const QString error = writer->close().error;
        hdf5InProgress_.store(false, std::memory_order_release);
        reportLost(error);
    });
}

QStringList writeDataFiles(const DataExportJob& job) {
    QStringList failures;
    auto report = [&failures](FileWrite result, const QString& error) {
        if (result == FileWrite::OpenFailed)
            std::cout << "open failed" << std::endl;
        if (result != FileWrite::Written) {
            std::cerr << "Error: " << error.toStdString() << std::endl;
            failures << error;
        }
    };
    QString error;
    report(writeCurrentValueFile(job.paths.currentValues, job.frames, &error), error);
    const FileWrite raw = writeRawSampleFile(
        job.paths.rawSamples, job.frames, [](std::size_t i) { std::cout << i << '\n'; }, &error);
    report(raw, error);
    std::cout.flush();
    return failures;
}

// The recording ends: the buffered frames leave with the CSV export, the HDF5 file with its closing,
// both on the export worker, so the loop (and a stop) never waits for them. The progress ends, as
// ever, once the files are complete.
void Recorder::finishRecording(bool boardLost) {
    const int frames = savedCount;
    const int requested = requestedFrames();
    const bool hdf5Lost = std::exchange(hdf5Lost_, false);
    savedCount = 0;
    dataArmed_.store(false, std::memory_order_relaxed);
    std::shared_ptr<DataExportJob> csv;
    if (!savedFrames.empty()) {
        csv = std::make_shared<DataExportJob>();
        csv->paths = dataFilePaths(savePath(), saveName(), static_cast<int>(savedFrames.size()));
        csv->frames = std::exchange(savedFrames, {});
    }
    DataExporter exporter;
    {
        std::lock_guard lock(mutex_);
        exporter = exporter_;
    }
    exports_.post([this, csv = std::move(csv), hdf5 = std::exchange(hdf5_, nullptr),
                   exporter = std::move(exporter), frames, requested, hdf5Lost, boardLost] {
        QStringList failures;
        if (hdf5) {
            if (const QString error = hdf5->close().error; !error.isEmpty())
                failures << error;
            hdf5InProgress_.store(false, std::memory_order_release);
        }
        if (csv)
            failures << exporter(*csv);
        {
            std::lock_guard lock(mutex_);
            report_ = {report_.serial + 1, failures, hdf5Lost || !failures.isEmpty(), frames,
                       requested,          boardLost};
        }
        reportProgress(exportFinishedProgress);
    });
}

// The three cases are exclusive, chosen from the flags as they are now.
void Recorder::recordOrientedFrame(const cv::Mat& oriented) {
    const bool pictures = picturesArmed();
    const bool video = videoArmed();
    const int saveNumber = requestedFrames();
    if (pictures && !video) {
        ++pictureCounter_;
        if (oriented.empty()) {
            std::cerr << "Error: Source image is empty." << std::endl;
            ++picturesLost_;
        } else if (!writePicture(oriented, pictureCounter_)) {
            ++picturesLost_;
        }
        if (pictureCounter_ >= saveNumber) {
            picturesArmed_.store(false, std::memory_order_relaxed);
            finishPictures(true);
            pictureCounter_ = 0;
        }
    } else if (video && !pictures) {
        if (pictureCounter_ == 0)
            openVideo();
        ++pictureCounter_;
        if (oriented.empty())
            std::cerr << "Error: Source video is empty." << std::endl;
        else
            video_.write(oriented);
        if (pictureCounter_ >= saveNumber) {
            videoArmed_.store(false, std::memory_order_relaxed);
            finishVideo();
        }
    } else if (video && pictures) {
        if (pictureCounter_ == 0)
            openVideo();
        ++pictureCounter_;
        if (oriented.empty()) {
            std::cerr << "Error: Source image is empty." << std::endl;
            ++picturesLost_;
        } else {
            video_.write(oriented);
            if (!writePicture(oriented, pictureCounter_))
                ++picturesLost_;
        }
        if (pictureCounter_ >= saveNumber) {
            picturesArmed_.store(false, std::memory_order_relaxed);
            videoArmed_.store(false, std::memory_order_relaxed);
            finishPictures(false);
            finishVideo();
        }
    }
}

bool Recorder::writePicture(const cv::Mat& oriented, int number) {
    const QString file = picturePath(savePath(), saveName(), number);
    bool written = QDir().mkpath(pictureDirectory(savePath(), saveName()));
    std::vector<uchar> png;
    try {
        written = written && cv::imencode(".png", oriented, png);
    } catch (const cv::Exception&) {
        written = false;
    }
    if (written) {
        // Whole or not at all; the system writes it back in its own time, as it does the video.
        WholeFile picture(file, WholeFile::Sync::ByTheSystem);
        written = picture.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size())) &&
                  picture.commit();
    }
    if (!written)
        std::cerr << "Error: Failed to save the image." << std::endl;
    return written;
}

void Recorder::openVideo() {
    videoPath_ = videoPath(savePath(), saveName());
    if (!video_.open(videoPath_)) {
        std::cerr << "Error: Could not create video writer." << std::endl;
        std::cerr << "Ticks: " << static_cast<double>(cv::getTickCount()) << std::endl;
    }
}

// The success line only when every picture was written; otherwise the operator is told how many
// were lost. `announce`: pictures were the recording's only output.
void Recorder::finishPictures(bool announce) {
    if (picturesLost_ == 0) {
        if (announce)
            std::cout << "picture saved successfully." << std::endl;
        return;
    }
    reportLost(QStringLiteral("Cannot write %1 of %2 pictures to %3")
                   .arg(picturesLost_)
                   .arg(pictureCounter_)
                   .arg(pictureDirectory(savePath(), saveName())));
    picturesLost_ = 0;
}

// A writer that never opened, or a file that is gone or empty once closed, is a lost video.
void Recorder::finishVideo() {
    const bool opened = video_.isOpen();
    video_.finish();
    pictureCounter_ = 0;
    if (opened && QFileInfo(videoPath_).size() > 0) {
        std::cout << "video saved successfully." << std::endl;
        return;
    }
    std::cerr << "Error: Cannot write " << videoPath_.toStdString() << std::endl;
    reportLost(QStringLiteral("Cannot write ") + videoPath_);
}

void Recorder::reportLost(const QString& message) {
    {
        std::lock_guard lock(mutex_);
        lostOutputs_ << message;
    }
    emit thread_.recordingLost();
}

} // namespace quorin
