// The developer-mode gate (a password panel over the main window) and the contact dialog.
#include "app/Quorin_Interface.h"
#include "app/WindowState.h"
#include "controls/ConnectDialog.h"
#include "developer/Developer_Mode.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {
// The entry must equal this text exactly; on_Password_ok_click compares without trimming or case
// folding.
const QString developerPassword = QStringLiteral("907284");
} // namespace

// The save panel is hidden first so that only the password panel shows on the dimming overlay.
void Quorin_Interface::DevelopModeSlot() {
    if (!deviceOpen()) {
        quorin::dialogs::message(QStringLiteral("No Device Connected"));
        return;
    }
    savelayout->hide();
    password_input->show();
    widget->show();
    lineEdit_password->setFocus(); // reached by Ctrl+Shift+D, the password is typed next
    settingMenu->close();
}

// An empty or wrong entry leaves the panel open with the typed text kept. Only an exact match
// hides the panel and overlay, then opens the developer window at its current size.
void Quorin_Interface::on_Password_ok_click() {
    const QString entry = lineEdit_password->text();
    if (entry.isEmpty()) {
        quorin::dialogs::message(QStringLiteral("Please enter the password"));
        return;
    }
    if (entry != developerPassword) {
        quorin::dialogs::message(QStringLiteral("Password error"));
        return;
    }
    password_input->hide();
    widget->hide();
    // Fixes the window at its present size so it cannot be resized before showOnScreen places it.
    developerWindow->setFixedSize(developerWindow->size());
    showOnScreen(developerWindow);
    lineEdit_password->clear();
}

// The eye image follows the mode: password_on while characters are masked, password_off while they
// show.
void Quorin_Interface::on_Password_look_click() {
    if (lineEdit_password->echoMode() == QLineEdit::Password) {
        lineEdit_password->setEchoMode(QLineEdit::Normal);
        pushButton_look_password->setStyleSheet(
            QStringLiteral("QPushButton { border-image: url(:/Image/images/password_off.png);}"));
    } else {
        lineEdit_password->setEchoMode(QLineEdit::Password);
        pushButton_look_password->setStyleSheet(
            QStringLiteral("QPushButton { border-image: url(:/Image/images/password_on.png);}"));
    }
}

// Closing only hides the panel; any typed text stays in the field.
void Quorin_Interface::on_Password_close_click() {
    password_input->hide();
    widget->hide();
}

// The dialog runs modally and without a frame; exec returns when it closes.
void Quorin_Interface::ConnectUs() {
    ConnectDialog dialog;
    dialog.setWindowFlags(Qt::FramelessWindowHint);
    dialog.exec();
}
