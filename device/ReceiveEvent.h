// The event a driver backend signals when bytes arrive for an open handle (FT_SetEventNotification
// with FT_EVENT_RXCHAR), so a reader can sleep until there is something to read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorin {

class ReceiveEvent {
public:
    // Any thread. A signal is kept until a wait takes it, so bytes that arrive between a status call
    // and the wait that follows it are never missed.
    void signal();

    // Sleeps until the event is signalled or `timeout` has passed, and takes the signal. Returns
    // whether it was signalled.
    bool waitFor(std::chrono::nanoseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable signalled_;
    bool pending_ = false;
};

} // namespace quorin
