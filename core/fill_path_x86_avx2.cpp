// The AVX2 path of the fill, for the x86-64 processors that have it. Every
// function defined below the target pragma, the loop of fill_loop.hpp
// included, is compiled for AVX2; the headers before it are compiled as for
// every processor, so that nothing shared with the rest of the build needs AVX2.
#include <immintrin.h>

#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

#include "core/fill_loop.hpp"
#include "core/fill_path_x86.hpp"

namespace core::fill {
namespace {

// Eight binary32 lanes of a YMM register.
struct Avx2Lanes {
  using Vector = __m256;
  static constexpr int kWidth = 8;
  static Vector splat(float v) { return _mm256_set1_ps(v); }
  static Vector laneNumbers() {
    return _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
  }
  static Vector add(Vector a, Vector b) { return _mm256_add_ps(a, b); }
  static Vector divide(Vector a, Vector b) { return _mm256_div_ps(a, b); }
  // 1 <= q < 2^23 in every lane: the truncation to a 32-bit integer fits.
  static std::uint64_t wholeLanes(Vector q) {
    const Vector truncated = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(q));
    return static_cast<std::uint64_t>(_mm256_movemask_ps(_mm256_cmp_ps(truncated, q, _CMP_EQ_OQ)));
  }
  static std::int32_t tail(float x, float d) { return quietDivisorsSse2(x, d); }
};

}  // namespace

std::int32_t quietDivisorsAvx2(float x, float d) {
  return quietDivisorsByVectors<Avx2Lanes>(x, d);
}

}  // namespace core::fill

#if defined(__clang__)
#pragma clang attribute pop
#endif
