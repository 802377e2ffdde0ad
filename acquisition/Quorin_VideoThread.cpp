#include "acquisition/Quorin_VideoThread.h"

#include "acquisition/CalibrationFiles.h"
#include "device/Bounds.h"
#include "device/CommandFrames.h"

#include <QDateTime>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <thread>
#include <utility>

using namespace quorin;

Quorin_VideoThread::Quorin_VideoThread(QObject* parent)
    : QThread(parent), maps_(std::make_shared<const LevelMaps>()) {}

Quorin_VideoThread::~Quorin_VideoThread() {
    stopAndWait(bounds::acquisitionStopBound);
    finishExports(); // the exports signal this object
}

void Quorin_VideoThread::startAcquisition(const CaptureSetup& setup) {
    if (loopActive_.load(std::memory_order_acquire))
        return;
    wait(); // a loop that has ended may still be leaving its thread
    loopActive_.store(true, std::memory_order_relaxed);
    deviceHandle = setup.handle;
    status = FT_OK;
    {
        std::lock_guard lock(mapsMutex_);
        conversion_ = setup.conversion;
    }
    framePeriod_ = setup.framePeriod;
    board_ = setup.board;
    lostWhileWanted_.store(false, std::memory_order_relaxed);
    captures_.fetch_add(1, std::memory_order_relaxed);
    // Armed here rather than by the loop, so a stop that follows at once cannot be overwritten.
    running_.store(true, std::memory_order_relaxed);
    start(QThread::InheritPriority);
    // No thread could be made (or its loop has already ended): a later start may try again. An
    // exchange, so a loop's release of the flag still reaches the next start's acquire.
    if (!isRunning())
        loopActive_.exchange(false, std::memory_order_acq_rel);
}

bool Quorin_VideoThread::stopAndWait(std::chrono::milliseconds bound) {
    running_.store(false, std::memory_order_relaxed);
    receiveEvent_.signal();
    return wait(static_cast<unsigned long>(bound.count()));
}

CaptureState Quorin_VideoThread::captureState() const {
    if (!loopActive_.load(std::memory_order_acquire))
        return CaptureState::Idle;
    return running_.load(std::memory_order_relaxed) ? CaptureState::Running : CaptureState::Stopping;
}

Conversion Quorin_VideoThread::conversion() const {
    std::lock_guard lock(mapsMutex_);
    return conversion_;
}

Orientation Quorin_VideoThread::orientation() const {
    return {rotation_.load(std::memory_order_relaxed), mirror_.load(std::memory_order_relaxed)};
}

void Quorin_VideoThread::setOrientation(Orientation orientation) {
    rotation_.store(orientation.rotation, std::memory_order_relaxed);
    mirror_.store(orientation.mirror, std::memory_order_relaxed);
}

std::shared_ptr<const LevelMaps> Quorin_VideoThread::levelMaps() const {
    std::lock_guard lock(mapsMutex_);
    return maps_;
}

void Quorin_VideoThread::setLevelMaps(std::shared_ptr<const LevelMaps> maps) {
    std::lock_guard lock(mapsMutex_);
    maps_ = std::move(maps);
}

void Quorin_VideoThread::resetLevelMaps() {
    setLevelMaps(std::make_shared<const LevelMaps>());
}

QString Quorin_VideoThread::loadLevelMaps(const QString& onMeanFile, const QString& offMeanFile) {
    const MeanFile on = readMeanFile(onMeanFile);
    if (!on.problem.isEmpty())
        return QStringLiteral("Cannot use %1: %2").arg(onMeanFile, on.problem);
    const MeanFile off = readMeanFile(offMeanFile);
    if (!off.problem.isEmpty())
        return QStringLiteral("Cannot use %1: %2").arg(offMeanFile, off.problem);
    std::vector<std::uint32_t> upper(frame::pixelCount);
    std::vector<std::uint32_t> lower(frame::pixelCount);
    levelsFromMeans(on.means, fullOnLevelFactor, upper);
    levelsFromMeans(off.means, fullOffLevelFactor, lower);
    setLevelMaps(std::make_shared<const LevelMaps>(std::move(lower), std::move(upper)));
    return {};
}

std::optional<Reference> Quorin_VideoThread::abandonReference() {
    const bool fullOn = isGetMax.exchange(false, std::memory_order_acq_rel);
    const bool fullOff = isGetMin.exchange(false, std::memory_order_acq_rel);
    collector_.restart();
    if (fullOn)
        return Reference::FullOn;
    if (fullOff)
        return Reference::FullOff;
    return std::nullopt;
}

void Quorin_VideoThread::addFrameQueue(std::shared_ptr<FrameQueue> queue) {
    std::lock_guard lock(queuesMutex_);
    queues_.push_back(std::move(queue));
}

void Quorin_VideoThread::removeFrameQueue(const std::shared_ptr<FrameQueue>& queue) {
    std::lock_guard lock(queuesMutex_);
    std::erase(queues_, queue);
}

std::vector<std::uint32_t> Quorin_VideoThread::onMean() const {
    std::lock_guard lock(mapsMutex_);
    return onMean_;
}

std::vector<std::uint32_t> Quorin_VideoThread::offMean() const {
    std::lock_guard lock(mapsMutex_);
    return offMean_;
}

std::vector<float> Quorin_VideoThread::onNoise() const {
    std::lock_guard lock(mapsMutex_);
    return onNoise_;
}

std::vector<float> Quorin_VideoThread::offNoise() const {
    std::lock_guard lock(mapsMutex_);
    return offNoise_;
}

std::shared_ptr<const DefectCorrection> Quorin_VideoThread::defectCorrection() const {
    std::lock_guard lock(mapsMutex_);
    return correction_;
}

void Quorin_VideoThread::setDefectCorrection(std::shared_ptr<const DefectCorrection> correction) {
    std::lock_guard lock(mapsMutex_);
    correction_ = std::move(correction);
}

std::vector<Quorin_VideoThread::UnsavedReference> Quorin_VideoThread::takeUnsavedReferences() {
    std::lock_guard lock(mapsMutex_);
    return std::exchange(unsavedReferences_, {});
}

void Quorin_VideoThread::run() {
    struct LoopEnd {
        Quorin_VideoThread& thread;
        ~LoopEnd() {
            thread.reportSilence(false); // every silence heard ends with its loop, in signal order
            thread.recorder_.runEnded(thread.lostBoard_);
            if (thread.receiveNotified_)
                FT_SetEventNotification(thread.deviceHandle, 0, nullptr);
            thread.loopActive_.store(false, std::memory_order_release);
        }
    } loopEnd{*this};
    FT_SetTimeouts(deviceHandle, bounds::captureTimeoutMs, bounds::captureTimeoutMs);
    // Bytes left over from the open handshake must not shift the first frame.
    status = FT_Purge(deviceHandle, FT_PURGE_RX);
    receiveNotified_ = FT_SetEventNotification(deviceHandle, FT_EVENT_RXCHAR, &receiveEvent_) == FT_OK;
    silent_ = false;
    lostBoard_ = false;
    BlockAssembler assembler;
    std::vector<std::uint8_t> readBuffer(frame::blockBytes);
    recorder_.runStarted();
    // Every count of the hand-over and the loop starts with the capture; a frame of the last one still
    // waiting there is not shown as this one's.
    const std::uint64_t capture = captures_.load(std::memory_order_relaxed);
    published_.reset();
    averaged_.reset();
    framesReceived_.store(0, std::memory_order_relaxed);
    framesRestarted_.store(0, std::memory_order_relaxed);
    while (fetchFrame(assembler, readBuffer)) {
        // The pause is counted from the frame's arrival, so the frame's own processing fits inside it
        // rather than adding to it.
        const auto arrived = std::chrono::steady_clock::now();
        const std::uint64_t sequence = framesReceived_.fetch_add(1, std::memory_order_relaxed);
        // The orientation is read once, as the frame is complete: the picture and every output of the
        // frame agree on it.
        CapturedFramePtr captured = captureFrame(assembler.frame(), {.samples = {},
                                                                     .capture = capture,
                                                                     .sequence = sequence,
                                                                     .time = arrived,
                                                                     .conversion = conversion_,
                                                                     .orientation = orientation()});
        published_.publish(captured);
        {
            std::lock_guard lock(queuesMutex_);
            for (const auto& queue : queues_)
                queue->push(captured);
        }
        emit labelUishow(processFrame(captured));
        std::this_thread::sleep_until(arrived + bounds::framePause);
        if (!running_.load(std::memory_order_relaxed))
            return;
    }
}

void Quorin_VideoThread::requestBlock(int block) {
    const Frame request = blockRequest(block);
    sendFrame(deviceHandle, request, status);
}

void Quorin_VideoThread::restartFrame(BlockAssembler& assembler) {
    framesRestarted_.fetch_add(1, std::memory_order_relaxed);
    // Whatever is still on its way belongs to the abandoned request.
    FT_Purge(deviceHandle, FT_PURGE_RX);
    assembler.restart();
    requestBlock(0);
}

// Requests and reassembles one frame. Returns false when the loop must end: a stop was requested
// (the partial frame is dropped) or the driver failed (the board is gone). A frame that has not
// arrived within the silence bound is requested again, and the window is told.
bool Quorin_VideoThread::fetchFrame(BlockAssembler& assembler, std::vector<std::uint8_t>& readBuffer) {
    using Clock = std::chrono::steady_clock;
    assembler.restart();
    requestBlock(0);
    auto overdue = Clock::now() + silenceBound();
    for (;;) {
        if (!running_.load(std::memory_order_relaxed))
            return false;
        if (Clock::now() >= overdue) {
            reportSilence(true);
            restartFrame(assembler);
            overdue = Clock::now() + silenceBound();
        }
        DWORD queued = 0, pending = 0, events = 0;
        status = FT_GetStatus(deviceHandle, &queued, &pending, &events);
        if (status == FT_OK && queued == 0) {
            waitForBytes(overdue);
            continue;
        }
        DWORD received = 0;
        if (status == FT_OK)
            status = FT_Read(deviceHandle, readBuffer.data(),
                             std::min<DWORD>(queued, static_cast<DWORD>(readBuffer.size())), &received);
        if (status != FT_OK) {
            const bool captureWanted = running_.exchange(false, std::memory_order_relaxed);
            lostWhileWanted_.store(captureWanted, std::memory_order_relaxed);
            lostBoard_ = true;
            emit boardLost(captureWanted);
            return false;
        }
        switch (assembler.feed(std::span<const std::uint8_t>(readBuffer.data(), received))) {
        case BlockAssembler::Step::NeedMore:
            break;
        case BlockAssembler::Step::SendRequest:
            requestBlock(assembler.block());
            break;
        case BlockAssembler::Step::OverFull:
            restartFrame(assembler);
            break;
        case BlockAssembler::Step::FrameComplete:
            reportSilence(false);
            return true;
        }
    }
}

// Sleeps until the driver has bytes, the stop protocol wakes the loop, or `until`.
void Quorin_VideoThread::waitForBytes(std::chrono::steady_clock::time_point until) {
    const auto left = until - std::chrono::steady_clock::now();
    if (receiveNotified_)
        receiveEvent_.waitFor(left);
    else
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, bounds::blockPollBackoff));
}

// A frame is not overdue before the board can have sent it.
std::chrono::microseconds Quorin_VideoThread::silenceBound() const {
    return bounds::frameSilenceBound(framePeriod_);
}

void Quorin_VideoThread::reportSilence(bool silent) {
    if (silent == silent_)
        return;
    silent_ = silent;
    emit boardSilence(silent);
}

QImage Quorin_VideoThread::processFrame(const CapturedFramePtr& captured) {
    const FrameSamples samples(captured->samples.data(), frame::pixelCount);
    collectReferences(samples, captured->conversion);
    if (recorder_.dataArmed())
        recorder_.recordRawFrame(captured);
    const PictureSettings settings = pictureSettings();
    if (settings.currents) {
        showCurrents(captured, settings);
        return frameImage;
    }
    orientGreyFrame(*captured);
    if (recorder_.picturesArmed() || recorder_.videoArmed())
        recorder_.recordOrientedFrame(oriented_);
    frameImage = presentationImage(oriented_, captured->orientation);
    if (publishAveraged_.load(std::memory_order_relaxed))
        averaged_.publish(captured);
    return frameImage;
}

void Quorin_VideoThread::orientGreyFrame(const CapturedFrame& captured) {
    buildGreyFrame(FrameSamples(captured.samples.data(), frame::pixelCount), *levelMaps(), grey_);
    if (const auto correction = defectCorrection())
        correction->apply(grey_);
    orientFrame(grey_, captured.orientation, oriented_, orientScratch_);
}

// The currents through the colour map, oriented as the grey picture is. Recordings take it only when
// armed "as shown"; otherwise they get the grey frame as ever.
void Quorin_VideoThread::showCurrents(const CapturedFramePtr& captured, const PictureSettings& settings) {
    const CurrentsFrame shown = currents_.render(captured, settings, indices_);
    {
        std::lock_guard lock(mapsMutex_);
        lastPercentiles_ = shown.percentiles;
    }
    if (const auto correction = defectCorrection())
        correction->apply(indices_);
    orientFrame(indices_, captured->orientation, orientedIndices_, orientScratch_);
    colours_.create(orientedIndices_.size(), CV_8UC4);
    const Palette& colours = palette(settings.map);
    std::transform(orientedIndices_.datastart, orientedIndices_.dataend, colours_.ptr<std::uint32_t>(),
                   [&colours](std::uint8_t index) { return colours[index]; });
    if (recorder_.picturesArmed() || recorder_.videoArmed()) {
        if (recorder_.picturesAsShown()) {
            cv::cvtColor(colours_, shownForRecording_, cv::COLOR_BGRA2BGR);
            recorder_.recordOrientedFrame(shownForRecording_);
        } else {
            orientGreyFrame(*captured);
            recorder_.recordOrientedFrame(oriented_);
        }
    }
    frameImage = presentationImage(colours_, captured->orientation);
    setShownScale(frameImage, {shown.scale, settings.map});
    if (publishAveraged_.load(std::memory_order_relaxed))
        averaged_.publish(currents_.mean().averagedFrame());
}

PictureSettings Quorin_VideoThread::pictureSettings() const {
    std::lock_guard lock(mapsMutex_);
    return picture_;
}

void Quorin_VideoThread::setPictureSettings(PictureSettings settings) {
    std::lock_guard lock(mapsMutex_);
    picture_ = std::move(settings);
}

std::optional<ColourScale> Quorin_VideoThread::lastPercentiles() const {
    std::lock_guard lock(mapsMutex_);
    return lastPercentiles_;
}

// Full-ON first: with both armed, Full-OFF collects once Full-ON has finished, so the two
// references never share frames.
void Quorin_VideoThread::collectReferences(FrameSamples frame, Conversion conversion) {
    Reference kind;
    if (isGetMax.load(std::memory_order_acquire))
        kind = Reference::FullOn;
    else if (isGetMin.load(std::memory_order_acquire))
        kind = Reference::FullOff;
    else
        return;
    if (collector_.add(kind, frame, conversion))
        finishCollection(kind);
    else
        emit referenceProgress(kind == Reference::FullOn, collector_.slot());
}

void Quorin_VideoThread::finishCollection(Reference kind) {
    const std::vector<std::uint32_t>& means = collector_.means();
    const bool fullOn = kind == Reference::FullOn;
    // In the conversion of the collection's own frames.
    const Conversion conversion = collector_.conversion();
    std::vector<float> noise(frame::pixelCount);
    temporalNoise(collector_.samples(), conversion.rangeFactor, conversion.int0Time,
                  std::span<float, frame::pixelCount>(noise));
    {
        std::lock_guard lock(mapsMutex_);
        std::vector<std::uint32_t> lower = maps_->minMap();
        std::vector<std::uint32_t> upper = maps_->maxMap();
        levelsFromMeans(means, fullOn ? fullOnLevelFactor : fullOffLevelFactor, fullOn ? upper : lower);
        maps_ = std::make_shared<const LevelMaps>(std::move(lower), std::move(upper));
        (fullOn ? onMean_ : offMean_) = means;
        (fullOn ? onNoise_ : offNoise_) = std::move(noise);
    }
    ReferenceStamp stamp = board_;
    stamp.time = stampTime(QDateTime::currentDateTime());
    if (const QString error =
            writeReferenceFiles(kind, means, fullOn ? onNoise() : offNoise(), conversion, stamp);
        !error.isEmpty()) {
        std::lock_guard lock(mapsMutex_);
        unsavedReferences_.push_back({kind, error});
    }
    if (fullOn) {
        isGetMax.store(false, std::memory_order_relaxed);
        setFullOnDone(true);
    } else {
        isGetMin.store(false, std::memory_order_relaxed);
        setFullOffDone(true);
    }
    emit setFlag();
}
