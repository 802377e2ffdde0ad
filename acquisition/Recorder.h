// Recording of data, pictures and video inside the acquisition loop: the loop calls the hooks on
// the acquisition thread; the CSV data files are written by an export worker, so the loop goes on
// while they are written, and the HDF5 file by its own writer, fed frame by frame. The front end hands
// over a recording plan when it arms a recording, and reads the outcome of the last one.
#pragma once

#include "acquisition/CapturedFrame.h"
#include "acquisition/DataExport.h"
#include "acquisition/ExportWorker.h"
#include "acquisition/GreyMapping.h"
#include "acquisition/Hdf5RecordingWriter.h"
#include "acquisition/VideoRecorder.h"

#include <QByteArray>
#include <QStringList>

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Quorin_VideoThread;

namespace quorin {

// The progress once the data files of a recording have been written (or its HDF5 file closed).
inline constexpr int exportFinishedProgress = -100;

// Everything a recording needs, handed over whole when it is armed: where its files go and under which
// name, how many frames, and its outputs. The recorder reads nothing else.
struct RecordingPlan {
    QByteArray directory;                      // UTF-8
    QString name = QStringLiteral("name");     // the files' stem
    int frames = 0;                            // N: the recording ends with its N-th frame
    bool csv = true;                           // the two CSV data files, for which raw frames are buffered
    std::unique_ptr<Hdf5RecordingWriter> hdf5; // created by the caller, so a file that cannot be made is
                                               // told at once; none for no HDF5 file
    // The oriented frames as numbered pictures and as a video; none leaves those outputs as they are.
    struct Pictures {
        bool pictures = false;
        bool video = false;
        bool asShown = false; // the picture as the operator sees it, in colour; else the grey frame
    };
    std::optional<Pictures> pictures;
};

// The files of the pictures and the video a recording into `directory` (UTF-8) under `name` writes.
QString pictureDirectory(const QByteArray& directory, const QString& name);
QString picturePath(const QByteArray& directory, const QString& name, int number); // number 1 … N
QString videoPath(const QByteArray& directory, const QString& name);

// Every file a recording of `frames` frames into `directory` under `name` writes with these outputs:
// the two data files, the HDF5 file, the numbered pictures and the video.
struct RecordingOutputs {
    bool csv = true;
    bool hdf5 = false;
    bool pictures = false;
    bool video = false;
};
QStringList recordingFiles(const QByteArray& directory, const QString& name, int frames,
                           RecordingOutputs outputs);

// The data export of one recording, taken when the recording reached its N: a confirmation made while
// the files are written changes nothing in them. Each frame carries its own conversion.
struct DataExportJob {
    DataFilePaths paths;
    std::vector<SavedFrame> frames;
};
// Writes both data files; returns what failed, one message a file ("Cannot write <file>: <reason>",
// "<file> is being written by another program").
QStringList writeDataFiles(const DataExportJob& job);
using DataExporter = std::function<QStringList(const DataExportJob&)>;

class Recorder {
public:
    // The thread carries the signals the recorder reports through.
    explicit Recorder(Quorin_VideoThread& thread);

    // GUI thread: arms a recording, or changes the one under way (its N, name and directory; a CSV
    // choice holds from a recording's first frame, an HDF5 file starts with the next frame recorded).
    void arm(RecordingPlan plan);
    // Any thread: what is armed. Data are recorded until the recording ends; pictures and video until
    // their N.
    bool dataArmed() const { return dataArmed_.load(std::memory_order_acquire); }
    bool picturesArmed() const { return picturesArmed_.load(std::memory_order_acquire); }
    bool videoArmed() const { return videoArmed_.load(std::memory_order_acquire); }
    void disarmPictures() { picturesArmed_.store(false, std::memory_order_relaxed); }
    // Any thread: an HDF5 recording is armed, being written or being closed.
    bool hdf5InProgress() const { return hdf5InProgress_.load(std::memory_order_acquire); }

    // Any thread: the frames the data recording has taken so far, then exportFinishedProgress once
    // its files are written. The thread's saveDialog() tells of each change.
    int progress() const { return progress_.load(std::memory_order_relaxed); }
    void setProgress(int progress) { progress_.store(progress, std::memory_order_relaxed); }
    // Any thread: the N, name and directory of the recording armed last.
    int requestedFrames() const;
    QString saveName() const;
    void setSaveName(const QString& name);
    QByteArray savePath() const;

    // A capture's loop starts: picture and video numbering starts again.
    void runStarted();
    // A capture's loop ends (a stop, the shutdown): a recording with an HDF5 file ends with it, each of
    // its files holding the frames it got. Other recordings go on with the next capture. A loop that
    // ended on a lost board ends every recording output (endEarly).
    void runEnded(bool boardLost = false);

    // The board is lost: every recording output in progress ends now with the frames it got. The data
    // files (named by the frames they hold) and the HDF5 file go to the export worker, the pictures
    // written stay, the video is closed; the export's report says it ended by the loss, so no success
    // is claimed. Returns what ended, also when the loop that met the loss ended it; nothing when no
    // recording was armed. GUI thread, only while no loop runs.
    struct EndedEarly {
        int frames = 0;    // the frames the recording holds
        int requested = 0; // its N
    };
    std::optional<EndedEarly> endEarly();

    // The frame as published (decoded, carrying its conversion), while data are armed. Buffers its
    // samples for the CSV files and hands it to the HDF5 writer without waiting; the N-th frame ends the
    // recording: the CSV export and the closing of the HDF5 file go to the export worker.
    void recordRawFrame(const CapturedFramePtr& captured);

    // Whether the pictures and video of the armed recording take the picture as shown (in colour)
    // rather than the oriented grey frame.
    bool picturesAsShown() const { return picturesAsShown_.load(std::memory_order_acquire); }

    // The oriented frame (256 × 256: CV_8UC1 grey, or CV_8UC3 colour as shown), while pictures or video
    // are armed.
    void recordOrientedFrame(const cv::Mat& oriented);

    // What the recordings so far came to: their count, and how the last one ended.
    struct ExportReport {
        int serial = 0;
        QStringList failures;   // not told before: "Cannot write <file>: <why>", or "<file> is being
                                // written by another program"
        bool failed = false;    // an output was lost, told now or while it recorded
        int frames = 0;         // frames recorded
        int requested = 0;      // its N: more than `frames` when it ended early
        bool boardLost = false; // ended by a lost board (endEarly): the operator was told then
    };
    ExportReport lastExport() const;

    // Operator messages for pictures and videos of finished recordings that were not written, since
    // the last call. The thread's recordingLost() tells when there are new ones.
    QStringList takeLostOutputs();

    // Exports posted and not yet written; the thread's exportsFinished() tells when this drops to 0.
    std::size_t exportsPending() const { return exports_.pending(); }
    // Returns once every export posted so far has written its files.
    void finishExports() { exports_.drain(); }
    // Writes the data files of the exports posted from now on (writeDataFiles by default): the seam
    // through which tests make an export slow.
    void setDataExporter(DataExporter exporter);

private:
    void armDataOutputs(bool csv, std::unique_ptr<Hdf5RecordingWriter> hdf5);
    void adoptArmedHdf5();
    void closeLostHdf5();
    void finishRecording(bool boardLost = false);
    std::optional<EndedEarly> endEveryOutput();
    bool writePicture(const cv::Mat& oriented, int number);
    void openVideo();
    void finishPictures(bool announce);
    void finishVideo();
    void reportProgress(int progress);
    void reportLost(const QString& message);

    Quorin_VideoThread& thread_;

    // guards savePath_, saveName_, requested_, report_, lostOutputs_, exporter_ and armedHdf5_
    mutable std::mutex mutex_;
    QByteArray savePath_;
    QString saveName_ = QStringLiteral("name");
    int requested_ = 0; // N of the recording armed last
    DataExporter exporter_ = writeDataFiles;
    ExportReport report_;
    QStringList lostOutputs_;
    std::unique_ptr<Hdf5RecordingWriter> armedHdf5_; // until the loop adopts it
    std::atomic<bool> dataArmed_{false};
    std::atomic<bool> picturesArmed_{false};
    std::atomic<bool> videoArmed_{false};
    std::atomic<bool> picturesAsShown_{false};
    std::atomic<bool> csvArmed_{true};
    std::atomic<bool> hdf5InProgress_{false};
    std::atomic<int> progress_{0};

    // Acquisition thread only.
    std::vector<SavedFrame> savedFrames;        // raw frames in arrival order, until their export
    int savedCount = 0;                         // frames recorded; kept across stops of the capture
    bool csvData_ = true;                       // this recording writes the CSV files
    std::shared_ptr<Hdf5RecordingWriter> hdf5_; // this recording's HDF5 file while it takes frames
    bool hdf5Lost_ = false;  // this recording's HDF5 file failed (the operator has been told)
    int pictureCounter_ = 0; // pictures and video frames, separate from the reference collections
    int picturesLost_ = 0;   // pictures of the current recording that could not be written
    VideoRecorder video_;    // open from the first to the N-th video frame
    std::optional<EndedEarly> endedByLostLoop_; // ended by a loop that met a lost board, until endEarly
    QString videoPath_;                         // the current recording's video file

    ExportWorker exports_; // last: destroyed first, after its jobs have run
};

} // namespace quorin
