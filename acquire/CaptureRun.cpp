#include "acquire/CaptureRun.h"

#include "acquire/BoardSession.h"
#include "device/Bounds.h"
#include "device/CommandFrames.h"
#include "runstate/IntegrationTime.h"

#include <QEventLoop>
#include <QTimer>

namespace quorin::acquire {

CaptureRun::CaptureRun(BoardSession& board, StopSignals& stop) : board_(board), stopSignals_(stop) {
    thread_.rangeFactor.store(board.rangeFactor(), std::memory_order_relaxed);
    thread_.int0Time.store(integrationTimeInForce(), std::memory_order_relaxed);
    QObject::connect(&thread_, &Quorin_VideoThread::boardLost, &thread_, [this] { lost_ = true; });
}

CaptureRun::~CaptureRun() {
    stop();
    thread_.finishExports();
}

CaptureRun::End CaptureRun::runUntil(const std::function<bool()>& done,
                                     std::optional<std::chrono::milliseconds> limit) {
    if (thread_.captureState() == CaptureState::Idle && !lost_)
        thread_.startAcquisition(board_.handle(), FT_OK);
    QEventLoop loop;
    QObject context; // the connections end with this wait
    bool timeUp = false;
    const auto check = [&] {
        if (lost_ || stopSignals_.requested() || timeUp || done())
            loop.quit();
    };
    for (auto signal : {&Quorin_VideoThread::saveDialog, &Quorin_VideoThread::setFlag,
                        &Quorin_VideoThread::exportsFinished})
        QObject::connect(&thread_, signal, &context, check, Qt::QueuedConnection);
    QObject::connect(&thread_, &Quorin_VideoThread::boardLost, &context, check, Qt::QueuedConnection);
    QObject::connect(&thread_, &Quorin_VideoThread::labelUishow, &context, check, Qt::QueuedConnection);
    QObject::connect(&stopSignals_, &StopSignals::stopRequested, &context, check);
    QTimer timer;
    if (limit) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &context, [&] {
            timeUp = true;
            check();
        });
        timer.start(*limit);
    }
    QTimer::singleShot(0, &context, check); // it may hold already
    loop.exec();
    if (lost_)
        return End::Lost;
    if (stopSignals_.requested())
        return End::Stopped;
    return timeUp ? End::TimeUp : End::Done;
}

bool CaptureRun::stop() {
    if (thread_.captureState() == CaptureState::Idle)
        return true;
    const bool ended = thread_.stopAndWait(bounds::acquisitionStopBound);
    if (ended && !lost_) {
        FT_STATUS status = FT_OK;
        sendFrame(board_.handle(), applyCommand(), status);
    }
    return ended;
}

} // namespace quorin::acquire
