// Listing the attached boards and opening or closing the selected one.
#include "app/Quorin_Interface.h"

#include "device/BoardOpening.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/ProcessState.h"
#include "session/BoardSession.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <iostream>

namespace {

void openFailed() {
    quorin::dialogs::message(QStringLiteral("No Device Connected"));
}

// The opening's diagnostic lines go to standard output, each flushed.
void toConsole(const std::string& line) {
    std::cout << line << std::endl;
}

} // namespace

void Quorin_Interface::listDevices() {
    FT_STATUS status = FT_OK;
    const std::vector<std::string> serials = quorin::listSerials(status);
    if (status != FT_OK)
        return;
    if (serials.empty())
        comboBox->addItem(QStringLiteral(" NO Devices "));
    for (const std::string& serial : serials)
        comboBox->addItem(QString::fromStdString(serial));
}

void Quorin_Interface::on_Open_Close_click() {
    if (pushButton_5->text() != QLatin1String("Open")) {
        // Never take the handle away from a running acquisition loop.
        if (captureRunning())
            stopCapture();
        pushButton_5->setText(QStringLiteral("Open"));
        board->close();
        return;
    }

    // A lost board opened by hand is brought back as the next look would bring it.
    const std::string serial = comboBox->currentText().toUtf8().toStdString();
    if (awaitingBoard && serial == board->serial()) {
        if (!bringBoardBack())
            openFailed();
        return;
    }

    if (board->open(serial, toConsole) != quorin::Opening::Opened) {
        openFailed();
        return;
    }
    pushButton_5->setText(QStringLiteral("Close"));
    if (awaitingBoard)
        stopAwaitingBoard();
    // A board that does not say what it holds is converted with the station's assumption: say so.
    if (!board->state().integrationTimeKnown())
        label_save->setText(QStringLiteral("The board did not report its settings: currents assume 180 µs"));
}
