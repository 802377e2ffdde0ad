// The fast texts of the data export against QTextStream, which defines them.
#include "acquisition/CalibrationFiles.h"
#include "acquisition/DoubleFormat.h"
#include "acquisition/FrameFormat.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace quorin {
namespace {

std::string qtText(double value) {
    QString text;
    QTextStream(&text) << value;
    return text.toStdString();
}

std::string fastText(double value) {
    char buffer[formatDoubleRoom];
    return std::string(buffer, formatDouble(buffer, value));
}

// `values` written a line of 256 at a time (the last one shorter), as the data export writes them.
template <typename Value> std::string inLines(const std::vector<Value>& values) {
    std::string text(values.size() * (maxDoubleText + 1) + formatDoubleRoom, '\0');
    char* out = text.data();
    for (std::size_t line = 0; line < values.size(); line += frame::side)
        out = formatCommaTerminated(
            out, std::span(values).subspan(line, std::min<std::size_t>(frame::side, values.size() - line)));
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

// Empty when equal, else the texts around the first difference.
std::string difference(const std::string& fast, const std::string& expected) {
    if (fast == expected)
        return {};
    const auto at = std::mismatch(fast.begin(), fast.end(), expected.begin(), expected.end());
    const std::size_t from = static_cast<std::size_t>(at.first - fast.begin());
    const std::size_t context = from > 20 ? from - 20 : 0;
    return fast.substr(context, 40) + " instead of " + expected.substr(context, 40);
}

TEST(DoubleFormat, WritesWhatQTextStreamWrites) {
    const double cases[] = {
        0.0, -0.0, 1.0, -2.5, 19.53125, 19.53135, 0.119739, 1.5e-05, 0.0001, 0.00009999995, 0.000099999949,
        999999.5, 999999.4, 123456.5, 123456.49999999999, 1e6, 1e100, 1.2345e-100, 5e-324,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        // Halfway after the sixth digit in binary exactly, and one step either side of it.
        0.1220703125, std::nextafter(0.1220703125, 0.0), std::nextafter(0.1220703125, 1.0),
        // Either side of the range the digits are found by scaling.
        1e-16, std::nextafter(1e-16, 0.0), 1.23456789e-17, 999999.4999, 999999.5, 1234567.5, 1e22,
        9.87654321e21, 1e-13, std::nextafter(1e-13, 0.0),
        // A step either side of powers of ten that no double holds, where the decade is a guess.
        std::nextafter(1e-5, 0.0), 1e-5, std::nextafter(1e-5, 1.0), std::nextafter(1e-4, 0.0), 1e-4,
        std::nextafter(1e-4, 1.0), std::nextafter(0.1, 0.0), 0.1, std::nextafter(0.1, 1.0),
        std::nextafter(1e-12, 0.0), 1e-12, std::nextafter(1e-12, 1.0)};
    for (double value : cases)
        EXPECT_EQ(fastText(value), qtText(value)) << "value " << value;
}

// Doubles spread over every binary exponent from 2^-60 to 2^30, either sign.
TEST(DoubleFormat, RandomDoublesMatchQTextStream) {
    std::mt19937_64 random(17);
    for (int i = 0; i < 200000; ++i) {
        const double value = std::ldexp(std::bit_cast<double>((random() >> 12) | 0x3FF0000000000000),
                                        static_cast<int>(random() % 91) - 60);
        const double signedValue = i % 2 ? -value : value;
        ASSERT_EQ(fastText(signedValue), qtText(signedValue)) << std::hexfloat << signedValue;
    }
}

// Every 20-bit code under both range factors and a spread of integration times, the even ones
// giving many exact halfway values, written a line at a time as the data export writes them.
TEST(DoubleFormat, EveryCodeMatchesQTextStream) {
    const int int0Times[] = {180, 166, 125, 1000, 1, -3};
    for (int rangeFactor : {25, 4}) {
        for (int int0Time : int0Times) {
            QString reference;
            QTextStream stream(&reference);
            std::vector<double> values;
            for (std::uint32_t code = 0; code <= frame::fullScale; ++code) {
                values.push_back(currentValue(code, rangeFactor, int0Time));
                stream << values.back() << ',';
            }
            stream.flush();
            const std::string expected = reference.toStdString();
            ASSERT_EQ(difference(inLines(values), expected), "")
                << "rangeFactor " << rangeFactor << " int0Time " << int0Time;
        }
    }
}

// Lines that mix values whose digits come by scaling with values that go the exact way (zeros,
// negatives, values from 1e6 up, halves after the sixth digit, a step either side of a power of ten),
// so that the digits found for a batch stay with their own values, whichever way each goes, up to the
// line's end.
TEST(DoubleFormat, MixedLinesMatchQTextStream) {
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> decades(0, 5);
    std::vector<double> values;
    std::string expected;
    for (int i = 0; i < 300000; ++i) {
        double value = std::pow(10.0, decades(random));
        switch (random() % 10) {
        case 0:
            value = random() % 2 ? 0.0 : -0.0;
            break;
        case 1:
            value = std::round(value * 64) / 64;
            break; // halves and quarters after the sixth digit
        case 2:
            value = -value;
            break;
        case 3:
            value *= 1e-5;
            break;
        case 4:
            value *= 1e3;
            break;
        case 5:
            value =
                std::nextafter(std::pow(10.0, static_cast<int>(random() % 12) - 4), random() % 2 ? 0.0 : 1e9);
            break;
        }
        values.push_back(value);
        expected += qtText(value) + ',';
    }
    EXPECT_EQ(difference(inLines(values), expected), "");
}

// Every 20-bit code and a margin beyond, with the extremes of the type among them, a line at a time.
TEST(DoubleFormat, UnsignedAsDecimal) {
    std::vector<std::uint32_t> values(frame::fullScale + 2000);
    std::iota(values.begin(), values.end(), 0u);
    for (std::size_t at : {5u, 4000u, 600003u})
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), {9999999u, 10000000u, 4294967295u});
    std::string expected;
    for (std::uint32_t value : values) {
        char buffer[16];
        ASSERT_EQ(std::string(buffer, formatUnsigned(buffer, value)), std::to_string(value));
        expected += std::to_string(value) + ',';
    }
    EXPECT_EQ(difference(inLines(values), expected), "");
}

} // namespace
} // namespace quorin
