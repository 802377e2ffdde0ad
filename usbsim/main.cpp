// quorin-usb-sim QUORIN: runs the real-board program QUORIN, unmodified, on an emulated FT232H in front
// of a simulated board, with the "Simulated board" window beside it. Ends when QUORIN ends.
#include "sim/SimulatedBoardPanel.h"
#include "usbsim/EmulatedUsb.h"
#include "usbsim/Preload.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: quorin-usb-sim PATH-TO-QUORIN\n";
        return 2;
    }
    auto board = std::make_shared<quorin::sim::SimulatedBoard>(quorin::sim::defaultSerial);
    quorin::usbsim::EmulatedUsb usb(board);

    quorin::sim::SimulatedBoardPanel panel(board);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = panel.sizeHint();
    panel.move(screen.right() - size.width() - 16,
               screen.top() + 32); // clear of the main window, frame included
    panel.show();

    QTimer follow; // the panel's Unplug and Plug back take the bridge off the bus and back
    QObject::connect(&follow, &QTimer::timeout, [&usb] { usb.follow(); });
    follow.start(100);

    QProcess quorin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QString::fromStdString(quorin::usbsim::preloadWith(
                           environment.value(QStringLiteral("LD_PRELOAD")).toLocal8Bit().constData())));
    environment.insert(QStringLiteral("UMOCKDEV_DIR"), QString::fromStdString(usb.rootDir()));
    quorin.setProcessEnvironment(environment);
    quorin.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&quorin, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                     [&app](int code) { app.exit(code); });
    QObject::connect(&quorin, &QProcess::errorOccurred, &app, [&app, &quorin](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            std::cerr << "Cannot start " << quorin.program().toStdString() << "\n";
            app.exit(1);
        }
    });
    quorin.start(QString::fromLocal8Bit(argv[1]), QStringList());
    const int code = app.exec();
    if (quorin.state() != QProcess::NotRunning) {
        quorin.terminate();
        quorin.waitForFinished(5000);
    }
    return code;
}
