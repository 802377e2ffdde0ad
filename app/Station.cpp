#include "app/Station.h"

#include "acquisition/Quorin_VideoThread.h"
#include "app/QuorinWidget.h"
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "device/Bounds.h"
#include "resources/QuorinResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSplashScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace quorin {

bool closeStation(std::unique_ptr<Quorin_Interface> window) {
    Quorin_VideoThread* thread = window->acquisitionThread();
    if (!thread->stopAndWait(bounds::acquisitionStopBound)) {
        (void)window.release();
        return false;
    }
    window.reset();
    delete developerWindow;
    developerWindow = nullptr;
    delete thread;
    return true;
}

int runQuorinStation(int argc, char** argv, std::shared_ptr<driver::Backend> backend,
                     const CompanionWindow& companion) {
    driver::installBackend(std::move(backend));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    initResources();

    const QPixmap picture(QStringLiteral(":/Image/images/222.png"));
    QSplashScreen splash(picture.scaled(1228, 664, Qt::KeepAspectRatio, Qt::FastTransformation));
    splash.show();
    QElapsedTimer splashShown;
    splashShown.start();

    auto window = std::make_unique<QuorinWidget>();
    window->setFixedSize(1228, 664);
    std::unique_ptr<QWidget> companionWindow = companion ? companion() : nullptr;
    if (companionWindow)
        companionWindow->setAttribute(Qt::WA_QuitOnClose, false); // closing the main window ends the program
    // Timed from here: a message shown while the window is built (the first start's) runs an event loop
    // of its own, where a timer started earlier would fire before anything listens, leaving the splash.
    const qint64 splashLeft = std::max<qint64>(0, bounds::splashDuration.count() - splashShown.elapsed());
    QTimer::singleShot(splashLeft, window.get(),
                       [&splash, shown = window.get(), beside = companionWindow.get()] {
                           splash.close();
                           shown->show();
                           if (beside)
                               beside->show();
                       });

    const int code = app.exec();
    if (!closeStation(std::move(window))) {
        // Destroying process-wide state under a running loop would crash; leave without it.
        std::cerr << "Error: the acquisition thread did not stop; leaving without clean-up." << std::endl;
        std::_Exit(code);
    }
    return code;
}

} // namespace quorin
