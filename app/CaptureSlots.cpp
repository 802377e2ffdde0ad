// The capture button, the picture label and the orientation buttons.
#include "app/Quorin_Interface.h"

#include "acquisition/Quorin_VideoThread.h"
#include "app/WindowState.h"
#include "device/Bounds.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"
#include "runstate/RunningDataManager.h"
#include "session/BoardSession.h"

#include <QDebug>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <iostream>

void Quorin_Interface::on_Capture_click() {
    if (!deviceOpen()) {
        quorin::dialogs::message(QStringLiteral("No Device Connected"));
        return;
    }
    // The button is locked for a moment after each start and stop, so a second click cannot arrive
    // while the thread is still starting or stopping. A direct call still runs the protocols: the
    // window shows what the loop does, never the reverse.
    const bool clicked = pushButton_2->isEnabled();
    if (videoThread->captureState() == CaptureState::Idle)
        startCapture();
    else
        stopCapture(); // also a loop still stopping: the stop is asked again
    if (clicked) {
        pushButton_2->setEnabled(false);
        QTimer::singleShot(quorin::bounds::captureButtonLock, pushButton_2,
                           [button = pushButton_2] { button->setEnabled(true); });
    }
}

void Quorin_Interface::startCapture() {
    connect(videoThread, &Quorin_VideoThread::labelUishow, this, &Quorin_Interface::showuilabel,
            Qt::UniqueConnection);
    connect(videoThread, &Quorin_VideoThread::savepic, this, &Quorin_Interface::savepic,
            Qt::UniqueConnection);
    displayFrozen = false;
    board->startCapture();
    showCaptureState();
}

// The stop waits for the loop only: a data export goes on writing on its own worker. A loop that does
// not end within the bound is stuck in a driver call; the window keeps showing it until it ends.
void Quorin_Interface::stopCapture() {
    const bool ended = board->stopCapture();
    displayFrozen = true;
    if (!ended)
        std::cerr << "Error: the acquisition thread did not stop within its bound." << std::endl;
    showCaptureState();
}

// The indicator, the button text and sharedVariable follow the loop: a capture is on from its start
// until its loop has ended.
void Quorin_Interface::showCaptureState() {
    const bool on = videoThread->captureState() != CaptureState::Idle;
    isRunning->setStyleSheet(
        on ? QStringLiteral("QPushButton { border-image: url(:/Image/images/tip_running.png);}")
           : QStringLiteral("QPushButton { border-image: url(:/Image/images/tip_stop.png);}"));
    label_Running->setText(on ? QStringLiteral("Running") : QStringLiteral("   Stop"));
    pushButton_2->setText(on ? QStringLiteral("Stop") : QStringLiteral("Capture"));
    RunningDataManager::instance()->setSharedVariable(on ? 1 : 0);
    if (!on)
        threadBoardSilence(false); // a silence belongs to the capture that heard it
}

// The capture ended by itself on a failing board. With "Reconnect automatically" the station waits
// for the board to come back; without it the window shows the capture stopped and says why, and the
// board stays "open" until the operator closes it and opens it again. Either way the recording and the
// reference collection it was feeding end.
void Quorin_Interface::threadBoardLost(bool captureWanted) {
    if (videoThread->captureState() == CaptureState::Running)
        return; // a later capture runs: the word is about an earlier loop
    if (reconnectButton->isChecked()) {
        // The loop's own word decides: it may have met the loss before the window saw it running.
        loseBoard(captureWanted);
        return;
    }
    stopCapture();
    const QStringList ended = endWorkInProgress();
    quorin::dialogs::message(QStringLiteral("Lost connection to the board"));
    for (const QString& notice : ended)
        quorin::dialogs::message(notice);
}

// A silent board is shown on the status line, not in a box: a recording or a reference collection
// must not wait behind it. What the line said before comes back with the frames.
void Quorin_Interface::threadBoardSilence(bool silent) {
    const QString notice = QStringLiteral("No data from the board");
    if (silent && label_save->text() != notice) {
        statusBeforeSilence = label_save->text();
        label_save->setText(notice);
    } else if (!silent && label_save->text() == notice) {
        label_save->setText(statusBeforeSilence);
    }
}

void Quorin_Interface::showuilabel(QImage Qtemp) {
    if (displayFrozen)
        return;
    const QImage shown =
        Qtemp.scaled(displaySize, displaySize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    label->setPixmap(QPixmap::fromImage(shown));
    label->show();
    lastImage = Qtemp;
    showColourBar(Qtemp);
}

void Quorin_Interface::savepic(QImage Qtemp) {
    on_Capture_click();
    const QString path =
        quorin::dialogs::saveFileName(QStringLiteral("Save Image"), QStringLiteral("Images (*.png *.jpg)"));
    if (path.isEmpty())
        qDebug() << "Error: Invalid save path.";
    else if (Qtemp.save(path))
        qDebug() << "Image saved successfully.";
    else
        qDebug() << "Error: Failed to save the image.";
    videoThread->recorder().disarmPictures();
}

void Quorin_Interface::on_Rotate_click() {
    RunningDataManager::instance()->stepRotation();
}

void Quorin_Interface::on_Mirror_click() {
    RunningDataManager* state = RunningDataManager::instance();
    state->setMirrorOn(state->mirrorOn() == 1 ? 0 : 1);
}
