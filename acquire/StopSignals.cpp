/*
 * Turns SIGINT and SIGTERM into stopRequested through a pipe. The handler writes one byte, a
 * socket notifier on the read end wakes the event loop, and the slot drains the pipe, sets
 * requested_ and emits. The pipe lives at namespace scope because the handler cannot reach an
 * object.
 */
#include "acquire/StopSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace quorin::acquire {
namespace {

int pipeEnds[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = write(pipeEnds[1], &byte, 1); // async-signal-safe
}

} // namespace

StopSignals::StopSignals() {
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // no pipe: the signals keep their default action and end the process
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The non-blocking read returns -1 once the pipe is empty, so bytes from several signals
        // are drained in one pass.
        while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        requested_ = true;
        emit stopRequested();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignals::~StopSignals() {
    if (!notifier_)
        return;
    // The handlers are restored before the pipe closes, so no handler writes into a closed
    // descriptor.
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    delete notifier_;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

} // namespace quorin::acquire
