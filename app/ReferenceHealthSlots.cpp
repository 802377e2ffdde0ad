// What the references say beyond their level maps: the settings stamp each one writes and the status
// line's word when the settings in force differ from it, the pixel health of the latest pair with its
// files and view, and the "Defect correction" of the picture.
#include "app/Quorin_Interface.h"

#include "acquisition/DefectCorrection.h"
#include "acquisition/Quorin_VideoThread.h"
#include "acquisition/ReferenceStamp.h"
#include "dialogs/OperatorDialogs.h"
#include "measure/MeasurementsWindow.h"
#include "measure/PixelHealthReport.h"
#include "measure/PixelHealthView.h"
#include "runstate/ProcessState.h"
#include "session/RecordingDescription.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>

// The settings in force as a recording would describe them.
quorin::ReferenceStamp Quorin_Interface::boardStampNow() const {
    return quorin::stampOf(quorin::describeRecording(*board, {}, 0), QDateTime::currentDateTime());
}

// The reference now in use (its files carry the settings it was taken at); with both references of this
// run its pixel health follows.
void Quorin_Interface::referenceTaken(bool darkTaken) {
    showCalibrationState();
    if (darkTaken)
        applyPictureSettings(); // a dark being subtracted is this one from now on
    evaluatePixelHealth();
}

void Quorin_Interface::evaluatePixelHealth() {
    std::optional<quorin::measure::PixelHealth> evaluated = quorin::measure::referencesHealth(*videoThread);
    if (!evaluated)
        return;
    auto health = std::make_shared<const quorin::measure::PixelHealth>(std::move(*evaluated));
    if (const QString error = quorin::measure::writePixelHealthFiles(*health, shownOrientation());
        !error.isEmpty())
        quorin::dialogs::message(error);
    usePixelHealth(std::move(health),
                   QStringLiteral("From the Full-OFF and Full-ON references of this run, last taken at ") +
                       QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void Quorin_Interface::usePixelHealth(std::shared_ptr<const quorin::measure::PixelHealth> health,
                                      const QString& origin) {
    pixelHealth = std::move(health);
    measurementsWindow->pixelHealth()->showHealth(pixelHealth, origin);
    applyPictureSettings(); // its defects are left out of the automatic contrast
    if (defectCorrectionButton->isChecked())
        videoThread->setDefectCorrection(
            std::make_shared<const quorin::DefectCorrection>(pixelHealth->defectMask()));
}

std::vector<std::uint8_t> Quorin_Interface::defectMaskInUse() const {
    if (const auto correction = videoThread->defectCorrection())
        return correction->mask();
    return {};
}

// Off by default. Without a pixel health of this run, the last one written is read back.
void Quorin_Interface::on_DefectCorrection_click() {
    if (!defectCorrectionButton->isChecked()) {
        videoThread->setDefectCorrection(nullptr);
        label_save->setText(QStringLiteral("Defect correction off"));
        return;
    }
    if (!pixelHealth) {
        const QString path = quorin::measure::pixelHealthJsonPath();
        std::optional<quorin::measure::PixelHealth> stored = quorin::measure::readPixelHealth(path);
        if (!stored) {
            defectCorrectionButton->setChecked(false);
            quorin::dialogs::message(
                QFile::exists(path)
                    ? QStringLiteral("Cannot read ") + path
                    : QStringLiteral("No defect map: take a Full-OFF and a Full-ON reference"));
            return;
        }
        usePixelHealth(std::make_shared<const quorin::measure::PixelHealth>(std::move(*stored)),
                       QStringLiteral("Read from ") + path);
    }
    videoThread->setDefectCorrection(
        std::make_shared<const quorin::DefectCorrection>(pixelHealth->defectMask()));
    label_save->setText(QStringLiteral("Defect correction on"));
}

// The references stay usable at other settings; the operator is told which, and decides. What was
// done stays on the line above.
void Quorin_Interface::showReferenceMismatch(const QString& outcome) {
    label_save->setText(outcome);
    if (!referencesInUse() || !deviceOpen())
        return;
    const QString path = quorin::referenceStampPath();
    if (!QFile::exists(path))
        return;
    const std::optional<quorin::ReferenceStamps> stamps = quorin::readReferenceStamps(path);
    QString below;
    if (!stamps) {
        below = QStringLiteral("Cannot read ") + path;
    } else {
        // The status line has room for the weightiest difference; the stamp in the file has the rest.
        const quorin::ReferenceMismatch mismatch = quorin::referenceMismatch(*stamps, boardStampNow());
        below = mismatch.empty() ? QString() : mismatch.text(1);
    }
    if (!below.isEmpty())
        label_save->setText(outcome.isEmpty() ? below : outcome + QLatin1Char('\n') + below);
}
