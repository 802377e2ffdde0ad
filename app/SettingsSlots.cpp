// The settings file: read while the window is built, written when it closes.
#include "app/Quorin_Interface.h"

#include "acquisition/Quorin_VideoThread.h"
#include "acquisition/WholeFile.h"
#include "dialogs/OperatorDialogs.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString settingsPath = QStringLiteral("./quorin_info.json");
const QString jsonSource = QStringLiteral("json");
constexpr int shownProblems = 3;

// The next close replaces the file, so a damaged one is kept beside it first (the newest only), and the
// operator is told which file, how it is damaged and where it went.
void keepDamagedSettings(const QByteArray& bytes, const quorin::SettingsModel::Damage& damage) {
    const QString kept = settingsPath + QStringLiteral(".damaged");
    QStringList how = damage.problems.mid(0, shownProblems);
    if (damage.problems.size() > shownProblems)
        how << QStringLiteral("%1 more").arg(damage.problems.size() - shownProblems);
    const QString error = quorin::writeWholeFile(kept, bytes);
    quorin::dialogs::message(
        QStringLiteral("%1 is damaged: %2. ").arg(settingsPath, how.join(QStringLiteral("; "))) +
        (error.isEmpty() ? QStringLiteral("It is kept as %1. ").arg(kept) : error + QStringLiteral(". ")) +
        (damage.whole ? QStringLiteral("The defaults are in use.")
                      : QStringLiteral("The values that could be read are in use.")));
}

} // namespace

std::array<QLineEdit*, 16> Quorin_Interface::voltageFields() const {
    return {lineEdit_35, lineEdit_36, lineEdit_37, lineEdit_38, lineEdit_39, lineEdit_40,
            lineEdit_41, lineEdit_42, lineEdit_43, lineEdit_44, lineEdit_45, lineEdit_46,
            lineEdit_47, lineEdit_48, lineEdit_49, lineEdit_50};
}

void Quorin_Interface::loadSettings() {
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        quorin::dialogs::message(QStringLiteral("first open"));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (const quorin::SettingsModel::Damage damage = settings.load(bytes); damage.any())
        keepDamagedSettings(bytes, damage);
    fillVoltageEdits(jsonSource); // what could not be read keeps the form texts
}

// A voltage the file does not carry as text, or carries empty for a hidden field, keeps its form text:
// an emptied hidden field would lock the voltage panel with no way to mend it from the window.
void Quorin_Interface::fillVoltageEdits(const QString& source) {
    if (source != jsonSource)
        return;
    const auto fields = voltageFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (const QString* stored = settings.storedVoltage(static_cast<int>(i)))
            fields[i]->setText(*stored);
}

void Quorin_Interface::readVoltageEdits(const QString& source) {
    if (source != jsonSource)
        return;
    const auto fields = voltageFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        settings.setVoltage(static_cast<int>(i), fields[i]->text());
}

// Written whole: a failure leaves the file as it was, and the status line says why.
void Quorin_Interface::saveSettings() {
    readVoltageEdits(jsonSource);
    if (const QString error = quorin::writeWholeFile(settingsPath, settings.save()); !error.isEmpty()) {
        quorin::dialogs::message(QStringLiteral("json file error!"));
        label_save->setText(error);
    }
}

// Closing neither stops a capture nor closes the board: the station's shutdown does that. Data files
// still being written keep the window open, with their progress, until they are complete.
void Quorin_Interface::closeEvent(QCloseEvent* event) {
    if (videoThread->recorder().exportsPending() > 0) {
        closeRequested = true;
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

void Quorin_Interface::closeWhenExported() {
    if (!closeRequested)
        return;
    closeRequested = false;
    close();
}
