/*
 * Gives a latching wake-up signal shared by one or more signalling threads and a waiting reader.
 */
#include "device/ReceiveEvent.h"

namespace quorin {

void ReceiveEvent::signal() {
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
    }
    signalled_.notify_all();
}

bool ReceiveEvent::waitFor(std::chrono::nanoseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool signalled = signalled_.wait_for(lock, timeout, [this] { return pending_; });
    // The signal is cleared even after a timeout, so each wait consumes at most one.
    pending_ = false;
    return signalled;
}

} // namespace quorin
