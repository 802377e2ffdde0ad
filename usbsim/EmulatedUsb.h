// The umockdev test bed with an emulated FT232H on bus 1 in front of a simulated board. The bridge
// follows the board: it leaves the bus when the board is unplugged and comes back, at a new address,
// when the board is plugged back in.
//
// A program sees the bus when it runs with the umockdev preload library and UMOCKDEV_DIR = rootDir()
// (Preload.h); then libusb, and so libftdi1, find the bridge in sysfs and talk to its usbdevfs node.
#pragma once

#include "usbsim/Ft232hBridge.h"
#include "usbsim/UsbdevfsDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace quorin::usbsim {

class EmulatedUsb {
public:
    explicit EmulatedUsb(std::shared_ptr<sim::SimulatedBoard> board);
    ~EmulatedUsb();
    EmulatedUsb(const EmulatedUsb&) = delete;
    EmulatedUsb& operator=(const EmulatedUsb&) = delete;

    std::string rootDir() const;
    // Takes the bridge off the bus when its board has gone, puts one on when the board is back.
    void follow();
    // The bridge on the bus, or nullptr.
    std::shared_ptr<Ft232hBridge> bridge() const { return bridge_; }
    // Bridges put on the bus from now on keep their default latency timer.
    void keepDefaultLatency(bool keep);

private:
    void plug();
    void unplug();

    UMockdevTestbed* testbed_;
    const std::shared_ptr<sim::SimulatedBoard> board_;
    std::shared_ptr<Ft232hBridge> bridge_;
    // Nodes stay attached after an unplug: a program may still hold them open and gets ENODEV.
    std::vector<std::unique_ptr<UsbdevfsDevice>> nodes_;
    int address_ = 1; // the root hub's; the bridge takes the next free one at each plug
    bool keepDefaultLatency_ = false;
};

} // namespace quorin::usbsim
