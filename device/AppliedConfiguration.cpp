/*
 * Remembers the last configuration packet of each kind the board took and decodes what those
 * packets say. note checks the header, then checks that the type byte maps to a known payload
 * length and that the total length matches. It then replaces any earlier packet of that kind and
 * appends the new one, so packets_ stays in the order in which kinds were last applied. The
 * accessors read big-endian fields out of the payload. differencesFrom lays the remembered
 * payloads over a copy of the read-back block at fixed offsets. It then compares the decoded rows
 * of the two blocks.
 */
#include "device/AppliedConfiguration.h"

#include "device/TimingPackets.h"

#include <algorithm>

namespace quorin {

namespace {

constexpr std::size_t headerBytes = 6; // FF AA 00 tt 0D EB
constexpr std::size_t goaWordCount = 32;

// Byte 3 is the kind. Only validated packets reach here: note checks the size before calling, and
// packets_ holds only packets that note kept.
std::uint8_t typeOf(std::span<const std::uint8_t> packet) {
    return packet[3];
}

// The payload sits between the six header bytes and one trailing byte. For example, a 15-byte ADC
// packet (6 + 8 + 1) has its payload in bytes 6 to 13.
std::span<const std::uint8_t> payloadOf(const Bytes& packet) {
    return std::span(packet).subspan(headerBytes, packet.size() - headerBytes - 1);
}

std::vector<std::int32_t> wordsOf(std::span<const std::uint8_t> payload, std::size_t count) {
    std::vector<std::int32_t> words(count);
    for (std::size_t w = 0; w < count; ++w)
        words[w] = static_cast<std::int32_t>(bigEndianAt(payload, 4 * w, 4));
    return words;
}

// The payload length of each kind the board takes; anything else is no packet of ours.
std::optional<std::size_t> payloadBytes(std::uint8_t type) {
    switch (type) {
    case packetType::adc:
        return 8;
    case packetType::voltage:
        return 32;
    case packetType::goa:
        // The GOA payload is 32 words of 4 bytes, which is 128 bytes.
        return 4 * goaWordCount;
    case packetType::scan:
        return 4 * scanValueCount;
    case packetType::modeSelect:
        return 1;
    default:
        return std::nullopt;
    }
}

} // namespace

void AppliedConfiguration::note(std::span<const std::uint8_t> packet) {
    if (packet.size() < headerBytes + 1 || packet[0] != 0xFF || packet[1] != 0xAA || packet[2] != 0x00)
        return;
    const auto payload = payloadBytes(typeOf(packet));
    // The packet is accepted only if its length is exactly header plus payload plus the trailing
    // byte. An ADC packet must therefore be 15 bytes.
    if (!payload || packet.size() != headerBytes + *payload + 1)
        return;
    // Removing the earlier packet and then appending the new one keeps one packet per kind. It
    // also moves a repeated kind to the end of the order.
    std::erase_if(packets_, [&](const Bytes& p) { return typeOf(p) == typeOf(packet); });
    packets_.emplace_back(packet.begin(), packet.end());
}

const Bytes* AppliedConfiguration::packetOf(std::uint8_t type) const {
    const auto found =
        std::find_if(packets_.begin(), packets_.end(), [&](const Bytes& p) { return typeOf(p) == type; });
    return found == packets_.end() ? nullptr : &*found;
}

std::optional<std::array<int, 16>> AppliedConfiguration::dacCodes() const {
    const Bytes* packet = packetOf(packetType::voltage);
    if (!packet)
        return std::nullopt;
    std::array<int, 16> codes{};
    // Sixteen 2-byte codes fill the 32-byte voltage payload, in slot order.
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<int>(bigEndianAt(payloadOf(*packet), 2 * i, 2));
    return codes;
}

std::optional<BoardMode> AppliedConfiguration::mode() const {
    const Bytes* packet = packetOf(packetType::modeSelect);
    if (!packet)
        return std::nullopt;
    // Any mode byte other than GOA's value reads as SCAN.
    return payloadOf(*packet)[0] == static_cast<std::uint8_t>(BoardMode::Goa) ? BoardMode::Goa
                                                                              : BoardMode::Scan;
}

std::optional<AppliedConfiguration::Adc> AppliedConfiguration::adc() const {
    const Bytes* packet = packetOf(packetType::adc);
    if (!packet)
        return std::nullopt;
    const auto payload = payloadOf(*packet);
    // The 8-byte ADC payload holds INT0 as 3 bytes, INT1 as 3 bytes, then CFG_REG as 2 bytes.
    return Adc{bigEndianAt(payload, 0, 3), bigEndianAt(payload, 3, 3),
               static_cast<std::uint16_t>(bigEndianAt(payload, 6, 2))};
}

std::optional<std::vector<std::int32_t>> AppliedConfiguration::goaWords() const {
    const Bytes* packet = packetOf(packetType::goa);
    if (!packet)
        return std::nullopt;
    return wordsOf(payloadOf(*packet), goaWordCount);
}

std::optional<std::vector<std::int32_t>> AppliedConfiguration::scanWords() const {
    const Bytes* packet = packetOf(packetType::scan);
    if (!packet)
        return std::nullopt;
    return wordsOf(payloadOf(*packet), scanValueCount);
}

std::optional<double> AppliedConfiguration::framesPerSecond() const {
    // With no mode packet, mode() is empty and so not GOA, and the SCAN words are used.
    const bool goa = mode() == BoardMode::Goa;
    const auto words = goa ? goaWords() : scanWords();
    if (!words)
        return std::nullopt;
    const std::int32_t period = goa ? (*words)[goaTotalPeriodIndex] : words->back();
    if (period <= 0)
        return std::nullopt;
    // There are 10,000,000 ticks of 0.1 µs in a second. A period of 100,000 ticks gives 100 frames
    // per second.
    return 10'000'000.0 / period;
}

// The block the board should report, laid over the one it did report wherever something was applied,
// then both decoded: every row that differs names its value as applied and as read back.
std::vector<std::string> AppliedConfiguration::differencesFrom(const ParameterBlock& block) const {
    std::vector<std::string> differences;
    // Starting from the read-back means every byte that was never applied matches itself and
    // yields no row.
    ParameterBlock expected = block;
    auto put = [&expected](std::size_t at, std::span<const std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const bool readBackGoa = block[0] == static_cast<std::uint8_t>(BoardMode::Goa);
    // When the applied mode differs from the one read back, only the mode line is reported. The
    // timing is not overlaid, because the block then holds the other mode's timing.
    if (const auto applied = mode(); applied && (*applied == BoardMode::Goa) != readBackGoa) {
        differences.push_back(std::string("mode: ") + (*applied == BoardMode::Goa ? "GOA" : "SCAN") +
                              " applied, " + (readBackGoa ? "GOA" : "SCAN") + " read back");
    } else if (const Bytes* timing = packetOf(readBackGoa ? packetType::goa : packetType::scan)) {
        // The timing payload of the mode that was read back goes in at byte 49.
        put(49, payloadOf(*timing));
    }
    if (const Bytes* adcPacket = packetOf(packetType::adc)) {
        const auto payload = payloadOf(*adcPacket);
        // The ADC values are split across the block: INT0 and INT1 go to bytes 6 to 11, and
        // CFG_REG goes to bytes 12 to 13.
        put(6, payload.first(6)); // INT0, INT1
        put(12, payload.subspan(6, 2));
    }
    if (const Bytes* voltages = packetOf(packetType::voltage))
        put(17, payloadOf(*voltages));

    const auto readBack = decodeParameterBlock(block);
    const auto wanted = decodeParameterBlock(expected);
    // Only rows present in both decodings are compared. Each row that differs is reported as
    // "label applied-value applied, read-back-value read back".
    for (std::size_t i = 0; i < readBack.size() && i < wanted.size(); ++i)
        if (readBack[i].value != wanted[i].value)
            differences.push_back(readBack[i].label + " " + wanted[i].value + " applied, " +
                                  readBack[i].value + " read back");
    return differences;
}

} // namespace quorin
