/*
 * Reads the board's parameter block and turns it into labelled rows for the developer window.
 * readParameterBlock purges stale input, sends the parameter request and polls until 256 bytes
 * arrive or the deadline passes. decodeParameterBlock and dacCodesOf then pick big-endian fields
 * out of the block with bigEndianAt. Byte 0 selects whether GOA or SCAN timing words follow the
 * DAC codes.
 */
#include "device/ParameterBlock.h"

#include "device/Bounds.h"
#include "device/CommandFrames.h"
#include "device/TimingPackets.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>

namespace quorin {

// There is no bounds check, so at + count must not exceed the span's size. Only counts up to four
// fit: with more, the leading bytes shift out. For example, bytes 01 02 03 give 0x010203.
std::uint32_t bigEndianAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[at + i];
    return value;
}

namespace {

std::string signedWordAt(const ParameterBlock& block, std::size_t offset) {
    // The cast turns the unsigned word back into two's complement, so FF FF FF FF reads as -1.
    return std::to_string(static_cast<std::int32_t>(bigEndianAt(block, offset, 4)));
}

// Two decimals with a decimal point whatever the process locale: the DAC panel reads the text back.
std::string volts(std::uint32_t code) {
    char text[16];
    // Codes range over 0 to 65535, so the text stays between "-20.00" and "20.00" and fits the
    // buffer.
    const auto end = std::to_chars(text, text + sizeof text, codeToVolts(static_cast<int>(code)),
                                   std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

std::string lowerHex(std::uint32_t v) {
    char text[8];
    // Eight characters hold the longest 32-bit value in hex. CFG_REG's two bytes need at most
    // four.
    return std::string(text, std::to_chars(text, text + sizeof text, v, 16).ptr);
}

constexpr const char* dacLabels[16] = {
    "GOA_DC2:", "GOA_DC1:",   "VGL:",       "TFT_Vbias:", "TFT_VCOM:", "GOA_DCH:", "GOA_DC3:", "MUX_H:",
    "MUX_L:",   "Pixel_DC1:", "Pixel_DC2:", "Pixel_DC3:", "Vc1k_H:",   "Vscan_L:", "Vscan_H:", "BK1:",
};

// In the order of goaFields: payload words 0 to 12, then 29 to 31 (13 to 28 are reserved).
constexpr const char* goaLabels[16] = {
    "rst_fall:",     "rst_rise:", "stv_rise:",  "stv_fall:", "ck_start:", "ck_high:",
    "ck_low :",      "ck_num:",   "xck_start:", "xck_high:", "xck_low:",  "xck_num:",
    "total_period:", "sa_start:", "sb_start:",  "sab_high:",
};

std::string fieldName(int number) {
    return "lineEdit_" + std::to_string(number);
}

// k 0 is scan_ck_high, 1 to 8 are ck1 to ck8, 9 is scan_high, 10 to 41 are scan1 to scan32, and 42
// is the total period.
std::string scanLabel(int k) {
    if (k == 0)
        return "scan_ck_high:";
    if (k == 6)
        return "ck6_start :";
    if (k <= 8)
        return "ck" + std::to_string(k) + "_start:";
    if (k == 9)
        return "scan_high:";
    if (k <= 41)
        return "scan" + std::to_string(k - 9) + "_start:";
    return "scan_total_period:";
}

} // namespace

std::array<int, 16> dacCodesOf(const ParameterBlock& block) {
    std::array<int, 16> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<int>(bigEndianAt(block, 17 + 2 * i, 2));
    return codes;
}

std::vector<ParameterRow> decodeParameterBlock(const ParameterBlock& block) {
    std::vector<ParameterRow> rows = {
        {"fps:", std::to_string(block[1]), "lineEdit_frame"},
        {"INT0:", std::to_string(bigEndianAt(block, 6, 3) / 40), "lineEdit_int0"},
        {"INT1:", std::to_string(bigEndianAt(block, 9, 3) / 40), "lineEdit_int1"},
        {"CFG_REG:", lowerHex(bigEndianAt(block, 12, 2)), "lineEdit_cfgreg"},
    };
    for (std::size_t i = 0; i < 16; ++i)
        rows.push_back({dacLabels[i], volts(bigEndianAt(block, 17 + 2 * i, 2)), dacFields[i]});

    if (block[0] == 1) {
        for (std::size_t i = 0; i < goaFields.size(); ++i) {
            // GOA index 13 maps to word 29, so the last three values read from offsets 165 to 176.
            const std::size_t word = i < 13 ? i : i + 16;
            rows.push_back({goaLabels[i], signedWordAt(block, 49 + 4 * word), fieldName(goaFields[i])});
        }
    } else {
        // Forty-three words from offset 49 end at byte 220, inside the block. They fill fields
        // lineEdit_51 to lineEdit_93.
        for (int k = 0; k < 43; ++k)
            rows.push_back(
                {scanLabel(k), signedWordAt(block, 49 + 4 * k), "lineEdit_" + std::to_string(51 + k)});
    }
    return rows;
}

ReadBack readParameterBlock(FT_HANDLE handle, FT_STATUS& status) {
    ReadBack result;
    status = FT_SetTimeouts(handle, bounds::captureTimeoutMs, bounds::captureTimeoutMs);
    // Bytes left over from an earlier, late or partial answer would shift the whole block.
    status = FT_Purge(handle, FT_PURGE_RX);
    sendFrame(handle, parameterRequest(), status);
    if (status != FT_OK)
        return result;

    const auto deadline = std::chrono::steady_clock::now() + bounds::parameterReadBackTimeout;
    while (result.received < parameterBlockSize) {
        DWORD queued = 0, txQueue = 0, events = 0;
        status = FT_GetStatus(handle, &queued, &txQueue, &events);
        if (status != FT_OK)
            break;
        if (queued > 0) {
            // Reading no more than the block still needs leaves any later bytes queued.
            const DWORD wanted = std::min<DWORD>(queued, parameterBlockSize - result.received);
            DWORD got = 0;
            status = FT_Read(handle, result.block.data() + result.received, wanted, &got);
            if (status != FT_OK)
                break;
            // The clamp keeps received within the block even if the driver reports more than it
            // was asked for.
            got = std::min<DWORD>(got, wanted);
            result.received += got;
            // After a successful read the loop polls again at once. The deadline and back-off
            // apply only when nothing was read.
            if (got > 0)
                continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(bounds::parameterPollBackoff);
    }

    // When nothing arrived, the outcome stays at its default, NoReply.
    if (result.received == parameterBlockSize)
        result.outcome = ReadBackOutcome::Complete;
    else if (result.received > 0)
        result.outcome = ReadBackOutcome::ShortReply;
    return result;
}

} // namespace quorin
