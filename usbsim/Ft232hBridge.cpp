#include "usbsim/Ft232hBridge.h"

#include <algorithm>

namespace quorin::usbsim {
namespace {
// bmRequestType of the requests the bridge answers.
constexpr std::uint8_t standardIn = 0x80;
constexpr std::uint8_t vendorOut = 0x40;
constexpr std::uint8_t vendorIn = 0xC0;
constexpr std::uint8_t getDescriptor = 6;

// FTDI's vendor requests.
constexpr std::uint8_t sioReset = 0x00;
constexpr std::uint8_t sioPollModemStatus = 0x05;
constexpr std::uint8_t sioSetLatencyTimer = 0x09;
constexpr std::uint8_t sioGetLatencyTimer = 0x0A;
constexpr std::uint8_t sioSetBitMode = 0x0B;
constexpr std::uint8_t sioReadPins = 0x0C;
// SIO_RESET values: reset the port, purge the buffer towards the FIFO, purge the buffer towards the host.
constexpr std::uint16_t resetSio = 0;
constexpr std::uint16_t purgeTowardsFifo = 1;
constexpr std::uint16_t purgeTowardsHost = 2;

constexpr const char* manufacturer = "FTDI";
constexpr const char* product = "Single RS232-HS"; // the FT232H's own, as it leaves the factory

std::vector<std::uint8_t> stringDescriptor(const std::string& text) {
    std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text) {
        d.push_back(static_cast<std::uint8_t>(c));
        d.push_back(0);
    }
    return d;
}
} // namespace

Ft232hBridge::Ft232hBridge(std::shared_ptr<sim::SimulatedBoard> board) : board_(std::move(board)) {
    present_ = board_->hostOpen(session_);
}

Ft232hBridge::~Ft232hBridge() {
    if (present_)
        board_->hostClose(session_);
}

std::vector<std::uint8_t> Ft232hBridge::descriptors() {
    // clang-format off
    return {
        // Device: USB 2.0, class per interface, 64-byte control endpoint, 0403:6014, FT232H (bcdDevice 9.00),
        // strings 1 to 3, one configuration.
        18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x03, 0x04, 0x14, 0x60, 0x00, 0x09, 1, 2, 3, 1,
        // Configuration 1: one interface, bus powered, 90 mA.
        9, 2, 32, 0, 1, 1, 0, 0x80, 45,
        // Interface 0: vendor specific, two endpoints, product string.
        9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 2,
        // Bulk IN 0x81 and bulk OUT 0x02, 512 bytes.
        7, 5, 0x81, 2, 0x00, 0x02, 0,
        7, 5, 0x02, 2, 0x00, 0x02, 0,
    };
    // clang-format on
}

bool Ft232hBridge::present() const {
    std::lock_guard lock(mutex_);
    return present_ && board_->hostCheck(session_) == FT_OK;
}

std::optional<std::vector<std::uint8_t>> Ft232hBridge::control(const ControlSetup& setup) {
    if (!present())
        return std::nullopt;
    if (setup.requestType == standardIn)
        return standardRequest(setup);
    if (setup.requestType == vendorOut || setup.requestType == vendorIn) {
        {
            std::lock_guard lock(mutex_);
            vendorLog_.push_back(setup);
        }
        return vendorRequest(setup);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Ft232hBridge::standardRequest(const ControlSetup& setup) const {
    if (setup.request != getDescriptor)
        return std::nullopt;
    std::vector<std::uint8_t> d;
    const std::vector<std::uint8_t> all = descriptors();
    switch (setup.value >> 8) {
    case 1:
        d.assign(all.begin(), all.begin() + 18);
        break;
    case 2:
        d.assign(all.begin() + 18, all.end());
        break;
    case 3:
        switch (setup.value & 0xFF) {
        case 0:
            d = {4, 3, 0x09, 0x04}; // English (United States)
            break;
        case 1:
            d = stringDescriptor(manufacturer);
            break;
        case 2:
            d = stringDescriptor(product);
            break;
        case 3:
            d = stringDescriptor(board_->serial());
            break;
        default:
            return std::nullopt;
        }
        break;
    default:
        return std::nullopt;
    }
    d.resize(std::min<std::size_t>(d.size(), setup.length));
    return d;
}

std::optional<std::vector<std::uint8_t>> Ft232hBridge::vendorRequest(const ControlSetup& setup) {
    std::lock_guard lock(mutex_);
    if (setup.requestType == vendorIn) {
        switch (setup.request) {
        case sioGetLatencyTimer:
            return std::vector<std::uint8_t>{latencyMs_};
        case sioPollModemStatus:
            return std::vector<std::uint8_t>{modemStatus, lineStatus};
        case sioReadPins:
            return std::vector<std::uint8_t>{0xFF};
        default:
            return std::nullopt; // the EEPROM is not emulated
        }
    }
    switch (setup.request) {
    case sioReset:
        if (setup.value == resetSio || setup.value == purgeTowardsHost)
            purgeToHost();
        else if (setup.value != purgeTowardsFifo)
            return std::nullopt;
        break;
    case sioSetLatencyTimer:
        if ((setup.value & 0xFF) == 0)
            return std::nullopt;
        if (!keepDefaultLatency_)
            latencyMs_ = static_cast<std::uint8_t>(setup.value & 0xFF);
        break;
    case sioSetBitMode:
        bitMode_ = static_cast<std::uint8_t>(setup.value >> 8);
        break;
    default:
        break; // modem control, flow control, baud rate, line settings, special characters: accepted
    }
    return std::vector<std::uint8_t>{};
}

// What waits for the host, in the chip and on the board's side of the FIFO, is dropped.
void Ft232hBridge::purgeToHost() {
    toHost_.clear();
    board_->hostPurge(session_, FT_PURGE_RX);
}

bool Ft232hBridge::bulkOut(const std::uint8_t* bytes, std::size_t length) {
    std::lock_guard lock(mutex_);
    if (!present_)
        return false;
    // The board clocks the FIFO only in synchronous mode; otherwise the bytes stay in the chip.
    if (bitMode_ != bitModeSyncFifo)
        return board_->hostCheck(session_) == FT_OK;
    return board_->hostWrite(session_, bytes, length) == FT_OK;
}

bool Ft232hBridge::topUpLocked() {
    if (bitMode_ != bitModeSyncFifo)
        return board_->hostCheck(session_) == FT_OK;
    std::uint8_t chunk[bridgeBuffer];
    DWORD got = 0;
    const std::size_t room = bridgeBuffer - std::min(bridgeBuffer, toHost_.size());
    if (board_->hostRead(session_, chunk, room, got) != FT_OK)
        return false;
    toHost_.insert(toHost_.end(), chunk, chunk + got);
    return true;
}

bool Ft232hBridge::bulkIn(std::vector<std::uint8_t>& transfer, std::size_t capacity, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (;;) {
        if (!present_ || !topUpLocked()) {
            present_ = false;
            return false;
        }
        const std::size_t room = capacity - std::min(capacity, transfer.size());
        if (room < 2)
            return true;
        const std::size_t payload = std::min(packetSize - 2, room - 2);
        const bool full = toHost_.size() >= payload;
        const bool latencyExpired = now - lastPacket_ >= std::chrono::milliseconds(latencyMs_);
        if (!full && !latencyExpired)
            return false;
        const std::size_t n = std::min(payload, toHost_.size());
        transfer.push_back(modemStatus);
        transfer.push_back(lineStatus);
        transfer.insert(transfer.end(), toHost_.begin(), toHost_.begin() + static_cast<std::ptrdiff_t>(n));
        toHost_.erase(toHost_.begin(), toHost_.begin() + static_cast<std::ptrdiff_t>(n));
        lastPacket_ = now;
        if (n + 2 < packetSize || transfer.size() == capacity)
            return true; // a short packet ends the transfer, as does a full buffer
    }
}

std::vector<ControlSetup> Ft232hBridge::vendorRequests() const {
    std::lock_guard lock(mutex_);
    return vendorLog_;
}

std::uint8_t Ft232hBridge::latencyMs() const {
    std::lock_guard lock(mutex_);
    return latencyMs_;
}

std::uint8_t Ft232hBridge::bitMode() const {
    std::lock_guard lock(mutex_);
    return bitMode_;
}

void Ft232hBridge::keepDefaultLatency(bool keep) {
    std::lock_guard lock(mutex_);
    keepDefaultLatency_ = keep;
}

} // namespace quorin::usbsim
