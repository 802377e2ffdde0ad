// The calibration workflow: Full-ON and Full-OFF references, and the "Calibration" toggle between the
// stored level maps and the default ones.
#include "app/Quorin_Interface.h"

#include "acquisition/CalibrationFiles.h"
#include "acquisition/Quorin_VideoThread.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"
#include "runstate/RunningDataManager.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <vector>

namespace {

// Arms a reference collection on the acquisition thread; false when nothing was armed. The two
// references share one sample store, so one waits for the other to finish.
bool armReference(Quorin_VideoThread& thread, quorin::Reference kind) {
    const bool fullOn = kind == quorin::Reference::FullOn;
    if (!deviceOpen()) {
        quorin::dialogs::message(QStringLiteral("No Device Connected"));
        return false;
    }
    if (!captureRunning()) {
        quorin::dialogs::message(QStringLiteral("Please initiate capture"));
        return false;
    }
    if ((fullOn ? thread.isGetMin : thread.isGetMax).load(std::memory_order_acquire)) {
        quorin::dialogs::message(fullOn ? QStringLiteral("Full-OFF is still being taken")
                                        : QStringLiteral("Full-ON is still being taken"));
        return false;
    }
    // The operator lights or darkens the sensor before closing the box; collecting starts after it.
    // The reference converts its currents as its frames carry them.
    quorin::dialogs::message(fullOn ? QStringLiteral("Ready to get the brightest frame.")
                                    : QStringLiteral("Ready to get the darkest frame."));
    (fullOn ? thread.isGetMax : thread.isGetMin).store(true, std::memory_order_release);
    return true;
}

} // namespace

void Quorin_Interface::on_GetMax() {
    if (armReference(*videoThread, quorin::Reference::FullOn))
        threadSetMaxMinDialog();
}

void Quorin_Interface::on_GetMin() {
    if (armReference(*videoThread, quorin::Reference::FullOff))
        threadSetMaxMinDialog();
}

void Quorin_Interface::threadSetMaxMinDialog() {
    RunningDataManager* state = RunningDataManager::instance();
    std::vector<quorin::Reference> taken;
    if (state->fullOnDone()) {
        label_save->setText(QStringLiteral("Full-On set success"));
        state->setFullOnDone(false);
        taken.push_back(quorin::Reference::FullOn);
    }
    if (state->fullOffDone()) {
        label_save->setText(QStringLiteral("Full-Off set success"));
        state->setFullOffDone(false);
        taken.push_back(quorin::Reference::FullOff);
    }
    // The reference is in use either way, but the toggle can only load what reached the files.
    for (const QString& file : videoThread->takeUnwrittenCalibrationFiles())
        quorin::dialogs::message(QStringLiteral("Cannot write ") + file);
    for (quorin::Reference kind : taken)
        referenceTaken(kind);
}

// The entry shows whether the picture is mapped with references; a click switches to the other state:
// off, it loads the stored references, and the state follows what was loaded.
void Quorin_Interface::on_Calibration_click() {
    const bool switchOn = !referencesInUse();
    if (switchOn)
        videoThread->loadLevelMaps(quorin::calibrationPaths(quorin::Reference::FullOn).meanFile,
                                   quorin::calibrationPaths(quorin::Reference::FullOff).meanFile);
    else
        videoThread->resetLevelMaps();
    showCalibrationState();
    if (switchOn && !referencesInUse())
        label_save->setText(referenceFilesPresent() ? QStringLiteral("Cannot read the reference files")
                                                    : QStringLiteral("No reference files"));
    else
        showReferenceMismatch(referencesInUse() ? QStringLiteral("Calibration on")
                                                : QStringLiteral("Calibration off"));
}

bool Quorin_Interface::referencesInUse() const {
    return !videoThread->levelMaps()->areDefault();
}

// Ticked as "Reconnect automatically" is.
void Quorin_Interface::showCalibrationState() {
    const bool inUse = referencesInUse();
    calibrationButton->setChecked(inUse);
    calibrationButton->setIcon(QIcon(inUse ? QStringLiteral(":/Image/images/checkbox-checked.png")
                                           : QStringLiteral(":/Image/images/checkbox.png")));
}

bool Quorin_Interface::referenceFilesPresent() {
    return QFile::exists(quorin::calibrationPaths(quorin::Reference::FullOn).meanFile) ||
           QFile::exists(quorin::calibrationPaths(quorin::Reference::FullOff).meanFile);
}

// While a reference is taken the status line counts its frames; the success text follows the last.
void Quorin_Interface::threadReferenceProgress(bool fullOn, int frames) {
    label_save->setText(QStringLiteral("%1: %2 of %3 frames")
                            .arg(fullOn ? QStringLiteral("Full-ON") : QStringLiteral("Full-OFF"))
                            .arg(frames)
                            .arg(quorin::referenceFrames));
}
