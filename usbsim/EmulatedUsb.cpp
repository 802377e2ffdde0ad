/*
 * Keeps a umockdev test bed's USB device in step with a simulated board. follow runs once at
 * construction and then whenever the owner calls it. It removes the sysfs device once its bridge
 * reports the board gone, and adds a new bridge, sysfs record and usbdevfs node when the board is
 * plugged again. Each plug takes the next address, so the node path changes, and earlier nodes
 * stay in nodes_ until destruction.
 */
#include "usbsim/EmulatedUsb.h"

#include <umockdev.h>

#include <cstdio>
#include <stdexcept>

namespace quorin::usbsim {
namespace {
// The device's sysfs path. record drops its leading "/sys" for the P: line, and unplug removes the
// device by this path.
constexpr const char* sysPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";

// Two lowercase hex digits per byte; for example, {18, 1} gives "1201".
std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// The device as umockdev-record writes it: path, node, udev properties, sysfs attributes (values end
// with a newline, as the kernel's do), the descriptors as a binary attribute.
std::string record(int address, const std::string& serial) {
    char node[32];
    // For address 2 the node is "bus/usb/001/002". The 12-character prefix "bus/usb/001/" is
    // skipped to give DEVNUM "002", and dev becomes 189:1.
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", address);
    const std::string n = std::to_string(address);
    return std::string("P: ") + (sysPath + 4) + "\nN: " + node + "\nE: DEVNAME=/dev/" + node +
           "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nE: BUSNUM=001\nE: DEVNUM=" + std::string(node + 12) +
           "\nE: ID_VENDOR_ID=0403\nE: ID_MODEL_ID=6014\nE: ID_SERIAL_SHORT=" + serial +
           "\nA: busnum=1\\n\nA: devnum=" + n + "\\n\nA: dev=189:" + std::to_string(address - 1) +
           "\\n\nA: speed=480\\n\nA: bConfigurationValue=1\\n\nA: bNumConfigurations=1\\n\nA: "
           "idVendor=0403\\n"
           "\nA: idProduct=6014\\n\nA: bcdDevice=0900\\n\nA: manufacturer=FTDI\\n\nA: product=Single "
           "RS232-HS\\n"
           "\nA: serial=" +
           serial + "\\n\nH: descriptors=" + hex(Ft232hBridge::descriptors()) + "\n";
}
} // namespace

EmulatedUsb::EmulatedUsb(std::shared_ptr<sim::SimulatedBoard> board)
    : testbed_(umockdev_testbed_new()), board_(std::move(board)) {
    follow();
}

// Nodes go first because they hold the test bed and a bridge, then the bridge, and the test bed is
// released last.
EmulatedUsb::~EmulatedUsb() {
    nodes_.clear();
    bridge_.reset();
    g_object_unref(testbed_);
}

std::string EmulatedUsb::rootDir() const {
    gchar* dir = umockdev_testbed_get_root_dir(testbed_);
    std::string root(dir);
    g_free(dir);
    return root;
}

void EmulatedUsb::follow() {
    if (bridge_ && !bridge_->present())
        unplug();
    if (!bridge_ && board_->isPlugged())
        plug();
}

void EmulatedUsb::keepDefaultLatency(bool keep) {
    keepDefaultLatency_ = keep;
    if (bridge_)
        bridge_->keepDefaultLatency(keep);
}

void EmulatedUsb::plug() {
    auto bridge = std::make_shared<Ft232hBridge>(board_);
    if (!bridge->present())
        return; // the board is taken by another host side
    bridge->keepDefaultLatency(keepDefaultLatency_);
    // The address starts at 1, so the first bridge is put at 2, the next at 3, and so on.
    ++address_;
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, record(address_, board_->serial()).c_str(), &error)) {
        const std::string why = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("cannot add the emulated bridge: " + why);
    }
    char devnode[32];
    std::snprintf(devnode, sizeof devnode, "/dev/bus/usb/001/%03d", address_);
    nodes_.push_back(std::make_unique<UsbdevfsDevice>(testbed_, devnode, bridge));
    bridge_ = std::move(bridge);
}

void EmulatedUsb::unplug() {
    // Only the sysfs device and the current bridge go here; its node stays in nodes_.
    umockdev_testbed_remove_device(testbed_, sysPath);
    bridge_.reset();
}

} // namespace quorin::usbsim
