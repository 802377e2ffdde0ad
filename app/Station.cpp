/*
 * Runs one station process: backend, application, splash, then the window once the splash timer
 * fires, and the event loop. Afterwards closeStation stops acquisition first; if it cannot, the
 * process exits through std::_Exit so nothing process-wide is destroyed under a running thread.
 */
#include "app/Station.h"

#include "acquisition/Quorin_VideoThread.h"
#include "app/QuorinWidget.h"
#include "app/WindowState.h"
#include "developer/Developer_Mode.h"
#include "device/Bounds.h"
#include "resources/QuorinResources.h"

#include <QApplication>
#include <QSplashScreen>
#include <QTimer>

#include <cstdlib>
#include <iostream>

namespace quorin {

bool closeStation(std::unique_ptr<Quorin_Interface> window) {
    Quorin_VideoThread* thread = window->acquisitionThread();
    const bool stopped = thread->stopAndWait(bounds::acquisitionStopBound);
    thread->finishExports();
    if (!stopped) {
        (void)window.release();
        return false;
    }
    delete developerWindow; // it works on the window's board
    developerWindow = nullptr;
    window.reset();
    return true;
}

void showAfterSplash(QTimer& splashTimer, QSplashScreen& splash, QWidget& window, QWidget* beside) {
    // Captures the splash and the window by reference; both live in runQuorinStation until after
    // the event loop ends.
    auto show = [&splash, &window, beside] {
        splash.close();
        window.show();
        if (beside)
            beside->show();
    };
    // A box answered while the window was built (the first start's) may have outlasted the splash.
    if (splashTimer.isActive())
        QObject::connect(&splashTimer, &QTimer::timeout, &window, show);
    else
        show();
}

int runQuorinStation(int argc, char** argv, std::shared_ptr<driver::Backend> backend,
                     const CompanionWindow& companion) {
    driver::installBackend(std::move(backend));
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    initResources();

    const QPixmap picture(QStringLiteral(":/Image/images/222.png"));
    // Scaled to the window's fixed 1228 by 664, keeping the picture's proportions.
    QSplashScreen splash(picture.scaled(1228, 664, Qt::KeepAspectRatio, Qt::FastTransformation));
    splash.show();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(bounds::splashDuration);

    auto window = std::make_unique<QuorinWidget>();
    window->setFixedSize(1228, 664);
    // An empty factory builds no companion; showAfterSplash then shows only the main window.
    std::unique_ptr<QWidget> companionWindow = companion ? companion() : nullptr;
    if (companionWindow)
        companionWindow->setAttribute(Qt::WA_QuitOnClose, false); // closing the main window ends the program
    showAfterSplash(timer, splash, *window, companionWindow.get());

    const int code = app.exec();
    if (!closeStation(std::move(window))) {
        // Destroying process-wide state under a running loop would crash; leave without it.
        std::cerr << "Error: the acquisition thread did not stop; leaving without clean-up (the data"
                     " exports have finished)."
                  << std::endl;
        // std::_Exit skips static destructors and atexit handlers, yet still returns the loop's
        // result as the exit code.
        std::_Exit(code);
    }
    return code;
}

} // namespace quorin
