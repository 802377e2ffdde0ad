/*
 * Encodes the developer window's ADC, GOA and SCAN values as configuration packets and derives the
 * timing values from a frame rate. deriveTimings computes 59 values in 64-bit arithmetic and then
 * checks that each fits 32 bits. timingPackets splits that list, in its fixed order, into the GOA
 * and SCAN arrays that goaPacket and scanPacket encode word by word. adcPacketFor checks
 * microsecond and hex texts before handing bytes to adcPacket.
 */
#include "device/TimingPackets.h"

#include <cmath>
#include <limits>

namespace quorin {

namespace {

void appendWord(Bytes& out, std::int32_t value) {
    // Two's complement is written big-endian, so -1 becomes FF FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(u >> shift));
}

bool fits32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Divides in double precision and truncates toward zero, as long as the quotient fits 32 bits.
std::optional<std::int64_t> truncatedQuotient(double numerator, double denominator) {
    // A zero frame rate makes the quotient infinite, which fails the range check below, as NaN
    // does.
    const double q = std::trunc(numerator / denominator);
    if (!(q >= std::numeric_limits<std::int32_t>::min() && q <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt; // also NaN
    return static_cast<std::int64_t>(q);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The accepted range is 0 to 0xFFFFFF. The first byte needs no mask because the value already fits
// 24 bits.
std::optional<std::array<std::uint8_t, 3>> splitTicks(std::int64_t ticks) {
    if (ticks < 0 || ticks > maxTicks)
        return std::nullopt;
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(ticks >> 16),
                                       static_cast<std::uint8_t>((ticks >> 8) & 0xFF),
                                       static_cast<std::uint8_t>(ticks & 0xFF)};
}

std::optional<std::array<std::uint8_t, 2>> splitHexWord(std::string_view text) {
    if (text.size() > 4)
        return std::nullopt;
    // Four digits at most keep word within 0xFFFF. Empty text gives 0. For example, "1bf" becomes
    // 0x01 0xBF.
    int word = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        word = word * 16 + d;
    }
    return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word & 0xFF)};
}

Bytes adcPacket(const std::array<std::uint8_t, 3>& int0, const std::array<std::uint8_t, 3>& int1,
                const std::array<std::uint8_t, 2>& cfgReg) {
    // Three, three and two bytes make an eight-byte payload and a 15-byte packet.
    Bytes payload(int0.begin(), int0.end());
    payload.insert(payload.end(), int1.begin(), int1.end());
    payload.insert(payload.end(), cfgReg.begin(), cfgReg.end());
    return configurationPacket(packetType::adc, payload);
}

std::optional<std::vector<TimingField>> deriveTimings(double framesPerSecond) {
    // For example, 9 fps gives f = 800 and m = trunc(1111111.1) = 1111111, so rst_fall is 4800. 7
    // fps truncates 1028.57 to 1028.
    const auto f = truncatedQuotient(7200.0, framesPerSecond);
    const auto m = truncatedQuotient(10000000.0, framesPerSecond);
    if (!f || !m)
        return std::nullopt;

    // Products are formed in 64 bits, where even 1302 × the largest 32-bit quotient cannot
    // overflow. The fits32 check below rejects results that are too large.
    const std::int64_t goa[16] = {6 * *f,  1302 * *f, 7 * *f, 11 * *f, 7 * *f, 4 * *f, 6 * *f, 130,
                                  12 * *f, 4 * *f,    6 * *f, 129,     *m,     2 * *f, 7 * *f, 4 * *f};
    std::vector<std::pair<int, std::int64_t>> wide;
    for (std::size_t i = 0; i < goaFields.size(); ++i)
        wide.emplace_back(goaFields[i], goa[i]);

    // The SCAN values take field numbers 51 to 93 in this order: scan_ck_high, eight ck starts,
    // scan_high, thirty-two scan starts, and total period. With f = 800, ck1_start is 30 and
    // ck2_start is 4030.
    int field = scanFirstField;
    wide.emplace_back(field++, 4 * *f);
    for (int j = 1; j <= 8; ++j) // ck1_start … ck8_start
        wide.emplace_back(field++, 5 * (j - 1) * *f + 30);
    wide.emplace_back(field++, 39 * *f + 60);
    for (int k = 1; k <= 32; ++k) // scan1_start … scan32_start
        wide.emplace_back(field++, (40 * k - 23) * *f - 30);
    wide.emplace_back(field, *m);

    std::vector<TimingField> fields;
    fields.reserve(wide.size());
    for (const auto& [number, value] : wide) {
        // One value outside 32 bits discards the whole set, so the fields are never written in
        // part.
        if (!fits32(value))
            return std::nullopt;
        fields.push_back({number, static_cast<std::int32_t>(value)});
    }
    return fields;
}

Bytes goaPacket(const std::array<std::int32_t, 16>& values) {
    Bytes payload;
    payload.reserve(128);
    for (int i = 0; i < 13; ++i) // rst_fall … total_period
        appendWord(payload, values[i]);
    // Thirteen words fill 52 bytes. Padding to 116 bytes zeroes words 13 to 28, and the last three
    // words bring the payload to 128 bytes.
    payload.resize(29 * 4, 0x00); // reserved words 13 to 28
    for (int i = 13; i < 16; ++i) // SA_start, SB_start, SAB_high
        appendWord(payload, values[i]);
    return configurationPacket(packetType::goa, payload);
}

Bytes scanPacket(const std::array<std::int32_t, scanValueCount>& values) {
    Bytes payload;
    payload.reserve(4 * scanValueCount);
    for (std::int32_t v : values)
        appendWord(payload, v);
    return configurationPacket(packetType::scan, payload);
}

std::optional<Bytes> adcPacketFor(std::int64_t int0Microseconds, std::int64_t int1Microseconds,
                                  std::string_view cfgReg) {
    const auto ticks = [](std::int64_t us) {
        // Bounding the microseconds at maxTicks / 40 = 419430 before multiplying keeps the product
        // within 24 bits and rules out overflow.
        return us >= 0 && us <= maxTicks / ticksPerMicrosecond ? splitTicks(us * ticksPerMicrosecond)
                                                              : std::nullopt;
    };
    const auto int0 = ticks(int0Microseconds);
    const auto int1 = ticks(int1Microseconds);
    const auto word = splitHexWord(cfgReg);
    if (!int0 || !int1 || !word)
        return std::nullopt;
    return adcPacket(*int0, *int1, *word);
}

std::optional<TimingPacketPair> timingPackets(double framesPerSecond) {
    const auto fields = deriveTimings(framesPerSecond);
    if (!fields)
        return std::nullopt;
    std::array<std::int32_t, 16> goa{};
    std::array<std::int32_t, scanValueCount> scan{};
    // This relies on deriveTimings' order: the first sixteen entries are GOA, the next forty-three
    // are SCAN.
    for (std::size_t i = 0; i < goa.size(); ++i)
        goa[i] = (*fields)[i].value;
    for (std::size_t k = 0; k < scan.size(); ++k)
        scan[k] = (*fields)[goa.size() + k].value;
    return TimingPacketPair{scanPacket(scan), goaPacket(goa)};
}

std::optional<RangePreset> rangePresetTexts(int range) {
    static constexpr RangePreset presets[] = {
        {"166", "166", "1bf", "9"},
        {"250", "250", "1bf", "7"},
        {"400", "400", "180", "5"},
        {"4000", "4000", "180", "0.5"},
    };
    // For example, range 3 gives INT times "400", CFG_REG "180" and frame rate "5".
    if (range < 1 || range > 4)
        return std::nullopt;
    return presets[range - 1];
}

} // namespace quorin
