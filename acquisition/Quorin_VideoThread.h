// The acquisition thread: pulls frames from the board block by block while a capture runs,
// feeds the reference collections, maps, orients, records and presents every complete frame.
#pragma once

#include "acquisition/BlockAssembler.h"
#include "acquisition/CapturedFrame.h"
#include "acquisition/CurrentsPicture.h"
#include "acquisition/DefectCorrection.h"
#include "acquisition/FrameQueue.h"
#include "acquisition/GreyMapping.h"
#include "acquisition/LatestFrame.h"
#include "acquisition/LevelMaps.h"
#include "acquisition/Orientation.h"
#include "acquisition/Recorder.h"
#include "acquisition/ReferenceCollection.h"
#include "acquisition/ReferenceStamp.h"
#include "device/ReceiveEvent.h"
#include "device/ftd2xx.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Whether a capture runs: idle (no loop), running, or stopping (the loop was told to stop and has not
// ended yet). The one answer every view of the capture follows.
enum class CaptureState { Idle, Running, Stopping };

// What one capture runs with, for its whole length: no setting reaches the board while it runs.
struct CaptureSetup {
    FT_HANDLE handle = nullptr;
    quorin::Conversion conversion;            // what the board holds: every frame carries it
    std::chrono::microseconds framePeriod{0}; // the longest frame period the board was given; 0: unknown
    quorin::ReferenceStamp board; // the settings a reference taken in this capture is stamped with
};

class Quorin_VideoThread : public QThread {
    Q_OBJECT
public:
    explicit Quorin_VideoThread(QObject* parent = nullptr);
    ~Quorin_VideoThread() override;

    // Reference collections armed by the front end (release) and read by the loop (acquire).
    std::atomic<bool> isGetMax{false};
    std::atomic<bool> isGetMin{false};

    // The recordings the recorder has armed (its plan; see Recorder::arm).
    bool isSaveData() const { return recorder_.dataArmed(); }
    bool isSavePicture() const { return recorder_.picturesArmed(); }
    bool isSaveVideo() const { return recorder_.videoArmed(); }

    // Taken by the start protocol; the loop's own while it runs.
    FT_HANDLE deviceHandle = nullptr;
    FT_STATUS status = FT_OK;

    QImage frameImage; // the last presentation image, written by the loop only

    // Start protocol, thread side: takes the board handle and what converts its frames, arms the loop
    // flag and starts the loop (no effect while a loop runs, also one that was told to stop).
    void startAcquisition(const CaptureSetup& setup);

    // Stop protocol, thread side: clears the loop flag, wakes the loop and waits for it to return, at
    // most `bound` (it ends within the driver's own time-outs). Returns whether the loop has ended.
    // Exports go on: see finishExports.
    bool stopAndWait(std::chrono::milliseconds bound);

    // Derived from the loop itself; safe from any thread.
    CaptureState captureState() const;
    // The loop flag: set by each start, cleared by a stop and by a loop that meets a lost board.
    bool loopWanted() const { return running_.load(std::memory_order_relaxed); }
    // The last loop ended on a lost board while its capture was wanted (no stop had been asked for):
    // it should go on once the board is back. Cleared by the next start.
    bool lostWhileWanted() const { return lostWhileWanted_.load(std::memory_order_relaxed); }
    // What the frames of the current (or last) capture are converted with.
    quorin::Conversion conversion() const;

    // The orientation of the picture, read once per frame and carried by it. Any thread.
    quorin::Orientation orientation() const;
    void setOrientation(quorin::Orientation orientation);

    // A Full-ON / Full-OFF collection has finished since the flag was last cleared (setFlag() tells).
    bool fullOnDone() const { return fullOnDone_.load(std::memory_order_acquire); }
    void setFullOnDone(bool done) { fullOnDone_.store(done, std::memory_order_release); }
    bool fullOffDone() const { return fullOffDone_.load(std::memory_order_acquire); }
    void setFullOffDone(bool done) { fullOffDone_.store(done, std::memory_order_release); }

    // Returns once every data export handed off so far has written its files and every HDF5 file of
    // an ended recording is closed (the shutdown's join).
    void finishExports() { recorder_.finishExports(); }

    // The level maps the next frame is mapped with. The GUI thread resets or loads them; a finished
    // collection replaces one map. Safe from any thread.
    std::shared_ptr<const quorin::LevelMaps> levelMaps() const;
    void setLevelMaps(std::shared_ptr<const quorin::LevelMaps> maps);
    void resetLevelMaps();
    // Upper levels from the Full-ON mean file × 1.1 and lower levels from the Full-OFF mean file × 0.8,
    // both or neither: empty when loaded, else "Cannot use <file>: <why>" for the first file that cannot
    // be used (acquisition/CalibrationFiles.h: readMeanFile), the maps as they were.
    QString loadLevelMaps(const QString& onMeanFile, const QString& offMeanFile);

    // The board is lost: an armed reference collection is dropped with the frames it had, so the next
    // one starts afresh. Returns the one that was armed. GUI thread, only while no loop runs.
    std::optional<quorin::Reference> abandonReference();

    // Trimmed means of the last finished Full-ON / Full-OFF collection (empty before the first).
    std::vector<std::uint32_t> onMean() const;
    std::vector<std::uint32_t> offMean() const;
    // Temporal noise of the same collections, nA per pixel (temporalNoise).
    std::vector<float> onNoise() const;
    std::vector<float> offNoise() const;

    // The correction of defective pixels the next frame's picture gets; null (the default) for none.
    // Safe from any thread.
    std::shared_ptr<const quorin::DefectCorrection> defectCorrection() const;
    void setDefectCorrection(std::shared_ptr<const quorin::DefectCorrection> correction);
    // The references whose files the finished collections could not write, since the last call: each
    // kind with "Cannot write <file>: <reason>". The reference's maps are in use all the same; its files
    // stay as they were (writeReferenceFiles).
    struct UnsavedReference {
        quorin::Reference kind;
        QString error;
    };
    std::vector<UnsavedReference> takeUnsavedReferences();

    // How the next frame's picture is made ("Grey levels" unless told otherwise). Safe from any thread.
    quorin::PictureSettings pictureSettings() const;
    void setPictureSettings(quorin::PictureSettings settings);
    // The percentiles of the last currents picture's values, unsmoothed (what "From frame" takes); none
    // before the first. Safe from any thread.
    std::optional<quorin::ColourScale> lastPercentiles() const;

    // Everything the loop does with one complete frame, decoded once as published, up to the emit:
    // reference collections, the grey or currents picture, orientation, recording hooks; returns the
    // presentation image (also in frameImage), which carries the orientation (and a currents picture
    // the scale) it was made with. Runs on the acquisition thread; public for the benchmarks.
    QImage processFrame(const quorin::CapturedFramePtr& captured);

    quorin::Recorder& recorder() { return recorder_; }

    // Every complete frame, published for the windows as an immutable shared frame with its conversion
    // and orientation; a window slower than the board takes the newest and the skipped ones are counted
    // there, from each capture's start.
    quorin::LatestFrame& publishedFrames() { return published_; }
    // Consumers that take every frame in order (a script's iterator): each published frame is pushed
    // to each queue, which never makes the loop wait. Any thread.
    void addFrameQueue(std::shared_ptr<quorin::FrameQueue> queue);
    void removeFrameQueue(const std::shared_ptr<quorin::FrameQueue>& queue);
    // The number of the capture started last (0 before the first); its frames carry it. Any thread.
    std::uint64_t captureNumber() const { return captures_.load(std::memory_order_relaxed); }
    // The frames as the picture averages them (the running mean of a currents picture as a frame of
    // codes; each frame as it is otherwise), published while asked for: what the Measurements window
    // measures when it follows the picture.
    quorin::LatestFrame& averagedFrames() { return averaged_; }
    void setPublishAveraged(bool on) { publishAveraged_.store(on, std::memory_order_relaxed); }
    // Counts of the current (or last) capture, safe from any thread: complete frames, and frames
    // requested again (an over-full block or a silent board).
    std::uint64_t framesReceived() const { return framesReceived_.load(std::memory_order_relaxed); }
    std::uint64_t framesRestarted() const { return framesRestarted_.load(std::memory_order_relaxed); }

signals:
    void labelUishow(QImage Qtemp);
    void savepic(QImage Qtemp);
    void saveDialog();
    void setFlag();
    // A frame went into the Full-ON (or Full-OFF) reference armed: `frames` of referenceFrames so far.
    // The last is told by setFlag() instead.
    void referenceProgress(bool fullOn, int frames);
    // A picture or video recording has ended with outputs it could not write (Recorder::takeLostOutputs).
    void recordingLost();
    // The loop has ended by itself: a driver call failed (the board is gone or its handle closed).
    // `captureWanted`: no stop had been asked for, so the capture should go on once the board is back.
    void boardLost(bool captureWanted);
    // No complete frame within the silence bound (true; the frame is requested again), or frames
    // arrive again after such a silence (false).
    void boardSilence(bool silent);
    // Every data export handed off so far has written its files (emitted by the export worker).
    void exportsFinished();

protected:
    void run() override;

private:
    bool fetchFrame(quorin::BlockAssembler& assembler, std::vector<std::uint8_t>& readBuffer);
    void waitForBytes(std::chrono::steady_clock::time_point until);
    void reportSilence(bool silent);
    std::chrono::microseconds silenceBound() const;
    void requestBlock(int block);
    void restartFrame(quorin::BlockAssembler& assembler);
    void collectReferences(quorin::FrameSamples samples, quorin::Conversion conversion);
    void orientGreyFrame(const quorin::CapturedFrame& captured);
    void showCurrents(const quorin::CapturedFramePtr& captured, const quorin::PictureSettings& settings);
    void finishCollection(quorin::Reference kind);

    // Set by the start protocol, cleared (release) as the loop returns: the start protocol's acquire
    // load orders the last loop's writes to deviceHandle and status before its own.
    std::atomic<bool> loopActive_{false};
    // The loop flag: true until the first start, as the process starts with it.
    std::atomic<bool> running_{true};
    std::atomic<bool> lostWhileWanted_{false};
    std::atomic<bool> fullOnDone_{false};
    std::atomic<bool> fullOffDone_{false};
    std::atomic<int> rotation_{0};
    std::atomic<bool> mirror_{false};

    mutable std::mutex mapsMutex_;
    std::shared_ptr<const quorin::LevelMaps> maps_;
    std::vector<std::uint32_t> onMean_;
    std::vector<std::uint32_t> offMean_;
    std::vector<float> onNoise_;
    std::vector<float> offNoise_;
    std::shared_ptr<const quorin::DefectCorrection> correction_;
    std::vector<UnsavedReference> unsavedReferences_;
    quorin::PictureSettings picture_;
    std::optional<quorin::ColourScale> lastPercentiles_;

    quorin::LatestFrame published_;
    std::mutex queuesMutex_;
    std::vector<std::shared_ptr<quorin::FrameQueue>> queues_;
    quorin::LatestFrame averaged_;
    std::atomic<bool> publishAveraged_{false};
    std::atomic<std::uint64_t> captures_{0}; // captures started so far, counted by the start protocol
    std::atomic<std::uint64_t> framesReceived_{0};
    std::atomic<std::uint64_t> framesRestarted_{0};

    // Signalled by the driver when bytes arrive, and by the stop protocol.
    quorin::ReceiveEvent receiveEvent_;

    // Loop-side state: used by the acquisition thread only (kept between runs to avoid per-frame
    // allocation; the collector's store persists so an interrupted collection resumes).
    quorin::Conversion conversion_; // of this run, set by the start protocol before the loop starts
    std::chrono::microseconds framePeriod_{0};
    quorin::ReferenceStamp board_; // of this run, likewise
    bool receiveNotified_ = false; // the driver signals receiveEvent_ for this run's handle
    bool silent_ = false;          // the last boardSilence said true
    bool lostBoard_ = false;       // this run ended on a failing driver call
    quorin::ReferenceCollector collector_;
    quorin::Recorder recorder_{*this};
    cv::Mat grey_;
    cv::Mat oriented_;
    cv::Mat orientScratch_;
    quorin::CurrentsPicture currents_;
    cv::Mat indices_; // the currents picture's colour indices, board order, then oriented
    cv::Mat orientedIndices_;
    cv::Mat colours_;           // oriented, B G R 255
    cv::Mat shownForRecording_; // oriented, B G R
};
