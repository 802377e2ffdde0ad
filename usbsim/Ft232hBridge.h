// An FT232H bridge in 245 synchronous FIFO mode in front of a simulated board, at the level of USB
// transfers: the vendor control requests (recorded), bulk OUT into the board's host stream, and bulk
// IN as the chip sends it: two modem-status bytes at the start of every packet of up to 512 bytes, a
// full packet as soon as 510 data bytes are there, a short one only when the latency timer expires.
//
// No USB plumbing here: UsbdevfsDevice turns usbdevfs requests into these calls.
#pragma once

#include "sim/SimulatedBoard.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorin::usbsim {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t packetSize = 512;    // high-speed bulk packet
inline constexpr std::size_t bridgeBuffer = 1024; // the chip's receive buffer
// The modem and line status an idle FT232H reports: CTS and DSR set (bit 0 is always 1), the
// transmitter empty.
inline constexpr std::uint8_t modemStatus = 0x31;
inline constexpr std::uint8_t lineStatus = 0x60;
inline constexpr std::uint8_t defaultLatencyMs = 16;
inline constexpr std::uint8_t bitModeSyncFifo = 0x40;

// The setup stage of a control transfer.
struct ControlSetup {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
    bool operator==(const ControlSetup&) const = default;
};

class Ft232hBridge {
public:
    // Takes the board's host side; the bridge is absent when the board is unplugged or already taken.
    explicit Ft232hBridge(std::shared_ptr<sim::SimulatedBoard> board);
    ~Ft232hBridge();
    Ft232hBridge(const Ft232hBridge&) = delete;
    Ft232hBridge& operator=(const Ft232hBridge&) = delete;

    // The device and configuration descriptors, as sysfs shows them.
    static std::vector<std::uint8_t> descriptors();

    // False once the board has gone: every transfer fails from then on.
    bool present() const;

    // A control transfer: the data stage's bytes (empty for OUT), or nothing for a stall.
    std::optional<std::vector<std::uint8_t>> control(const ControlSetup& setup);
    // Bulk OUT: the bytes reach the board in synchronous FIFO mode. False when the board has gone.
    bool bulkOut(const std::uint8_t* bytes, std::size_t length);
    // Bulk IN: appends the packets the chip sends by `now` to a transfer of `capacity` bytes; true when
    // the transfer is complete (full, or ended by a short packet).
    bool bulkIn(std::vector<std::uint8_t>& transfer, std::size_t capacity, Clock::time_point now);

    // Observation and faults.
    std::vector<ControlSetup> vendorRequests() const;
    std::uint8_t latencyMs() const;
    std::uint8_t bitMode() const;
    // A bridge that keeps its default latency timer whatever the host asks.
    void keepDefaultLatency(bool keep);

private:
    std::optional<std::vector<std::uint8_t>> standardRequest(const ControlSetup& setup) const;
    std::optional<std::vector<std::uint8_t>> vendorRequest(const ControlSetup& setup);
    void purgeToHost();
    bool topUpLocked(); // false when the board has gone

    const std::shared_ptr<sim::SimulatedBoard> board_;
    mutable std::mutex mutex_;
    std::uint64_t session_ = 0;
    bool present_ = false;
    std::deque<std::uint8_t> toHost_; // read from the board, not yet sent
    std::vector<ControlSetup> vendorLog_;
    std::uint8_t latencyMs_ = defaultLatencyMs;
    bool keepDefaultLatency_ = false;
    std::uint8_t bitMode_ = 0;
    Clock::time_point lastPacket_ = Clock::now();
};

} // namespace quorin::usbsim
