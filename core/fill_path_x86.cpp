// The SSE2 path of the fill, which every x86-64 processor runs, and the list
// of the x86-64 paths with the processor's answer to which of them it runs.
#include "core/fill_path_x86.hpp"

#include <immintrin.h>

#include "core/fill_loop.hpp"
#include "core/vector_paths.hpp"

namespace core::fill {
namespace {

// Four binary32 lanes of an XMM register.
struct Sse2Lanes {
  using Vector = __m128;
  static constexpr int kWidth = 4;
  static Vector splat(float v) { return _mm_set1_ps(v); }
  static Vector laneNumbers() { return _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f); }
  static Vector add(Vector a, Vector b) { return _mm_add_ps(a, b); }
  static Vector divide(Vector a, Vector b) { return _mm_div_ps(a, b); }
  // 1 <= q < 2^23 in every lane: the truncation to a 32-bit integer fits.
  static std::uint64_t wholeLanes(Vector q) {
    const Vector truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(q));
    return static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmpeq_ps(truncated, q)));
  }
  static std::int32_t tail(float x, float d) { return quietDivisorsScalar(x, d); }
};

// Which of the wider paths this processor runs, asked once: the processor's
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

bool runsSse2() {
  return true;
}
bool runsAvx2() {
  return x86Features().avx2;
}
// The AVX-512 path hands its tail on to the AVX2 one, so it needs both.
bool runsAvx512() {
  return x86Features().avx512;
}

}  // namespace

std::int32_t quietDivisorsSse2(float x, float d) {
  return quietDivisorsByVectors<Sse2Lanes>(x, d);
}

std::span<const VectorPath> vectorPaths() {
  static constexpr VectorPath kPaths[] = {
      {FillPath::Avx512, &runsAvx512, &quietDivisorsAvx512},
      {FillPath::Avx2, &runsAvx2, &quietDivisorsAvx2},
      {FillPath::Sse2, &runsSse2, &quietDivisorsSse2},
  };
  return kPaths;
}

}  // namespace core::fill
