// The acquisition thread: pulls frames from the board block by block while a capture runs,
// feeds the reference collections, maps, orients, records and presents every complete frame.
#pragma once

#include "acquisition/BlockAssembler.h"
#include "acquisition/CapturedFrame.h"
#include "acquisition/DefectCorrection.h"
#include "acquisition/GreyMapping.h"
#include "acquisition/LatestFrame.h"
#include "acquisition/LevelMaps.h"
#include "acquisition/Orientation.h"
#include "acquisition/Recorder.h"
#include "acquisition/ReferenceCollection.h"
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

class Quorin_VideoThread : public QThread {
    Q_OBJECT
public:
    explicit Quorin_VideoThread(QObject* parent = nullptr);
    ~Quorin_VideoThread() override;

    // Arming flags, set by the GUI thread (release) and read by the loop (acquire).
    std::atomic<bool> isSaveData{false};
    std::atomic<bool> isSavePicture{false};
    std::atomic<bool> isSaveVideo{false};
    std::atomic<bool> isGetMax{false};
    std::atomic<bool> isGetMin{false};

    // Parameters written by the GUI thread before it sets the flag that arms their use.
    std::atomic<int> int0Time{180};   // integration time of recordings and references, µs, set as armed
    std::atomic<int> rangeFactor{25}; // full-scale factor of the current range
    std::atomic<int> saveNumber{0};   // number of frames to record

    // Copied from the process-wide values by the start protocol.
    FT_HANDLE deviceHandle = nullptr;
    FT_STATUS status = FT_OK;

    QImage frameImage; // the last presentation image, written by the loop only

    // Start protocol, thread side: takes the board handle, arms the loop flag and starts the loop
    // (no effect while a loop runs, also one that was told to stop).
    void startAcquisition(FT_HANDLE handle, FT_STATUS lastStatus);

    // Stop protocol, thread side: clears the loop flag, wakes the loop and waits for it to return, at
    // most `bound` (it ends within the driver's own time-outs). Returns whether the loop has ended.
    // Exports go on: see finishExports.
    bool stopAndWait(std::chrono::milliseconds bound);

    // Derived from the loop itself; safe from any thread.
    CaptureState captureState() const;

    // Returns once every data export handed off so far has written its files and every HDF5 file of
    // an ended recording is closed (the shutdown's join).
    void finishExports() { recorder_.finishExports(); }

    // The level maps the next frame is mapped with. The GUI thread resets or loads them; a finished
    // collection replaces one map. Safe from any thread.
    std::shared_ptr<const quorin::LevelMaps> levelMaps() const;
    void setLevelMaps(std::shared_ptr<const quorin::LevelMaps> maps);
    void resetLevelMaps();
    // Upper levels from the Full-ON mean file × 1.1, then lower levels from the Full-OFF mean file
    // × 0.8; a file that cannot be read leaves its map as it is.
    void loadLevelMaps(const QString& onMeanFile, const QString& offMeanFile);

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
    // The calibration files the finished collections could not write, since the last call.
    QStringList takeUnwrittenCalibrationFiles();

    // Everything the loop does with one complete frame up to the emit: reference collections,
    // grey mapping, orientation, recording hooks; returns the presentation image (also in
    // frameImage). `captured`: the same frame as published, for the HDF5 recording. Runs on the
    // acquisition thread; public for the benchmarks.
    QImage processFrame(quorin::RawFrame frame, quorin::CapturedFramePtr captured = {});

    quorin::Recorder& recorder() { return recorder_; }

    // Every complete frame, published for the windows as an immutable shared frame with the range's
    // factor and the integration time the board was last given (runstate/IntegrationTime); a window
    // slower than the board takes the newest and the skipped ones are counted there, from each capture's
    // start.
    quorin::LatestFrame& publishedFrames() { return published_; }
    // Counts of the current (or last) capture, safe from any thread: complete frames, and frames
    // requested again (an over-full block or a silent board).
    std::uint64_t framesReceived() const { return framesReceived_.load(std::memory_order_relaxed); }
    std::uint64_t framesRestarted() const { return framesRestarted_.load(std::memory_order_relaxed); }

signals:
    void labelUishow(QImage Qtemp);
    void savepic(QImage Qtemp);
    void saveDialog();
    void setFlag();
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
    void requestBlock(int block);
    void restartFrame(quorin::BlockAssembler& assembler);
    void collectReferences(quorin::RawFrame frame);
    void finishCollection(quorin::Reference kind);

    // Set by the start protocol, cleared (release) as the loop returns: the start protocol's acquire
    // load orders the last loop's writes to deviceHandle and status before its own.
    std::atomic<bool> loopActive_{false};

    mutable std::mutex mapsMutex_;
    std::shared_ptr<const quorin::LevelMaps> maps_;
    std::vector<std::uint32_t> onMean_;
    std::vector<std::uint32_t> offMean_;
    std::vector<float> onNoise_;
    std::vector<float> offNoise_;
    std::shared_ptr<const quorin::DefectCorrection> correction_;
    QStringList unwrittenCalibration_;

    quorin::LatestFrame published_;
    std::uint64_t captures_ = 0; // runs of the loop so far; the loop's own
    std::atomic<std::uint64_t> framesReceived_{0};
    std::atomic<std::uint64_t> framesRestarted_{0};

    // Signalled by the driver when bytes arrive, and by the stop protocol.
    quorin::ReceiveEvent receiveEvent_;

    // Loop-side state: used by the acquisition thread only (kept between runs to avoid per-frame
    // allocation; the collector's store persists so an interrupted collection resumes).
    bool receiveNotified_ = false; // the driver signals receiveEvent_ for this run's handle
    bool silent_ = false;          // the last boardSilence said true
    bool lostBoard_ = false;       // this run ended on a failing driver call
    quorin::ReferenceCollector collector_;
    quorin::Recorder recorder_{*this};
    cv::Mat grey_;
    cv::Mat oriented_;
    cv::Mat orientScratch_;
};
