// The main window of `quorin` on its real-board backend (libftdi1, libusb), talking to an emulated
// FT232H (umockdev) in front of the simulated board. The test process runs with the umockdev preload
// library (ctest sets LD_PRELOAD), so only the kernel's USB device file is emulated.
#pragma once

#include "device/ftdi/RealBoardBackend.h"
#include "tests/faults/FaultSession.h"
#include "usbsim/EmulatedUsb.h"
#include "usbsim/Preload.h"

#include <memory>

namespace quorin::test {

class UsbSession : public FaultSession {
protected:
    void SetUp() override {
        ASSERT_TRUE(usbsim::preloaded()) << "run with LD_PRELOAD=" << usbsim::preloadLibrary;
        FaultSession::SetUp();
    }
    void TearDown() override {
        FaultSession::TearDown(); // closes the bridge before it leaves the bus
        usb.reset();
    }
    // Whether the bridge ignores the latency timer the backend asks for.
    virtual bool bridgeKeepsDefaultLatency() const { return false; }

    std::unique_ptr<QuorinWidget> createWindow() override {
        usb = std::make_unique<usbsim::EmulatedUsb>(backend->board(0));
        usb->keepDefaultLatency(bridgeKeepsDefaultLatency());
        driver::installBackend(driver::makeRealBoardBackend());
        return FaultSession::createWindow();
    }

    usbsim::Ft232hBridge& bridge() const { return *usb->bridge(); }

    std::unique_ptr<usbsim::EmulatedUsb> usb;
};

} // namespace quorin::test
