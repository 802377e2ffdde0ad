/*
 * Builds the byte packets sent to the board and writes them through the FT_ calls. Every
 * configuration packet has one shape: a six-byte command header carrying the packet type, then the
 * payload, then a one-byte checksum. Voltages go through voltageToCode and splitCode, giving two
 * big-endian bytes per DAC slot. sendConfiguration writes a packet, waits
 * bounds::configurationPause, then writes the apply frame.
 */
#include "device/CommandFrames.h"

#include "device/Bounds.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>

namespace quorin {

std::uint8_t checksum(std::span<const std::uint8_t> payload) {
    // The sum is taken in unsigned int, and the cast keeps its low eight bits: 0xFF + 0x02 = 0x101
    // gives 0x01.
    return static_cast<std::uint8_t>(std::accumulate(payload.begin(), payload.end(), 0u));
}

Bytes configurationPacket(std::uint8_t type, std::span<const std::uint8_t> payload) {
    const Frame header = commandFrame(0x00, type);
    // Six header bytes, the payload, and one checksum byte at the end.
    Bytes packet(header.size() + payload.size() + 1);
    std::copy(header.begin(), header.end(), packet.begin());
    std::copy(payload.begin(), payload.end(), packet.begin() + header.size());
    packet.back() = checksum(payload);
    return packet;
}

Bytes modeSelectCommand(BoardMode mode) {
    const std::uint8_t m = static_cast<std::uint8_t>(mode);
    // With a one-byte payload the checksum equals the mode byte, so the mode byte appears twice.
    return configurationPacket(packetType::modeSelect, std::span(&m, 1));
}

double codeToVolts(int code) {
    return code / 65536.0 * 40.0 - 20.0;
}

int voltageToCode(double volts) {
    if (!std::isfinite(volts))
        return zeroVoltCode;
    // For example, 1.0 V gives 21 / 40 × 65536 = 34406.4, which rounds to code 34406.
    const double exact = (volts + 20.0) / 40.0 * 65536.0;
    if (exact <= 0.0)
        return 0;
    // +20 V would be 65536, one past the 16-bit range, so it saturates to 65535.
    if (exact >= 65535.0)
        return 65535;
    double code = std::floor(exact);
    if (exact - code >= 0.5)
        code += 1.0;
    return static_cast<int>(code);
}

std::array<std::uint8_t, 2> splitCode(int code) {
    return {static_cast<std::uint8_t>((code >> 8) & 0xFF), static_cast<std::uint8_t>(code & 0xFF)};
}

Bytes voltagePacket(const std::array<int, 16>& codes) {
    Bytes payload;
    // Sixteen codes of two bytes make a 32-byte payload, which becomes a 39-byte packet.
    payload.reserve(32);
    for (int code : codes) {
        const auto bytes = splitCode(code);
        payload.insert(payload.end(), bytes.begin(), bytes.end());
    }
    return configurationPacket(packetType::voltage, payload);
}

void sendFrame(FT_HANDLE handle, std::span<const std::uint8_t> bytes, FT_STATUS& status) {
    DWORD written = 0;
    status = FT_Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
}

FT_STATUS sendConfiguration(FT_HANDLE handle, std::span<const std::uint8_t> packet, FT_STATUS& status) {
    // The packet's status is kept apart so that the apply write cannot overwrite an earlier
    // failure.
    FT_STATUS packetStatus = FT_OK;
    sendFrame(handle, packet, packetStatus);
    // sleep_until resumes by itself when a signal cuts the sleep short.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + bounds::configurationPause);
    sendFrame(handle, applyCommand(), status);
    if (packetStatus != FT_OK)
        status = packetStatus;
    return status;
}

} // namespace quorin
