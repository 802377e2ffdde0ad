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

#include <algorithm>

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

// A reference whose files could not be written is in use all the same, but the files (and the toggle's
// next load) keep the one before it: the status line does not call it a success.
void Quorin_Interface::threadSetMaxMinDialog() {
    RunningDataManager* state = RunningDataManager::instance();
    const auto unsaved = videoThread->takeUnsavedReferences();
    const auto saved = [&unsaved](quorin::Reference kind) {
        return std::none_of(unsaved.begin(), unsaved.end(), [kind](const auto& u) { return u.kind == kind; });
    };
    bool taken = false;
    bool darkTaken = false;
    if (state->fullOnDone()) {
        label_save->setText(saved(quorin::Reference::FullOn) ? QStringLiteral("Full-On set success")
                                                             : QStringLiteral("Full-On set, not saved"));
        state->setFullOnDone(false);
        taken = true;
    }
    if (state->fullOffDone()) {
        label_save->setText(saved(quorin::Reference::FullOff) ? QStringLiteral("Full-Off set success")
                                                              : QStringLiteral("Full-Off set, not saved"));
        state->setFullOffDone(false);
        taken = darkTaken = true;
    }
    for (const auto& reference : unsaved)
        quorin::dialogs::message(reference.error);
    if (taken)
        referenceTaken(darkTaken);
}

// The entry shows whether the picture is mapped with references; a click switches to the other state:
// off, it loads the stored references, and the state follows what was loaded. Only mean files a
// reference wrote whole are loaded, both or neither: otherwise the status line says which file cannot
// be used and why, and the references stay off.
void Quorin_Interface::on_Calibration_click() {
    const bool switchOn = !referencesInUse();
    QString problem;
    if (switchOn)
        problem = videoThread->loadLevelMaps(quorin::calibrationPaths(quorin::Reference::FullOn).meanFile,
                                             quorin::calibrationPaths(quorin::Reference::FullOff).meanFile);
    else
        videoThread->resetLevelMaps();
    showCalibrationState();
    if (switchOn && !referencesInUse())
        label_save->setText(!referenceFilesPresent() ? QStringLiteral("No reference files")
                            : problem.isEmpty()       ? QStringLiteral("Cannot read the reference files")
                                                      : problem);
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
