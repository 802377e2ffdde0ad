/*
 * Emulates a usbdevfs node for the bridge. umockdev passes each ioctl on the node to handle, which
 * answers capability, interface and driver queries itself and turns submitted URBs into bridge
 * calls. Control and bulk OUT URBs finish at once and wait in completed_. Bulk IN URBs wait in
 * inFlight_ until the bridge fills them, which happens in order under mutex_ from both the clock
 * thread and each reap. A reap that finds nothing may be held until a URB completes, the bridge
 * goes, or the hold time runs out.
 */
#include "usbsim/UsbdevfsDevice.h"

#include <umockdev.h>

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace quorin::usbsim {
namespace {
constexpr unsigned char endpointIn = 0x81;
constexpr unsigned char endpointOut = 0x02;
// A control URB's buffer starts with the 8-byte setup packet, and the data stage follows it in the
// same buffer.
constexpr std::size_t setupBytes = 8;
// What libusb may use of the node; no bulk streams, no zero-length packets.
constexpr std::uint32_t capabilities = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;

usbdevfs_urb* urbOf(UMockdevIoctlData* data) {
    return reinterpret_cast<usbdevfs_urb*>(data->data);
}

void fail(UMockdevIoctlClient* client, int error) {
    umockdev_ioctl_client_complete(client, -1, error);
}

void succeed(UMockdevIoctlClient* client) {
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Maps a pointer-sized field of the client's data to the memory it points at. The GError is
// dropped, so nullptr is the only sign that the address could not be read.
UMockdevIoctlData* resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length) {
    GError* error = nullptr;
    UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(data, offset, length, &error);
    g_clear_error(&error);
    return resolved;
}

// The setup packet's 16-bit fields are little-endian. For example, {0x40, 0x09, 0x10, 0, 0, 0, 0,
// 0} gives request 9 with value 16.
ControlSetup setupOf(const std::uint8_t* b) {
    return {b[0], b[1], static_cast<std::uint16_t>(b[2] | b[3] << 8),
            static_cast<std::uint16_t>(b[4] | b[5] << 8), static_cast<std::uint16_t>(b[6] | b[7] << 8)};
}
} // namespace

UsbdevfsDevice::UsbdevfsDevice(UMockdevTestbed* testbed, std::string devnode,
                               std::shared_ptr<Ft232hBridge> bridge)
    : testbed_(testbed), devnode_(std::move(devnode)), bridge_(std::move(bridge)) {
    handler_ = umockdev_ioctl_base_new();
    // `this` is passed as the signal data, and the destructor disconnects by that same data.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&UsbdevfsDevice::onIoctl), this);
    GError* error = nullptr;
    // On failure the handler is released before throwing, and the clock thread has not been
    // started yet.
    if (!umockdev_testbed_attach_ioctl(testbed_, devnode_.c_str(), handler_, &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        g_object_unref(handler_);
        throw std::runtime_error("cannot emulate " + devnode_ + ": " + why);
    }
    // The clock thread starts last, so it only ever runs on a fully built object.
    clock_ = std::thread([this] { clockLoop(); });
}

UsbdevfsDevice::~UsbdevfsDevice() {
    // Detaching first stops new ioctls from arriving. A held reap is then failed with ENODEV so
    // its client gets an answer, and the thread is joined before the queues are emptied because it
    // works on them.
    umockdev_testbed_detach_ioctl(testbed_, devnode_.c_str(), nullptr);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (heldReap_) {
            fail(heldReap_, ENODEV);
            g_object_unref(heldReap_);
            heldReap_ = nullptr;
        }
    }
    changed_.notify_all();
    clock_.join();
    // Each queued URB holds the reference taken in submit.
    for (auto* queue : {&inFlight_, &completed_})
        for (Urb& urb : *queue)
            g_object_unref(urb.urb);
    g_signal_handlers_disconnect_by_data(handler_, this);
    g_object_unref(handler_);
}

int UsbdevfsDevice::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    static_cast<UsbdevfsDevice*>(self)->handle(client);
    return TRUE;
}

void UsbdevfsDevice::handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    switch (request) {
    case USBDEVFS_SUBMITURB:
        return submit(client);
    case USBDEVFS_DISCARDURB:
        return discard(client);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        return reap(client);
    default:
        break;
    }
    // The URB requests above check the bridge themselves; every other request fails with ENODEV
    // once the board has gone.
    if (!bridge_->present())
        return fail(client, ENODEV);
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES:
        if (UMockdevIoctlData* caps = resolve(arg, 0, sizeof capabilities)) {
            std::memcpy(caps->data, &capabilities, sizeof capabilities);
            return succeed(client);
        }
        return fail(client, EFAULT);
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
        if (UMockdevIoctlData* number = resolve(arg, 0, sizeof(unsigned)))
            return *reinterpret_cast<unsigned*>(number->data) == 0 ? succeed(client) : fail(client, EINVAL);
        return fail(client, EFAULT);
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
        return succeed(client);
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        return fail(client, ENODATA); // no kernel driver is bound (ftdi_sio is not emulated)
    default:
        return fail(client, ENOTTY);
    }
}

void UsbdevfsDevice::submit(UMockdevIoctlClient* client) {
    UMockdevIoctlData* data = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_urb));
    if (!data)
        return fail(client, EFAULT);
    usbdevfs_urb* urb = urbOf(data);
    // A negative length is rejected before it is converted to size_t.
    if (urb->buffer_length < 0)
        return fail(client, EINVAL);
    const std::size_t length = static_cast<std::size_t>(urb->buffer_length);
    // The URB's buffer pointer is resolved to length bytes of client memory; a zero-length URB has
    // no buffer.
    UMockdevIoctlData* buffer = length ? resolve(data, offsetof(usbdevfs_urb, buffer), length) : nullptr;
    if (length && !buffer)
        return fail(client, EFAULT);
    if (!bridge_->present())
        return fail(client, ENODEV);
    urb->status = 0;
    urb->actual_length = 0;

    // For IN requests, n is the smallest of the answer, wLength and the room after the setup. For
    // example, a device descriptor request with wLength 64 in a 72-byte buffer gets an 18-byte
    // answer, so n is 18. For OUT requests, the data stage counts as sent in full.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->endpoint == 0 && length >= setupBytes) {
        const ControlSetup setup = setupOf(buffer->data);
        if (const auto answer = bridge_->control(setup)) {
            const bool in = setup.requestType & 0x80;
            const std::size_t n =
                in ? std::min<std::size_t>({answer->size(), setup.length, length - setupBytes})
                   : std::min<std::size_t>(setup.length, length - setupBytes);
            if (in)
                std::memcpy(buffer->data + setupBytes, answer->data(), n);
            urb->actual_length = static_cast<int>(n);
        } else {
            // A stall completes the URB with status -EPIPE; the ioctl itself still succeeds.
            urb->status = -EPIPE; // a stall
        }
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == endpointOut) {
        if (!bridge_->bulkOut(buffer ? buffer->data : nullptr, length))
            return fail(client, ENODEV);
        urb->actual_length = urb->buffer_length;
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && urb->endpoint == endpointIn && length) {
        std::lock_guard lock(mutex_);
        // The extra reference keeps the URB's data alive after this ioctl returns. The notify
        // wakes the clock thread so it can service the new URB.
        inFlight_.push_back({static_cast<UMockdevIoctlData*>(g_object_ref(data)), buffer, {}});
        succeed(client);
        changed_.notify_all();
        return;
    } else {
        return fail(client, EINVAL);
    }
    std::lock_guard lock(mutex_);
    // Control and bulk OUT URBs are complete already and wait here for a reap.
    completed_.push_back({static_cast<UMockdevIoctlData*>(g_object_ref(data)), buffer, {}});
    succeed(client);
}

// A cancelled bulk IN completes with what it had received.
void UsbdevfsDevice::discard(UMockdevIoctlClient* client) {
    // The argument holds the client's URB address, which is matched against each in-flight URB's
    // client_addr. An address that matches none fails with EINVAL.
    const auto address = *reinterpret_cast<gulong*>(umockdev_ioctl_client_get_arg(client)->data);
    std::lock_guard lock(mutex_);
    for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
        if (it->urb->client_addr != address)
            continue;
        usbdevfs_urb* urb = urbOf(it->urb);
        if (!it->received.empty())
            std::memcpy(it->buffer->data, it->received.data(), it->received.size());
        urb->actual_length = static_cast<int>(it->received.size());
        urb->status = -ENOENT;
        completed_.push_back(*it);
        inFlight_.erase(it);
        return succeed(client);
    }
    fail(client, EINVAL);
}

void UsbdevfsDevice::reap(UMockdevIoctlClient* client) {
    std::lock_guard lock(mutex_);
    // Servicing first lets bulk IN data that is already due be reaped by this call.
    serviceLocked(Clock::now());
    if (!completed_.empty())
        return answerReapLocked(client);
    if (!bridge_->present())
        return fail(client, ENODEV);
    if (std::exchange(justReaped_, false))
        return fail(client, EAGAIN); // libusb reaps until "nothing": say so at once, it polls again
    if (heldReap_) { // another client's: it finds nothing
        fail(heldReap_, EAGAIN);
        g_object_unref(heldReap_);
    }
    // The held client gets no reply now; clockLoop answers it with a URB, ENODEV or EAGAIN once
    // reapHold has passed.
    heldReap_ = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
    heldUntil_ = Clock::now() + reapHold;
    changed_.notify_all();
}

// Points the client's URB pointer at the oldest completed URB; umockdev writes the URB and its buffer back.
void UsbdevfsDevice::answerReapLocked(UMockdevIoctlClient* client) {
    // The flag makes the next reap that finds nothing fail with EAGAIN at once instead of being
    // held.
    justReaped_ = true;
    Urb done = completed_.front();
    completed_.pop_front();
    // The client's argument is a pointer slot, and set_ptr stores the completed URB's address in
    // it.
    UMockdevIoctlData* slot = resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
    if (!slot || !umockdev_ioctl_data_set_ptr(slot, 0, done.urb))
        fail(client, EFAULT);
    else
        succeed(client);
    // This drops the reference taken in submit.
    g_object_unref(done.urb);
}

// Bulk IN goes to the oldest transfer in flight, as the host controller serves it.
void UsbdevfsDevice::serviceLocked(Clock::time_point now) {
    while (!inFlight_.empty()) {
        Urb& head = inFlight_.front();
        usbdevfs_urb* urb = urbOf(head.urb);
        // Servicing stops at the first URB the bridge has not completed, so later URBs wait behind
        // it, as on the bus. A completed URB gets all its received bytes copied at once.
        if (!bridge_->bulkIn(head.received, static_cast<std::size_t>(urb->buffer_length), now))
            return;
        std::memcpy(head.buffer->data, head.received.data(), head.received.size());
        urb->actual_length = static_cast<int>(head.received.size());
        urb->status = 0;
        completed_.push_back(head);
        inFlight_.pop_front();
    }
}

// Wakes every bridgeTick or on a notify, and services bulk IN. A held reap is answered with a
// completed URB, failed with ENODEV if the bridge has gone, or failed with EAGAIN after
// heldUntil_; otherwise it stays held.
void UsbdevfsDevice::clockLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changed_.wait_for(lock, bridgeTick);
        if (stopping_)
            break;
        const Clock::time_point now = Clock::now();
        serviceLocked(now);
        if (!heldReap_)
            continue;
        if (!completed_.empty())
            answerReapLocked(heldReap_);
        else if (!bridge_->present())
            fail(heldReap_, ENODEV);
        else if (now >= heldUntil_)
            fail(heldReap_, EAGAIN);
        else
            continue;
        // Once answered, the held client is released so the next reap can be held.
        g_object_unref(heldReap_);
        heldReap_ = nullptr;
    }
}

} // namespace quorin::usbsim
