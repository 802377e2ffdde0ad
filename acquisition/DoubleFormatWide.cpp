// Texts of eight values at once with AVX-512, each in a 64-bit lane, packed together with one byte
// compression. For doubles the same steps as the portable path (one product by an exact power of ten,
// the margin check, the digits, the layout), each on eight lanes. Byte for byte what the portable path
// writes.
#include "acquisition/LinePaths.h"

#if defined(__x86_64__)

// GCC 12 takes the vectors the intrinsics leave undefined on purpose for uninitialised ones.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <bit>
#include <cstdint>

#define QUORIN_WIDE [[gnu::target("avx512f,avx512bw,avx512dq,avx512cd,avx512vbmi2,popcnt")]]

namespace quorin::linePaths {
namespace {

// Eight texts with their commas, to be written in order: each in a 64-bit lane of text[0] when all are
// at most eight bytes long (parts = 1), else each in a 128-bit lane, the first four in text[0] and the
// others in text[1] (parts = 2). `bytes` marks the bytes of each part that are written.
struct Texts {
    __m512i text[2];
    __mmask64 bytes[2];
    int parts;
};

// Bytes [0, length) of each 64-bit lane set; the whole lane from 8 on, none at 0 or below.
QUORIN_WIDE inline __m512i firstBytes(__m512i length) {
    const __m512i bits = _mm512_max_epi64(
        _mm512_sub_epi64(_mm512_set1_epi64(64), _mm512_slli_epi64(length, 3)), _mm512_setzero_si512());
    return _mm512_srlv_epi64(_mm512_set1_epi64(-1), bits);
}

// Each lane's two four-digit halves (the leading in the low half) as eight characters, the first digit
// in the lowest byte: pairs in 16-bit lanes, then single digits in bytes.
QUORIN_WIDE inline __m512i digitChars(__m512i halves) {
    __m512i tens = _mm512_srli_epi16(_mm512_mulhi_epu16(halves, _mm512_set1_epi16(5243)), 3); // x / 100
    __m512i units = _mm512_sub_epi16(halves, _mm512_mullo_epi16(tens, _mm512_set1_epi16(100)));
    const __m512i pairs = _mm512_or_si512(tens, _mm512_slli_epi32(units, 16));
    tens = _mm512_mulhi_epu16(pairs, _mm512_set1_epi16(6554)); // x / 10
    units = _mm512_sub_epi16(pairs, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10)));
    return _mm512_add_epi8(_mm512_or_si512(tens, _mm512_slli_epi16(units, 8)), _mm512_set1_epi8('0'));
}

// Each lane's value (below 10^8) split into its leading and trailing four digits; `divisor` and `shift`
// divide it by `scale` (a power of ten), and the remainder is multiplied by 10^4 / scale.
QUORIN_WIDE inline __m512i halvesOf(__m512i value, std::uint32_t scale, std::uint32_t divisor, int shift) {
    const __m512i leading = _mm512_srli_epi64(_mm512_mul_epu32(value, _mm512_set1_epi64(divisor)), shift);
    const __m512i trailing = _mm512_sub_epi64(value, _mm512_mul_epu32(leading, _mm512_set1_epi64(scale)));
    return _mm512_or_si512(
        leading, _mm512_slli_epi64(_mm512_mul_epu32(trailing, _mm512_set1_epi64(10000 / scale)), 32));
}

// "ddd.ddd,": the exponent + 1 whole digits, then a point and the fraction up to its last non-zero
// digit when there is one, then the comma; below 1 (exponent -4 … -1) "0.", the zeros after the point,
// the digits up to the last non-zero one and the comma, up to twelve bytes.
QUORIN_WIDE inline Texts laidOut(__m512i chars, __m512i exponent) {
    const __m512i ones = _mm512_set1_epi64(-1);
    const __mmask64 nonZeroDigits =
        _mm512_cmpneq_epi8_mask(chars, _mm512_set1_epi8('0')) & 0x3F3F3F3F3F3F3F3F;
    const __m512i keptDigits =
        _mm512_srli_epi64(_mm512_sub_epi64(_mm512_set1_epi64(64),
                                           _mm512_lzcnt_epi64(_mm512_maskz_mov_epi8(nonZeroDigits, ones))),
                          3);
    const __m512i kept = firstBytes(keptDigits);

    const __m512i wholeDigits = _mm512_add_epi64(exponent, _mm512_set1_epi64(1));
    const __m512i wholeBits = _mm512_slli_epi64(wholeDigits, 3);
    const __m512i whole = firstBytes(wholeDigits);
    const __m512i fraction = _mm512_andnot_si512(whole, kept);
    const __m512i occupied =
        _mm512_or_si512(_mm512_or_si512(whole, fraction), _mm512_slli_epi64(fraction, 8));
    const __m512i comma =
        _mm512_mullo_epi64(_mm512_add_epi64(occupied, _mm512_set1_epi64(1)), _mm512_set1_epi64(','));
    const __m512i point = _mm512_and_si512(_mm512_sllv_epi64(_mm512_set1_epi64('.'), wholeBits), fraction);
    const __m512i text =
        _mm512_or_si512(_mm512_or_si512(_mm512_and_si512(chars, whole),
                                        _mm512_slli_epi64(_mm512_and_si512(chars, fraction), 8)),
                        _mm512_or_si512(point, comma));
    const __mmask8 belowOne = _mm512_cmplt_epi64_mask(exponent, _mm512_setzero_si512());
    if (belowOne == 0)
        return {
            {text},
            {_mm512_movepi8_mask(_mm512_or_si512(_mm512_slli_epi64(occupied, 8), _mm512_set1_epi64(0xFF)))},
            1};

    // Below 1 the text runs over two 64-bit halves: `prefix` bytes of "0.000", the kept digits, the comma.
    const __m512i prefix = _mm512_sub_epi64(_mm512_set1_epi64(1), exponent);
    const __m512i prefixBits = _mm512_slli_epi64(prefix, 3);
    const __m512i digits = _mm512_and_si512(chars, kept);
    const __m512i length = _mm512_add_epi64(prefix, keptDigits); // without the comma
    const __m512i lengthBits = _mm512_slli_epi64(length, 3);
    const __m512i zeros =
        _mm512_and_si512(_mm512_set1_epi64(0x3030303030302E30), firstBytes(prefix)); // "0.000000"
    const __m512i low =
        _mm512_mask_or_epi64(text, belowOne, _mm512_or_si512(zeros, _mm512_sllv_epi64(digits, prefixBits)),
                             _mm512_sllv_epi64(_mm512_set1_epi64(','), lengthBits));
    const __m512i high = _mm512_maskz_or_epi64(
        belowOne, _mm512_srlv_epi64(digits, _mm512_sub_epi64(_mm512_set1_epi64(64), prefixBits)),
        _mm512_sllv_epi64(_mm512_set1_epi64(','), _mm512_sub_epi64(lengthBits, _mm512_set1_epi64(64))));
    const __m512i written = _mm512_add_epi64(length, _mm512_set1_epi64(1));
    const __m512i lowBytes =
        _mm512_mask_mov_epi64(_mm512_or_si512(_mm512_slli_epi64(occupied, 8), _mm512_set1_epi64(0xFF)),
                              belowOne, firstBytes(written));
    const __m512i highBytes =
        _mm512_maskz_mov_epi64(belowOne, firstBytes(_mm512_sub_epi64(written, _mm512_set1_epi64(8))));
    // Lanes 0 … 3 and 4 … 7 as 128-bit lanes: low half, then high half.
    const __m512i firstFour = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
    const __m512i lastFour = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
    return {{_mm512_permutex2var_epi64(low, firstFour, high), _mm512_permutex2var_epi64(low, lastFour, high)},
            {_mm512_movepi8_mask(_mm512_permutex2var_epi64(lowBytes, firstFour, highBytes)),
             _mm512_movepi8_mask(_mm512_permutex2var_epi64(lowBytes, lastFour, highBytes))},
            2};
}

// The texts of values[0 … 7], or false when a value is neither 0 nor in [1e-4, 1e5) with its digits
// clear of a rounding boundary.
QUORIN_WIDE inline bool eightTexts(const double* values, Texts& texts) {
    const __m512d value = _mm512_loadu_pd(values);
    const __mmask8 zero = _mm512_cmp_pd_mask(value, _mm512_setzero_pd(), _CMP_EQ_OQ);
    const __mmask8 inRange = _mm512_cmp_pd_mask(value, _mm512_set1_pd(1e-4), _CMP_GE_OQ) &
                             _mm512_cmp_pd_mask(value, _mm512_set1_pd(1e5), _CMP_LT_OQ);
    // floor(log10(value)) is floor(log2(value) × log10(2)) or one more; with the binary exponent's bias
    // kept in, floor((biased - 1023) × 78913 / 2^18) = ((biased × 78913 + 12353) >> 18) - 308.
    const __m512i biased = _mm512_srli_epi64(_mm512_castpd_si512(value), 52);
    const __m512i guess = _mm512_sub_epi64(
        _mm512_srli_epi64(
            _mm512_add_epi64(_mm512_mul_epu32(biased, _mm512_set1_epi64(78913)), _mm512_set1_epi64(12353)),
            18),
        _mm512_set1_epi64(308));
    // Scaled to six integer digits by one product with an exact power of ten: 10^(5 - guess), or
    // 10^(4 - guess) when the guess was one short.
    const __m512d powers = _mm512_setr_pd(1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7);
    const __m512d morePowers = _mm512_setr_pd(1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15);
    const __m512i power = _mm512_sub_epi64(_mm512_set1_epi64(5), guess);
    const __m512d byGuess = _mm512_mul_pd(value, _mm512_permutex2var_pd(powers, power, morePowers));
    const __mmask8 oneShort = _mm512_cmp_pd_mask(byGuess, _mm512_set1_pd(1e6), _CMP_GE_OQ);
    const __m512d scaled = _mm512_mask_mul_pd(
        byGuess, oneShort, value,
        _mm512_permutex2var_pd(powers, _mm512_sub_epi64(power, _mm512_set1_epi64(1)), morePowers));
    // Rounded half up: within a margin of an integer the sum may not be exact, as in the portable path.
    const __m512d roundedUp = _mm512_add_pd(scaled, _mm512_set1_pd(0.5));
    __m512i six = _mm512_cvttpd_epi64(roundedUp);
    const __m512d below = _mm512_sub_pd(roundedUp, _mm512_cvtepi64_pd(six));
    constexpr double margin = 1e-9;
    const __mmask8 clear = inRange & _mm512_cmp_pd_mask(scaled, _mm512_set1_pd(100000), _CMP_GE_OQ) &
                           _mm512_cmp_pd_mask(scaled, _mm512_set1_pd(1000000), _CMP_LT_OQ) &
                           _mm512_cmp_pd_mask(below, _mm512_set1_pd(margin), _CMP_GT_OQ) &
                           _mm512_cmp_pd_mask(below, _mm512_set1_pd(1 - margin), _CMP_LT_OQ);
    if ((clear | zero) != 0xFF)
        return false;
    __m512i exponent = _mm512_mask_add_epi64(guess, oneShort, guess, _mm512_set1_epi64(1));
    const __mmask8 carried = _mm512_cmpeq_epi64_mask(six, _mm512_set1_epi64(1000000)); // 99999.95 is 100000
    six = _mm512_mask_mov_epi64(six, carried, _mm512_set1_epi64(100000));
    exponent = _mm512_mask_add_epi64(exponent, carried, exponent, _mm512_set1_epi64(1));
    six = _mm512_mask_mov_epi64(six, zero, _mm512_setzero_si512()); // "0"
    exponent = _mm512_mask_mov_epi64(exponent, zero, _mm512_setzero_si512());
    texts = laidOut(digitChars(halvesOf(six, 100, 1374389535, 37)), exponent); // six / 100
    return true;
}

// The texts of codes[0 … 7], or false when a code has eight digits or more.
QUORIN_WIDE inline bool eightTexts(const std::uint32_t* codes, Texts& texts) {
    const __m512i code = _mm512_cvtepu32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes)));
    if (_mm512_cmpge_epu64_mask(code, _mm512_set1_epi64(10000000)) != 0)
        return false;
    const __m512i chars = digitChars(halvesOf(code, 10000, 3518437209, 45)); // code / 10000
    // Leading zeros dropped: the text starts at the first non-zero digit, or the last digit for 0.
    const __m512i ones = _mm512_set1_epi64(-1);
    const __mmask64 nonZero = _mm512_cmpneq_epi8_mask(chars, _mm512_set1_epi8('0')) | 0x8080808080808080;
    const __m512i nonZeroBytes = _mm512_maskz_mov_epi8(nonZero, ones);
    const __m512i firstBit =
        _mm512_and_si512(nonZeroBytes, _mm512_sub_epi64(_mm512_setzero_si512(), nonZeroBytes));
    const __m512i skipped = _mm512_andnot_si512(
        _mm512_set1_epi64(7), _mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64(firstBit)));
    const __m512i digits = _mm512_srlv_epi64(ones, skipped);
    const __m512i comma =
        _mm512_sllv_epi64(_mm512_set1_epi64(','), _mm512_sub_epi64(_mm512_set1_epi64(64), skipped));
    texts = {{_mm512_or_si512(_mm512_srlv_epi64(chars, skipped), comma)},
             {_mm512_movepi8_mask(_mm512_or_si512(_mm512_slli_epi64(digits, 8), _mm512_set1_epi64(0xFF)))},
             1};
    return true;
}

// Each group of eight through `eightTexts`, or the portable path where it declines.
template <typename Value>
QUORIN_WIDE inline char* commaTerminatedByEights(char* out, std::span<const Value> values) {
    std::size_t i = 0;
    for (; i + 8 <= values.size(); i += 8) {
        Texts texts;
        if (!eightTexts(values.data() + i, texts)) {
            out = commaTerminatedPortable(out, values.subspan(i, 8));
            continue;
        }
        for (int part = 0; part < texts.parts; ++part) {
            _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(texts.bytes[part], texts.text[part]));
            out += std::popcount(texts.bytes[part]);
        }
    }
    return commaTerminatedPortable(out, values.subspan(i));
}

} // namespace

bool wideAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
}

QUORIN_WIDE char* commaTerminatedWide(char* out, std::span<const double> values) {
    return commaTerminatedByEights(out, values);
}

QUORIN_WIDE char* commaTerminatedWide(char* out, std::span<const std::uint32_t> values) {
    return commaTerminatedByEights(out, values);
}

} // namespace quorin::linePaths

#else

namespace quorin::linePaths {

bool wideAvailable() {
    return false;
}

char* commaTerminatedWide(char* out, std::span<const double> values) {
    return commaTerminatedPortable(out, values);
}

char* commaTerminatedWide(char* out, std::span<const std::uint32_t> values) {
    return commaTerminatedPortable(out, values);
}

} // namespace quorin::linePaths

#endif
