// Recording of data, pictures and video inside the acquisition loop: the loop calls the hooks on
// the acquisition thread; the data files are written by an export worker, so the loop goes on while
// they are written. The GUI thread hands over the output directory and reads the outcome of the last
// data export.
#pragma once

#include "acquisition/DataExport.h"
#include "acquisition/ExportWorker.h"
#include "acquisition/GreyMapping.h"
#include "acquisition/VideoRecorder.h"

#include <QByteArray>
#include <QStringList>

#include <opencv2/core/mat.hpp>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class Quorin_VideoThread;

namespace quorin {

// saveProgress once the data files of a recording have been written.
inline constexpr int exportFinishedProgress = -100;

// The data export of one recording, taken when the recording reached its N: a confirmation made while
// the files are written changes nothing in them.
struct DataExportJob {
    DataFilePaths paths;
    std::vector<SavedFrame> frames;
    int rangeFactor = 25;
    int int0Time = 180;
    bool endedEarly = false; // the recording ended before its N (Recorder::endEarly)
};
// Writes both data files; returns the files it could not write.
QStringList writeDataFiles(const DataExportJob& job);
using DataExporter = std::function<QStringList(const DataExportJob&)>;

class Recorder {
public:
    // The thread carries the arming flags and the recording parameters.
    explicit Recorder(Quorin_VideoThread& thread);

    // Any thread: the output directory (UTF-8) of the recordings armed from now on, as a copy.
    void setSavePath(const QByteArray& savePath);
    QByteArray savePath() const;

    // A capture's loop starts: picture and video numbering starts again.
    void runStarted();

    // The raw frame, before the grey mapping, while isSaveData is set. Buffers it; the N-th frame
    // hands the export of both data files to the export worker.
    void recordRawFrame(RawFrame frame);

    // The oriented frame (256 × 256 CV_8UC1), while isSavePicture or isSaveVideo is set.
    void recordOrientedFrame(const cv::Mat& oriented);

    // What the data exports so far came to: their count and the files the last one could not write.
    struct ExportReport {
        int serial = 0;
        QStringList unwritten;
        bool endedEarly = false; // of a recording that ended early: no success to report
    };
    ExportReport lastExport() const;

    // The board is lost: every recording output in progress ends now with the frames it got. The data
    // files (named by the frames they hold) go to the export worker, the pictures written stay, the
    // video is closed; nothing of it is reported as a success. Nothing when no recording was armed.
    // GUI thread, only while no loop runs.
    struct EndedEarly {
        int frames = 0;    // the frames the recording holds
        int requested = 0; // its N
    };
    std::optional<EndedEarly> endEarly();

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
    void exportData(bool endedEarly = false);
    bool writePicture(const cv::Mat& oriented, int number);
    void openVideo();
    QByteArray pictureDirectory() const;
    void finishPictures(bool announce);
    void finishVideo();
    void reportLost(const QString& message);

    Quorin_VideoThread& thread_;

    mutable std::mutex mutex_; // guards savePath_, report_, lostOutputs_ and exporter_
    QByteArray savePath_;
    DataExporter exporter_ = writeDataFiles;
    ExportReport report_;
    QStringList lostOutputs_;

    // Acquisition thread only.
    std::vector<SavedFrame> savedFrames; // raw frames in arrival order, until their export
    int savedCount = 0;                  // kept across stops of the capture
    int pictureCounter_ = 0;             // pictures and video frames, separate from the reference collections
    int picturesLost_ = 0;               // pictures of the current recording that could not be written
    VideoRecorder video_;                // open from the first to the N-th video frame
    QString videoPath_;                  // the current recording's video file

    ExportWorker exports_; // last: destroyed first, after its jobs have run
};

} // namespace quorin
