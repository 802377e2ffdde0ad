// The process around the main window, shared by both programs: splash, window, event loop, shutdown.
#pragma once

#include "device/DriverBackend.h"

#include <QWidget>

#include <functional>
#include <memory>

class QSplashScreen;
class QTimer;
class Quorin_Interface;

namespace quorin {

// Builds a window shown beside the main window for the whole run (the simulated board's panel).
using CompanionWindow = std::function<std::unique_ptr<QWidget>()>;

// Installs `backend`, shows the splash for one second, then the fixed-size main window; runs the event
// loop and returns its result after an orderly shutdown.
int runQuorinStation(int argc, char** argv, std::shared_ptr<driver::Backend> backend,
                     const CompanionWindow& companion = {});

// Stops the acquisition thread within its bound and waits until every data export has written its
// files, then deletes the developer window and the window with its board session, so nothing runs on
// when process-wide state is destroyed. Returns false, and leaves the objects alive, when the loop did not
// stop in time (a driver call stuck beyond its own time-outs); the exports are complete even then.
bool closeStation(std::unique_ptr<Quorin_Interface> window);

// Closes the splash and shows the window (and the one beside it) when the splash timer fires, or at
// once when it has fired already, while the window was being built.
void showAfterSplash(QTimer& splashTimer, QSplashScreen& splash, QWidget& window, QWidget* beside = nullptr);

} // namespace quorin
