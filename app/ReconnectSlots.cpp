// "Reconnect automatically": a board that is lost is closed, waited for, and when it is listed again
// reopened, given what it had and read back; the capture resumes only on a board that reads back what
// it was given. The sequence itself lives below the windows (device/BoardRestore.h).
#include "app/Quorin_Interface.h"

#include "acquisition/Quorin_VideoThread.h"
#include "device/BoardOpening.h"
#include "device/BoardRestore.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int shownDifferences = 12; // a message box taller than this would leave the screen

const QString waitingPrefix = QStringLiteral("Board lost, waiting for ");

QString waitingText(const std::string& serial) {
    return waitingPrefix + QString::fromStdString(serial);
}

// What the board reads back otherwise than it was given, or why it could not be read back.
QStringList restorationProblems(const quorin::Restoration& back) {
    if (back.readBack == quorin::ReadBackOutcome::NoReply)
        return {QStringLiteral("No reply from the board")};
    if (back.readBack == quorin::ReadBackOutcome::ShortReply)
        return {QStringLiteral("Incomplete reply from the board")};
    QStringList lines;
    for (const std::string& difference : back.differences)
        lines << QString::fromStdString(difference);
    if (lines.size() > shownDifferences) {
        const auto more = lines.size() - shownDifferences;
        lines = lines.mid(0, shownDifferences);
        lines << QStringLiteral("and %1 more").arg(more);
    }
    return lines;
}

} // namespace

void Quorin_Interface::setReconnectAutomatically(bool on) {
    settings.setReconnectAutomatically(on);
    reconnectButton->setIcon(QIcon(on ? QStringLiteral(":/Image/images/checkbox-checked.png")
                                      : QStringLiteral(":/Image/images/checkbox.png")));
    if (!on && awaitingBoard)
        stopAwaitingBoard();
}

// Once a second: an idle open board that no longer answers the driver is lost (a capture's loop finds
// that out by itself), and a lost board that is listed again is brought back. Neither look waits.
void Quorin_Interface::watchBoard() {
    if (!reconnectButton->isChecked())
        return;
    if (awaitingBoard) {
        FT_STATUS status = FT_OK;
        const std::vector<std::string> listed = quorin::listSerials(status);
        if (std::find(listed.begin(), listed.end(), board->serial()) != listed.end())
            bringBoardBack();
        return;
    }
    // A loop that ended by itself on the lost board says whether its capture was wanted, also when
    // the window has not heard of it yet.
    if (deviceOpen() && !captureRunning() && !quorin::boardReachable(deviceHandle()))
        loseBoard(videoThread->lostWhileWanted());
}

// No box interrupts the operator for the loss itself: the status line says it. Boxes tell only of the
// work that ended with it, and the station goes on waiting under them.
void Quorin_Interface::loseBoard(bool resumeCapture) {
    if (!deviceOpen())
        return; // closed by the operator meanwhile
    resumeAfterRestore = resumeCapture;
    if (captureRunning())
        stopCapture();
    const QStringList ended = endWorkInProgress();
    board->close();
    pushButton_5->setText(QStringLiteral("Open"));
    awaitingBoard = true;
    label_save->setText(waitingText(board->serial()));
    for (const QString& notice : ended)
        quorin::dialogs::message(notice);
}

bool Quorin_Interface::bringBoardBack() {
    const quorin::Restoration back = board->restore();
    if (!back.back)
        return false;
    awaitingBoard = false;
    pushButton_5->setText(QStringLiteral("Close"));
    const bool resume = std::exchange(resumeAfterRestore, false);
    if (back.restored()) {
        label_save->setText(QStringLiteral("Board back, settings restored"));
        if (resume)
            startCapture();
        return true;
    }
    label_save->setText(back.readBack == quorin::ReadBackOutcome::Complete
                            ? QStringLiteral("Board back, settings differ")
                            : QStringLiteral("Board back, settings not confirmed"));
    quorin::dialogs::message(label_save->text() + QLatin1Char('\n') +
                             restorationProblems(back).join(QLatin1Char('\n')));
    return true;
}

void Quorin_Interface::stopAwaitingBoard() {
    awaitingBoard = false;
    resumeAfterRestore = false;
    if (label_save->text().startsWith(waitingPrefix))
        label_save->clear();
}

// Nothing of it is reported as a success: the data files come out named by the frames they hold and
// the status line keeps the board's state. A loop stuck in a driver call keeps its work.
QStringList Quorin_Interface::endWorkInProgress() {
    QStringList ended;
    if (captureRunning())
        return ended;
    if (const auto recording = videoThread->recorder().endEarly()) {
        ended << QStringLiteral("Recording ended early with %1 of %2 frames")
                     .arg(recording->frames)
                     .arg(recording->requested);
        label_save->clear(); // its progress is over
        resetProgressBar();
    }
    if (const auto reference = videoThread->abandonReference())
        ended << (*reference == quorin::Reference::FullOn
                      ? QStringLiteral("Full-ON not taken, the board was lost")
                      : QStringLiteral("Full-OFF not taken, the board was lost"));
    return ended;
}
