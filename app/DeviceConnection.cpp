// Listing the attached boards and opening or closing the selected one.
#include "app/Quorin_Interface.h"

#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "device/BoardOpening.h"
#include "dialogs/OperatorDialogs.h"
#include "runstate/AppliedToBoard.h"
#include "runstate/ProcessState.h"

#include <QComboBox>
#include <QPushButton>

#include <iostream>

namespace {

void openFailed() {
    quorin::dialogs::message(QStringLiteral("No Device Connected"));
}

} // namespace

void Quorin_Interface::shareBoardWithDeveloperWindow() {
    developerWindow->deviceHandle = deviceOpen ? deviceHandle : nullptr;
    developerWindow->lastStatus = lastStatus;
}

void Quorin_Interface::listDevices() {
    const std::vector<std::string> serials = quorin::listSerials(lastStatus);
    if (lastStatus != FT_OK)
        return;
    if (serials.empty())
        comboBox->addItem(QStringLiteral(" NO Devices "));
    for (const std::string& serial : serials)
        comboBox->addItem(QString::fromStdString(serial));
}

void Quorin_Interface::on_Open_Close_click() {
    if (pushButton_5->text() != QLatin1String("Open")) {
        // Never take the handle away from a running acquisition loop.
        if (captureRunning)
            stopCapture();
        pushButton_5->setText(QStringLiteral("Open"));
        deviceOpen = false;
        FT_Close(deviceHandle);
        shareBoardWithDeveloperWindow();
        return;
    }

    // A lost board opened by hand is brought back as the next look would bring it.
    if (awaitingBoard && comboBox->currentText() == openedSerial) {
        if (!bringBoardBack())
            openFailed();
        return;
    }

    // The handle becomes the station's only once the board has answered: a box shown meanwhile lets
    // the watch bring a lost board back into deviceHandle.
    const QByteArray serial = comboBox->currentText().toUtf8();
    std::cout << "snid:" << serial.constData() << std::endl;
    FT_HANDLE handle = nullptr;
    lastStatus = FT_OpenEx(serial.constData(), FT_OPEN_BY_SERIAL_NUMBER, &handle);
    std::cout << lastStatus << std::endl;
    if (lastStatus != FT_OK) {
        openFailed();
        return;
    }
    lastStatus = FT_ResetDevice(handle);
    std::cout << "snid:" << lastStatus << std::endl;
    quorin::configureBridge(handle);

    if (quorin::boardAnswers(handle, lastStatus)) {
        deviceHandle = handle;
        pushButton_5->setText(QStringLiteral("Close"));
        deviceOpen = true;
        shareBoardWithDeveloperWindow();
        if (awaitingBoard)
            stopAwaitingBoard();
        openedSerial = QString::fromUtf8(serial);
        quorin::noteBoardOpened(serial.toStdString());
        return;
    }
    openFailed();
    FT_Close(handle); // the button still reads "Open", unless a lost board came back under the box
}
