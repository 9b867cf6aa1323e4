// The out-of-line parts of the factorisation core: the range-checked
// conversions and the bound rules built on them, and the search for quiet
// divisors that lets the fill pass a run of them in one go: one at a time on
// the scalar path, many at once with SSE2 on every x86-64 machine, with AVX2
// and AVX-512 where the processor has them (chosen at run time), and with
// AdvSIMD on arm64.
#include "core/factor_core.hpp"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace core {

std::optional<std::int32_t> roundToInt32(double v) {
  const double r = std::nearbyint(v);  // default rounding: nearest, ties to even
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(r);
}

std::optional<std::int32_t> Factor1Profile::lastPairIndex(Bound S) {
  if (!(S >= -2147483648.0f && S < 2147483648.0f)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(S);
}

std::optional<Factor2Profile::Bound> Factor2Profile::boundRule(float N) {
  const double root = std::trunc(std::sqrt(static_cast<double>(N)));
  if (!(root >= -32768.0 && root <= 32767.0)) {
    return std::nullopt;
  }
  return static_cast<Bound>(root);
}

std::optional<Factor4Profile::Bound> Factor4Profile::boundRule(float N) {
  const std::optional<std::int32_t> rounded = roundToInt32(extendedSquareRoot(N));
  if (!rounded || *rounded < -32768 || *rounded > 32767) {
    return std::nullopt;
  }
  return static_cast<Bound>(*rounded);
}

bool Factor4Profile::wholeTestInWalk(float q) {
  const std::optional<std::int32_t> rounded = roundToInt32(q);
  return rounded && static_cast<double>(*rounded) == static_cast<double>(q);
}

// Why no path can change a result. The search passes a divisor only when it
// is a whole number below x whose quotient has a fraction. Below x the exact
// quotient exceeds 1, so the rounded one is at least 1, and 1 itself is whole:
// a passed quotient lies between 1 and 2^23 (x is below 2^24, the divisor at
// least 2) and has a fraction, so every profile's whole test says "not whole"
// and every stop test says "go on"; while the current slot is empty such a
// divisor changes nothing in the fill but d. The quotients are those of the
// scalar step: each lane divides x by d + k with the same IEEE binary32
// division (DIVPS on x86-64, under the same MXCSR rounding as the scalar
// DIVSS, with no rounding override on the AVX-512 one; FDIV on arm64, under
// the same FPCR rounding as the scalar one), rounded to nearest, with no
// reciprocal and no fused or reassociated step; d + k is a whole number below
// 2^24, so exact. A lane's quotient, between 1 and 2^23, is whole when its
// truncation equals it: the truncation to a 32-bit integer fits, and the
// AVX-512 path's truncation to a whole binary32 value is exact. The first
// divisor not passed is taken by the fill's ordinary steps.
namespace {

// The number of blocks of `width` consecutive divisors from d on that lie
// wholly below x; 0 unless x is below 2^24 and d is a whole number >= 2.
std::int64_t blocksBelow(float x, float d, int width) {
  if (!(x < 16777216.0f && d >= 2.0f && hasNoFraction(d))) {
    return 0;
  }
  // Block b ends with d + b * width + width - 1, which must stay below x.
  // Exact in binary64: both are binary32 values from 1 to 2^24.
  const double room = (static_cast<double>(x) - static_cast<double>(d) + 1.0 - width) / width;
  if (!(room > 0.0)) {
    return 0;
  }
  return static_cast<std::int64_t>(std::ceil(room));  // below 2^24: fits
}

// The quiet divisors one at a time, from d on.
std::int32_t quietDivisorCountScalar(float x, float d) {
  const std::int64_t count = blocksBelow(x, d, 1);
  float e = d;
  for (std::int64_t k = 0; k < count; ++k) {
    const float q = x / e;
    // 1 <= q < 2^23 (see above): the conversion fits.
    if (static_cast<float>(static_cast<std::int32_t>(q)) == q) {
      return static_cast<std::int32_t>(k);
    }
    e = e + 1.0f;
  }
  return static_cast<std::int32_t>(count);
}

#if defined(__x86_64__)

// All-ones in each lane whose quotient has no fraction (1 <= q < 2^23).
__m128 wholeLanes(__m128 q) {
  return _mm_cmpeq_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(q)), q);
}

std::int32_t quietDivisorCountSse2(float x, float d) {
  constexpr int kWidth = 16;  // four vectors of four divisors
  const std::int64_t blocks = blocksBelow(x, d, kWidth);
  const __m128 vx = _mm_set1_ps(x);
  const __m128 step = _mm_set1_ps(static_cast<float>(kWidth));
  const __m128 four = _mm_set1_ps(4.0f);
  __m128 d0 = _mm_add_ps(_mm_set1_ps(d), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
  __m128 d1 = _mm_add_ps(d0, four);
  __m128 d2 = _mm_add_ps(d1, four);
  __m128 d3 = _mm_add_ps(d2, four);
  for (std::int64_t b = 0; b < blocks; ++b) {
    const __m128 w0 = wholeLanes(_mm_div_ps(vx, d0));
    const __m128 w1 = wholeLanes(_mm_div_ps(vx, d1));
    const __m128 w2 = wholeLanes(_mm_div_ps(vx, d2));
    const __m128 w3 = wholeLanes(_mm_div_ps(vx, d3));
    if (_mm_movemask_ps(_mm_or_ps(_mm_or_ps(w0, w1), _mm_or_ps(w2, w3))) != 0) {
      const auto lanes =
          static_cast<unsigned>(_mm_movemask_ps(w0) | _mm_movemask_ps(w1) << 4 |
                                _mm_movemask_ps(w2) << 8 | _mm_movemask_ps(w3) << 12);
      return static_cast<std::int32_t>(b * kWidth + std::countr_zero(lanes));
    }
    d0 = _mm_add_ps(d0, step);
    d1 = _mm_add_ps(d1, step);
    d2 = _mm_add_ps(d2, step);
    d3 = _mm_add_ps(d3, step);
  }
  // The last divisors below x, fewer than a block, one at a time.
  const auto passed = static_cast<std::int32_t>(blocks * kWidth);
  return passed + quietDivisorCountScalar(x, d + static_cast<float>(passed));
}

// As wholeLanes, eight lanes at a time.
__attribute__((target("avx2"))) __m256 wholeLanesAvx2(__m256 q) {
  return _mm256_cmp_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(q)), q, _CMP_EQ_OQ);
}

__attribute__((target("avx2"))) std::int32_t quietDivisorCountAvx2(float x, float d) {
  constexpr int kWidth = 32;  // four vectors of eight divisors
  const std::int64_t blocks = blocksBelow(x, d, kWidth);
  const __m256 vx = _mm256_set1_ps(x);
  const __m256 step = _mm256_set1_ps(static_cast<float>(kWidth));
  const __m256 eight = _mm256_set1_ps(8.0f);
  __m256 d0 = _mm256_add_ps(_mm256_set1_ps(d),
                            _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));
  __m256 d1 = _mm256_add_ps(d0, eight);
  __m256 d2 = _mm256_add_ps(d1, eight);
  __m256 d3 = _mm256_add_ps(d2, eight);
  for (std::int64_t b = 0; b < blocks; ++b) {
    const __m256 w0 = wholeLanesAvx2(_mm256_div_ps(vx, d0));
    const __m256 w1 = wholeLanesAvx2(_mm256_div_ps(vx, d1));
    const __m256 w2 = wholeLanesAvx2(_mm256_div_ps(vx, d2));
    const __m256 w3 = wholeLanesAvx2(_mm256_div_ps(vx, d3));
    if (_mm256_movemask_ps(_mm256_or_ps(_mm256_or_ps(w0, w1), _mm256_or_ps(w2, w3))) != 0) {
      const auto lanes =
          static_cast<unsigned>(_mm256_movemask_ps(w0) | _mm256_movemask_ps(w1) << 8 |
                                _mm256_movemask_ps(w2) << 16 | _mm256_movemask_ps(w3) << 24);
      return static_cast<std::int32_t>(b * kWidth + std::countr_zero(lanes));
    }
    d0 = _mm256_add_ps(d0, step);
    d1 = _mm256_add_ps(d1, step);
    d2 = _mm256_add_ps(d2, step);
    d3 = _mm256_add_ps(d3, step);
  }
  // The last divisors below x: the SSE2 blocks and then one at a time.
  const auto passed = static_cast<std::int32_t>(blocks * kWidth);
  return passed + quietDivisorCountSse2(x, d + static_cast<float>(passed));
}

// As wholeLanes, sixteen lanes at a time, as a mask of the whole ones. The
// truncation is one rounding to a whole value toward zero (VRNDSCALEPS, exact,
// no exception), one instruction fewer than a conversion there and back and
// the same verdict: the zero-masked form with every lane selected is the
// plain instruction, whose header g++ 12 warns about.
__attribute__((target("avx512f"))) __mmask16 wholeLanesAvx512(__m512 q) {
  const __m512 t = _mm512_maskz_roundscale_ps(static_cast<__mmask16>(0xFFFF), q,
                                              _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  return _mm512_cmp_ps_mask(t, q, _CMP_EQ_OQ);
}

__attribute__((target("avx512f,avx2"))) std::int32_t quietDivisorCountAvx512(float x, float d) {
  constexpr int kWidth = 64;  // four vectors of sixteen divisors
  const std::int64_t blocks = blocksBelow(x, d, kWidth);
  const __m512 vx = _mm512_set1_ps(x);
  const __m512 step = _mm512_set1_ps(static_cast<float>(kWidth));
  const __m512 sixteen = _mm512_set1_ps(16.0f);
  __m512 d0 = _mm512_add_ps(
      _mm512_set1_ps(d), _mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f,
                                        10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f));
  __m512 d1 = _mm512_add_ps(d0, sixteen);
  __m512 d2 = _mm512_add_ps(d1, sixteen);
  __m512 d3 = _mm512_add_ps(d2, sixteen);
  for (std::int64_t b = 0; b < blocks; ++b) {
    const __mmask16 w0 = wholeLanesAvx512(_mm512_div_ps(vx, d0));
    const __mmask16 w1 = wholeLanesAvx512(_mm512_div_ps(vx, d1));
    const __mmask16 w2 = wholeLanesAvx512(_mm512_div_ps(vx, d2));
    const __mmask16 w3 = wholeLanesAvx512(_mm512_div_ps(vx, d3));
    if ((w0 | w1 | w2 | w3) != 0) {
      const std::uint64_t lanes = std::uint64_t{w0} | std::uint64_t{w1} << 16 |
                                  std::uint64_t{w2} << 32 | std::uint64_t{w3} << 48;
      return static_cast<std::int32_t>(b * kWidth + std::countr_zero(lanes));
    }
    d0 = _mm512_add_ps(d0, step);
    d1 = _mm512_add_ps(d1, step);
    d2 = _mm512_add_ps(d2, step);
    d3 = _mm512_add_ps(d3, step);
  }
  // The last divisors below x: the AVX2 blocks, the SSE2 ones, one at a time.
  const auto passed = static_cast<std::int32_t>(blocks * kWidth);
  return passed + quietDivisorCountAvx2(x, d + static_cast<float>(passed));
}

// Which of the vector paths this processor runs, asked once: the processor's
// feature bits, and for AVX and AVX-512 whether the system saves their
// registers (the compiler's run-time check tests both).
struct X86Features {
  bool avx2;
  bool avx512;
};

const X86Features& x86Features() {
  static const X86Features features = [] {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2");
    return X86Features{.avx2 = avx2, .avx512 = avx2 && __builtin_cpu_supports("avx512f")};
  }();
  return features;
}

#elif defined(__aarch64__) && defined(__ARM_NEON)

// All-ones in each lane whose quotient has no fraction (1 <= q < 2^23); the
// conversion truncates toward zero.
uint32x4_t wholeLanesNeon(float32x4_t q) {
  return vceqq_f32(vcvtq_f32_s32(vcvtq_s32_f32(q)), q);
}

std::int32_t quietDivisorCountNeon(float x, float d) {
  constexpr int kWidth = 16;  // four vectors of four divisors
  const std::int64_t blocks = blocksBelow(x, d, kWidth);
  const float32x4_t vx = vdupq_n_f32(x);
  const float32x4_t step = vdupq_n_f32(static_cast<float>(kWidth));
  const float32x4_t four = vdupq_n_f32(4.0f);
  constexpr float kLanes[4] = {0.0f, 1.0f, 2.0f, 3.0f};
  float32x4_t d0 = vaddq_f32(vdupq_n_f32(d), vld1q_f32(kLanes));
  float32x4_t d1 = vaddq_f32(d0, four);
  float32x4_t d2 = vaddq_f32(d1, four);
  float32x4_t d3 = vaddq_f32(d2, four);
  for (std::int64_t b = 0; b < blocks; ++b) {
    const uint32x4_t w0 = wholeLanesNeon(vdivq_f32(vx, d0));
    const uint32x4_t w1 = wholeLanesNeon(vdivq_f32(vx, d1));
    const uint32x4_t w2 = wholeLanesNeon(vdivq_f32(vx, d2));
    const uint32x4_t w3 = wholeLanesNeon(vdivq_f32(vx, d3));
    if (vmaxvq_u32(vorrq_u32(vorrq_u32(w0, w1), vorrq_u32(w2, w3))) != 0) {
      // The block's first divisor that is not quiet, found by the scalar
      // steps: the same quotients, so the same one.
      const auto passed = static_cast<std::int32_t>(b * kWidth);
      return passed + quietDivisorCountScalar(x, d + static_cast<float>(passed));
    }
    d0 = vaddq_f32(d0, step);
    d1 = vaddq_f32(d1, step);
    d2 = vaddq_f32(d2, step);
    d3 = vaddq_f32(d3, step);
  }
  // The last divisors below x, fewer than a block, one at a time.
  const auto passed = static_cast<std::int32_t>(blocks * kWidth);
  return passed + quietDivisorCountScalar(x, d + static_cast<float>(passed));
}

#endif

}  // namespace

bool hasFillPath(FillPath path) {
  switch (path) {
    case FillPath::Scalar:
      return true;
#if defined(__x86_64__)
    case FillPath::Sse2:
      return true;
    case FillPath::Avx2:
      return x86Features().avx2;
    case FillPath::Avx512:
      return x86Features().avx512;
#elif defined(__aarch64__) && defined(__ARM_NEON)
    case FillPath::Neon:
      return true;
#endif
    default:
      return false;
  }
}

FillPath fastestFillPath() {
  for (const FillPath path : {FillPath::Avx512, FillPath::Avx2, FillPath::Sse2, FillPath::Neon}) {
    if (hasFillPath(path)) {
      return path;
    }
  }
  return FillPath::Scalar;
}

std::int32_t quietDivisorCount(float x, float d, FillPath path) {
  switch (hasFillPath(path) ? path : fastestFillPath()) {
#if defined(__x86_64__)
    case FillPath::Avx512:
      return quietDivisorCountAvx512(x, d);
    case FillPath::Avx2:
      return quietDivisorCountAvx2(x, d);
    case FillPath::Sse2:
      return quietDivisorCountSse2(x, d);
#elif defined(__aarch64__) && defined(__ARM_NEON)
    case FillPath::Neon:
      return quietDivisorCountNeon(x, d);
#endif
    default:
      return quietDivisorCountScalar(x, d);
  }
}

}  // namespace core
