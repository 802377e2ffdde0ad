#include "acquisition/DoubleFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quorin {
namespace {

constexpr int significantDigits = 6;
constexpr std::uint64_t allZeroChars = 0x3030303030303030; // "00000000"

// The six significant digits of a positive finite value, rounded half away from zero on its exact
// binary value, as characters in the low six bytes of `chars` (the two above hold '0'), and the
// decimal exponent of the first. Kept in a register: byte-wise building and reloading stalls.
struct Digits {
    std::uint64_t chars;
    int exponent;
};

std::uint64_t charsOf(const char* sixDigits) {
    std::uint64_t chars = allZeroChars;
    std::memcpy(&chars, sixDigits, significantDigits);
    return chars;
}

// 10^0 … 10^18, each exactly a double.
constexpr std::array<double, 19> scales = [] {
    std::array<double, 19> powers{};
    double power = 1;
    for (double& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// 10^-13 … 10^6, the nearest doubles: each decides between the two decades a value's binary exponent
// allows. A negative power is not exact, so a value within a step of it may land in the wrong decade;
// the range check of the scaled value then sends it to the exact path.
constexpr std::array<double, 20> decades{1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4,
                                         1e-3,  1e-2,  1e-1,  1e0,   1e1,  1e2,  1e3,  1e4,  1e5,  1e6};

// "ddd" for 0 … 999, in the low three bytes.
constexpr std::array<std::uint32_t, 1000> threeDigits = [] {
    std::array<std::uint32_t, 1000> texts{};
    for (std::uint32_t i = 0; i < 1000; ++i)
        texts[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16;
    return texts;
}();

// 1 … 1048 without leading zeros, in the low bytes, and its length: the thousands of every 20-bit code.
struct ShortText {
    std::uint32_t chars;
    std::uint32_t length;
};
constexpr std::array<ShortText, 1049> thousandsTexts = [] {
    std::array<ShortText, 1049> texts{};
    for (std::uint32_t i = 1; i < texts.size(); ++i) {
        std::uint32_t length = 0;
        for (std::uint32_t rest = i; rest > 0; rest /= 10)
            ++length;
        std::uint32_t chars = 0;
        for (std::uint32_t rest = i, at = length; rest > 0; rest /= 10)
            chars |= ('0' + rest % 10) << (8 * --at);
        texts[i] = {chars, length};
    }
    return texts;
}();

// For 1e-13 ≤ value < 1e6, where every value of the data files lies. The value scaled to six integer
// digits is one product by an exact power of ten; with the half added for rounding it is within 2^-33
// of the exact sum, so unless that sum lies within a far wider margin of an integer, truncating it
// rounds the exact value. False leaves the value to the exact path: out of range, or too close to call.
[[gnu::always_inline]] inline bool digitsByScaling(double value, Digits& digits) {
    if (!(value >= 1e-13 && value < 1e6))
        return false;
    const int binaryExponent = static_cast<int>(std::bit_cast<std::uint64_t>(value) >> 52) - 1023;
    // floor(log10(value)) is floor(log2(value) × log10(2)) or one more.
    int exponent = (binaryExponent * 78913) >> 18;
    exponent += value >= decades[static_cast<std::size_t>(exponent + 1 + 13)]; // 10^(exponent + 1)
    const double scaled = value * scales[static_cast<std::size_t>(5 - exponent)];
    const double roundedUp = scaled + 0.5; // a half rounds up
    auto six = static_cast<std::uint32_t>(roundedUp);
    const double below = roundedUp - six;
    constexpr double margin = 1e-9;
    if (!(scaled >= 100000 && scaled < 1000000 && below > margin && below < 1 - margin))
        return false;
    if (six == 1000000) { // 999999.5 becomes 1e+06
        six = 100000;
        ++exponent;
    }
    const std::uint32_t high = six / 1000;
    digits = {threeDigits[high] | std::uint64_t(threeDigits[six - high * 1000]) << 24 |
                  (allZeroChars & 0xFFFF000000000000),
              exponent};
    return true;
}

// Any other value: nine correctly rounded digits decide the rounding unless they end in exactly
// "500"; then the exact expansion (a double has at most 767 significant digits) does.
Digits digitsByText(double value) {
    char scientific[32];
    const char* end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 8)
            .ptr;
    char text[significantDigits];
    text[0] = scientific[0];
    std::memcpy(text + 1, scientific + 2, significantDigits - 1);
    int exponent = 0;
    std::from_chars(scientific + 11 + (scientific[11] == '+'), end, exponent);

    const int tail = (scientific[7] - '0') * 100 + (scientific[8] - '0') * 10 + (scientific[9] - '0');
    bool up = tail > 500;
    if (tail == 500) {
        char exact[800];
        std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific, 780);
        up = exact[7] >= '5'; // the seventh significant digit
    }
    if (up) {
        int i = significantDigits - 1;
        while (i >= 0 && text[i] == '9')
            text[i--] = '0';
        if (i >= 0) {
            ++text[i];
        } else { // 999999.5 becomes 1e+06
            text[0] = '1';
            ++exponent;
        }
    }
    return {charsOf(text), exponent};
}

// Significant digits left once trailing zeros are dropped (at least one).
int significantCount(std::uint64_t chars) {
    const std::uint64_t nonZero = (chars ^ allZeroChars) & 0xFFFFFFFFFFFF;
    return significantDigits - (std::countl_zero(nonZero) - 16) / 8;
}

// Fixed-size copies only, which become plain moves: up to formatDoubleRoom bytes at `out` may be
// touched.
[[gnu::always_inline]] inline char* layOut(char* out, const Digits& digits) {
    const int count = significantCount(digits.chars);
    const int exponent = digits.exponent;
    if (exponent < -4 || exponent >= significantDigits) {
        out[0] = static_cast<char>(digits.chars);
        out[1] = '.';
        const std::uint64_t rest = digits.chars >> 8;
        std::memcpy(out + 2, &rest, 8);
        out += count > 1 ? count + 1 : 1;
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
            *out++ = '0';
        return std::to_chars(out, out + 4, magnitude).ptr;
    }
    if (exponent < 0) { // 0.000ddd
        std::memcpy(out, "0.0000", 6);
        std::memcpy(out + 1 - exponent, &digits.chars, 8);
        return out + 1 - exponent + count;
    }
    // ddd.ddd: the integer part may end in zeros of the six digits, as in 120000.
    std::memcpy(out, &digits.chars, 8);
    if (count <= exponent + 1)
        return out + exponent + 1;
    out[exponent + 1] = '.';
    const std::uint64_t fraction = digits.chars >> (8 * (exponent + 1));
    std::memcpy(out + exponent + 2, &fraction, 8);
    return out + count + 1;
}

} // namespace

char* formatDouble(char* out, double value) {
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (value == 0) { // either sign: QTextStream writes no "-0"
        *out++ = '0';
        return out;
    }
    if (std::signbit(value)) {
        *out++ = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    Digits digits;
    if (!digitsByScaling(value, digits))
        digits = digitsByText(value);
    return layOut(out, digits);
}

char* formatCommaTerminated(char* out, std::span<const double> values) {
    // The digits of a batch first, then their texts: finding digits is a long chain of dependent
    // steps, and with no text in between the processor works on several values at once.
    constexpr std::size_t batch = 256;
    std::array<Digits, batch> digits;
    std::array<bool, batch> scaled;
    for (std::size_t from = 0; from < values.size(); from += batch) {
        const std::size_t count = std::min(batch, values.size() - from);
        for (std::size_t i = 0; i < count; ++i)
            scaled[i] = digitsByScaling(values[from + i], digits[i]);
        for (std::size_t i = 0; i < count; ++i) {
            out = scaled[i] ? layOut(out, digits[i]) : formatDouble(out, values[from + i]);
            *out++ = ',';
        }
    }
    return out;
}

char* formatUnsigned(char* out, std::uint32_t value) {
    return std::to_chars(out, out + 10, value).ptr;
}

char* formatCommaTerminated(char* out, std::span<const std::uint32_t> values) {
    // A code as its thousands and three digits: two lookups in small tables and one store.
    for (std::uint32_t value : values) {
        const std::uint32_t high = value / 1000;
        if (high == 0 || high >= thousandsTexts.size()) {
            out = formatUnsigned(out, value);
            *out++ = ',';
            continue;
        }
        const ShortText thousands = thousandsTexts[high];
        const std::uint64_t text =
            thousands.chars | std::uint64_t(threeDigits[value - high * 1000] | ',' << 24)
                                  << (8 * thousands.length);
        std::memcpy(out, &text, 8);
        out += thousands.length + 4;
    }
    return out;
}

} // namespace quorin
