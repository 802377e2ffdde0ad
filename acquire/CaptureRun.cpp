/*
 * Runs capture on an open board until a caller's condition holds or something ends it, all within
 * a local Qt event loop. The constructor keeps watching for a lost board for the object's whole
 * life. Each runUntil starts capture if it is idle, then wakes on the capture thread's signals and
 * on stop requests to test its conditions. The destructor stops capture and then waits for the
 * exports to finish.
 */
#include "acquire/CaptureRun.h"

#include "device/Bounds.h"

#include <QEventLoop>
#include <QTimer>

namespace quorin::acquire {

CaptureRun::CaptureRun(BoardSession& board, StopSignals& stop) : board_(board), stopSignals_(stop) {
    // Tied to context_, so a board lost between two waits is still recorded and the next runUntil
    // returns Lost without starting capture.
    QObject::connect(&thread(), &Quorin_VideoThread::boardLost, &context_, [this] { lost_ = true; });
}

CaptureRun::~CaptureRun() {
    stop();
    thread().finishExports();
}

CaptureRun::End CaptureRun::runUntil(const std::function<bool()>& done,
                                     std::optional<std::chrono::milliseconds> limit) {
    if (thread().captureState() == CaptureState::Idle && !lost_)
        board_.startCapture();
    QEventLoop loop;
    QObject context; // the connections end with this wait
    bool timeUp = false;
    const auto check = [&] {
        if (lost_ || stopSignals_.requested() || timeUp || done())
            loop.quit();
    };
    // Queued connections run `check` on this thread's event loop, so done() and the flags are read
    // here, not on the capture thread.
    for (auto signal : {&Quorin_VideoThread::saveDialog, &Quorin_VideoThread::setFlag,
                        &Quorin_VideoThread::exportsFinished})
        QObject::connect(&thread(), signal, &context, check, Qt::QueuedConnection);
    QObject::connect(&thread(), &Quorin_VideoThread::boardLost, &context, check, Qt::QueuedConnection);
    QObject::connect(&thread(), &Quorin_VideoThread::labelUishow, &context, check, Qt::QueuedConnection);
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
    // The loop only wakes on a signal, so this first check covers a condition that already holds
    // before any signal arrives.
    QTimer::singleShot(0, &context, check); // it may hold already
    loop.exec();
    // A lost board takes precedence over a stop request, and a stop request over the time limit;
    // Done is returned only when none of them applies.
    if (lost_)
        return End::Lost;
    if (stopSignals_.requested())
        return End::Stopped;
    return timeUp ? End::TimeUp : End::Done;
}

// Returns whatever stopCapture reports, given acquisitionStopBound as its bound.
bool CaptureRun::stop() {
    return board_.stopCapture(bounds::acquisitionStopBound);
}

} // namespace quorin::acquire
