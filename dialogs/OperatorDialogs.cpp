/*
 * Each dialog function first calls the matching handler from one file-local Handlers set, and
 * shows the real Qt dialog only when that handler is empty. install swaps in a new set and returns
 * the old one, so a caller can put it back afterwards.
 */
#include "dialogs/OperatorDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace quorin::dialogs {
namespace {
Handlers installed;
}

void message(const QString& text) {
    if (installed.message) {
        installed.message(text);
        return;
    }
    QMessageBox box;
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QString existingDirectory(const QString& caption) {
    if (installed.existingDirectory)
        return installed.existingDirectory(caption);
    return QFileDialog::getExistingDirectory(nullptr, caption, QString(), QFileDialog::ShowDirsOnly);
}

bool question(const QString& text) {
    if (installed.question)
        return installed.question(text);
    QMessageBox box;
    box.setText(text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString saveFileName(const QString& caption, const QString& filter, const QString& suffix) {
    if (installed.saveFileName) {
        const QString chosen = installed.saveFileName(caption, filter);
        // A handler's answer gets the suffix only when the answer is non-empty, a suffix was asked
        // for and the name has none: with suffix "json", "lab" becomes "lab.json" but "lab.txt"
        // stays as it is.
        return chosen.isEmpty() || suffix.isEmpty() || !QFileInfo(chosen).suffix().isEmpty()
                   ? chosen
                   : chosen + QLatin1Char('.') + suffix;
    }
    QFileDialog dialog(nullptr, caption, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // Cancelling yields an empty text, and value(0) also gives one if no file was selected.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString openFileName(const QString& caption, const QString& filter) {
    if (installed.openFileName)
        return installed.openFileName(caption, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, QString(), filter);
}

Handlers install(Handlers handlers) {
    std::swap(installed, handlers);
    return handlers;
}

} // namespace quorin::dialogs
