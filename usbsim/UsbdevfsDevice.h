// The usbdevfs device node of an emulated bridge: the ioctls libusb makes on /dev/bus/usb/BBB/DDD,
// answered through umockdev (UMockdevIoctlBase) from the bridge.
//
// URBs complete as the bridge sends: control and bulk OUT at once, bulk IN when the bridge ends the
// transfer; a clock thread advances the bridge between requests. umockdev backs the node with a plain
// file, which poll() always reports ready, so libusb asks to reap without waiting for a completion: a
// reap that finds nothing is held (up to `reapHold`) until an URB completes, instead of letting
// libusb's event loop spin on "nothing yet". The reap after one that handed out an URB is answered
// at once: libusb reaps until there is nothing, and only then hands the completion on.
#pragma once

#include "usbsim/Ft232hBridge.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace quorin::usbsim {

// Short, as a held reap also holds back the other requests on the same file (a write's submit).
inline constexpr auto reapHold = std::chrono::microseconds(500);
inline constexpr auto bridgeTick = std::chrono::microseconds(250); // the clock thread's step

class UsbdevfsDevice {
public:
    // Attaches to `devnode` of the testbed; throws std::runtime_error when umockdev refuses.
    UsbdevfsDevice(UMockdevTestbed* testbed, std::string devnode, std::shared_ptr<Ft232hBridge> bridge);
    ~UsbdevfsDevice();
    UsbdevfsDevice(const UsbdevfsDevice&) = delete;
    UsbdevfsDevice& operator=(const UsbdevfsDevice&) = delete;

    const std::string& devnode() const { return devnode_; }

private:
    struct Urb {
        UMockdevIoctlData* urb; // the client's struct usbdevfs_urb, its buffer resolved
        UMockdevIoctlData* buffer;
        std::vector<std::uint8_t> received; // bulk IN so far
    };

    static int onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self);
    void handle(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlClient* client);
    void discard(UMockdevIoctlClient* client);
    void reap(UMockdevIoctlClient* client);
    void answerReapLocked(UMockdevIoctlClient* client);
    void serviceLocked(Clock::time_point now);
    void clockLoop();

    UMockdevTestbed* const testbed_;
    const std::string devnode_;
    const std::shared_ptr<Ft232hBridge> bridge_;
    UMockdevIoctlBase* handler_ = nullptr;

    std::mutex mutex_; // everything below
    std::condition_variable changed_;
    std::deque<Urb> inFlight_;  // bulk IN, in submission order
    std::deque<Urb> completed_; // ready to reap
    bool justReaped_ = false; // the last reap handed out an URB
    UMockdevIoctlClient* heldReap_ = nullptr;
    Clock::time_point heldUntil_{};
    bool stopping_ = false;
    std::thread clock_;
};

} // namespace quorin::usbsim
