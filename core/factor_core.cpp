// The out-of-line parts of the factorisation core: the range-checked
// conversions and the bound rules built on them, and the search for quiet
// divisors that lets the fill pass a run of them in one go: one at a time on
// the scalar path, many at once with SSE2 on every x86-64 machine and with
// AVX2 where the processor has it (chosen at run time).
#include "core/factor_core.hpp"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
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
// division, rounded to nearest under the same MXCSR rounding (no reciprocal,
// no fused or reassociated step), and d + k is a whole number below 2^24, so
// exact. The first divisor not passed is taken by the fill's ordinary steps.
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

#endif

}  // namespace

FillPath fastestFillPath() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? FillPath::Avx2 : FillPath::Sse2;
#else
  return FillPath::Scalar;
#endif
}

std::int32_t quietDivisorCount(float x, float d, FillPath path) {
  switch (std::min(path, fastestFillPath())) {
#if defined(__x86_64__)
    case FillPath::Avx2:
      return quietDivisorCountAvx2(x, d);
    case FillPath::Sse2:
      return quietDivisorCountSse2(x, d);
#endif
    default:
      return quietDivisorCountScalar(x, d);
  }
}

}  // namespace core
