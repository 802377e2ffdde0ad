#include "acquisition/FrameCurrents.h"

#include "acquisition/CalibrationFiles.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORIN_CURRENTS_AVX2 1
#endif

namespace quorin {
namespace {

#ifdef QUORIN_CURRENTS_AVX2
// Four samples at a time in double precision, every step the scalar one: (v − 4096) is exact as a
// double (the unsigned difference is converted through its signed twin plus 2^31), the scaling by
// 2^−20 is exact, then × rangeFactor, ÷ int0Time, × 1000 and the rounding to float, each rounded as
// the scalar operations round. Samples of 4095 and below give +0, as there.
__attribute__((target("avx2"))) void currentsAvx2(const std::uint32_t* samples, float* currents,
                                                  int rangeFactor, int int0Time) {
    const __m128i zeroSignal = _mm_set1_epi32(static_cast<int>(frame::zeroSignal));
    const __m128i signBit = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m256d twoTo31 = _mm256_set1_pd(2147483648.0);
    const __m256d scale = _mm256_set1_pd(9.5367431640625e-7);
    const __m256d factor = _mm256_set1_pd(rangeFactor);
    const __m256d time = _mm256_set1_pd(int0Time);
    const __m256d thousand = _mm256_set1_pd(1000);
    for (std::size_t p = 0; p < frame::pixelCount; p += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + p));
        const __m128i signal = _mm_cmpeq_epi32(_mm_max_epu32(v, zeroSignal), v); // v ≥ 4096
        const __m128i shifted = _mm_xor_si128(_mm_sub_epi32(v, zeroSignal), signBit);
        const __m256d difference = _mm256_add_pd(_mm256_cvtepi32_pd(shifted), twoTo31);
        const __m256d x = _mm256_and_pd(_mm256_mul_pd(difference, scale),
                                        _mm256_castsi256_pd(_mm256_cvtepi32_epi64(signal)));
        const __m256d current = _mm256_mul_pd(_mm256_div_pd(_mm256_mul_pd(x, factor), time), thousand);
        _mm_storeu_ps(currents + p, _mm256_cvtpd_ps(current));
    }
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

} // namespace

void frameCurrentsReference(const CapturedFrame& frame, std::span<float> currents) {
    for (std::size_t p = 0; p < frame::pixelCount; ++p)
        currents[p] = static_cast<float>(frame.conversion.current(frame.samples[p]));
}

void frameCurrents(const CapturedFrame& frame, std::span<float> currents) {
#ifdef QUORIN_CURRENTS_AVX2
    if (haveAvx2())
        return currentsAvx2(frame.samples.data(), currents.data(), frame.conversion.rangeFactor,
                            frame.conversion.int0Time);
#endif
    frameCurrentsReference(frame, currents);
}

} // namespace quorin
