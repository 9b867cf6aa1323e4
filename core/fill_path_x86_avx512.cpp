// The AVX-512 path of the fill, for the x86-64 processors with AVX512F (and
// AVX2, which takes its tail). Every function defined below the target
// pragma, the loop of fill_loop.hpp included, is compiled for AVX512F; the
// headers before it as for every processor.
#include <immintrin.h>

#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC target("avx512f")
#endif

#include "core/fill_loop.hpp"
#include "core/fill_path_x86.hpp"

namespace core::fill {
namespace {

// Sixteen binary32 lanes of a ZMM register.
struct Avx512Lanes {
  using Vector = __m512;
  static constexpr int kWidth = 16;
  static Vector splat(float v) { return _mm512_set1_ps(v); }
  static Vector laneNumbers() {
    return _mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f,
                          12.0f, 13.0f, 14.0f, 15.0f);
  }
  static Vector add(Vector a, Vector b) { return _mm512_add_ps(a, b); }
  static Vector divide(Vector a, Vector b) { return _mm512_div_ps(a, b); }
  // The truncation is one rounding to a whole value toward zero (VRNDSCALEPS,
  // exact, no exception), one instruction fewer than a conversion there and
  // back and the same verdict: the zero-masked form with every lane selected
  // is the plain instruction, whose header g++ 12 warns about.
  static std::uint64_t wholeLanes(Vector q) {
    const Vector truncated = _mm512_maskz_roundscale_ps(static_cast<__mmask16>(0xFFFF), q,
                                                        _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return _mm512_cmp_ps_mask(truncated, q, _CMP_EQ_OQ);
  }
  static std::int32_t tail(float x, float d) { return quietDivisorsAvx2(x, d); }
};

}  // namespace

std::int32_t quietDivisorsAvx512(float x, float d) {
  return quietDivisorsByVectors<Avx512Lanes>(x, d);
}

}  // namespace core::fill

#if defined(__clang__)
#pragma clang attribute pop
#endif
