/*
 * Keeps one process-wide record, behind a mutex, of which driver backend is installed, the
 * simulated serial numbers and how many BackendUse objects are alive. A BackendUse changes the
 * backend only when no other use is held, so every board opened or listed at one time goes through
 * one kind. simulateBoards replaces the simulated backend under the same rule.
 * ensureCoreApplication makes the Qt application once and keeps the interpreter's C locale.
 */
#include "python/Runtime.h"

#include "device/DriverBackend.h"
#include "device/ftdi/RealBoardBackend.h"

#include <QCoreApplication>

#include <clocale>
#include <mutex>
#include <string>

namespace quorin::python {
namespace {

enum class Kind { None, Real, Simulated };

struct Backends {
    std::mutex mutex;
    Kind installed = Kind::None;
    // While this is above zero the installed kind cannot change, and simulateBoards is refused.
    int held = 0; // BackendUse objects alive
    std::vector<std::string> serials{sim::defaultSerial};
    // Null while the real backend is installed or none is; simulatedBoard relies on that to answer
    // null.
    std::shared_ptr<sim::SimulatedBackend> simulated;
};

Backends& backends() {
    // A function-local static is built on first use, and C++11 makes that first construction
    // thread-safe.
    static Backends instance;
    return instance;
}

void refuseWhileHeld(const Backends& b) {
    if (b.held > 0)
        throw BoardError(b.installed == Kind::Simulated ? "Close the simulated boards first"
                                                        : "Close the real boards first");
}

// A null simulated backend means the real one. The pointer is copied into b.simulated before it is
// moved into the driver.
void install(Backends& b, std::shared_ptr<sim::SimulatedBackend> simulated) {
    b.installed = simulated ? Kind::Simulated : Kind::Real;
    b.simulated = simulated;
    driver::installBackend(simulated ? std::shared_ptr<driver::Backend>(std::move(simulated))
                                     : driver::makeRealBoardBackend());
}

} // namespace

// The interpreter keeps the C library's locale it had: Qt's application takes the environment's,
// whose decimal comma would reach every C number format and parse of the process.
void ensureCoreApplication() {
    // These are static because QCoreApplication keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "quorin";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    // The locale is copied into a string because the pointer setlocale returns may be overwritten
    // by the next setlocale call.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    new QCoreApplication(argc, argv); // lives as long as the interpreter
    std::setlocale(LC_ALL, locale.c_str());
}

BackendUse::BackendUse(bool simulated) {
    Backends& b = backends();
    std::lock_guard lock(b.mutex);
    // When the same kind is already installed, the use is only counted, even while others hold it.
    // Otherwise the change is refused while held, or the kind is installed, simulated boards using
    // the current serials.
    if (b.installed != (simulated ? Kind::Simulated : Kind::Real)) {
        refuseWhileHeld(b);
        install(b, simulated ? std::make_shared<sim::SimulatedBackend>(b.serials) : nullptr);
    }
    ++b.held;
}

BackendUse::~BackendUse() {
    Backends& b = backends();
    std::lock_guard lock(b.mutex);
    // The backend stays installed after the last use ends, so the next use of the same kind reuses
    // it as it is.
    --b.held;
}

void simulateBoards(const std::vector<std::string>& serials) {
    Backends& b = backends();
    std::lock_guard lock(b.mutex);
    refuseWhileHeld(b);
    // The serials are stored only after the backend is built, so a refused list leaves the earlier
    // serials and backend untouched.
    auto backend = std::make_shared<sim::SimulatedBackend>(serials); // refuses serials it cannot carry
    b.serials = serials;
    install(b, std::move(backend));
}

std::vector<std::string> simulatedSerials() {
    Backends& b = backends();
    std::lock_guard lock(b.mutex);
    return b.serials;
}

std::shared_ptr<sim::SimulatedBoard> simulatedBoard(const std::string& serial) {
    Backends& b = backends();
    std::lock_guard lock(b.mutex);
    return b.simulated ? b.simulated->board(serial) : nullptr;
}

} // namespace quorin::python
