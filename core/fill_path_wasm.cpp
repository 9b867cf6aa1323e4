// The WebAssembly SIMD128 path of the fill and the list of the paths of a
// WebAssembly build made with SIMD128 (the pages' SIMD module; the other
// module, for browsers without SIMD128, has fill_path_generic.cpp and no
// vector path, since one SIMD instruction makes a whole module invalid there).
// f32x4.div is the IEEE binary32 division of each lane, rounded to nearest as
// WebAssembly's scalar f32.div always is: the same quotients as the scalar path.
#include <wasm_simd128.h>

#include "core/fill_loop.hpp"
#include "core/vector_paths.hpp"

namespace core::fill {
namespace {

// Four binary32 lanes of a v128.
struct Simd128Lanes {
  using Vector = v128_t;
  static constexpr int kWidth = 4;
  static Vector splat(float v) { return wasm_f32x4_splat(v); }
  static Vector laneNumbers() { return wasm_f32x4_make(0.0f, 1.0f, 2.0f, 3.0f); }
  static Vector add(Vector a, Vector b) { return wasm_f32x4_add(a, b); }
  static Vector divide(Vector a, Vector b) { return wasm_f32x4_div(a, b); }
  // 1 <= q < 2^23 in every lane: the truncation toward zero to a 32-bit
  // integer fits, and converts back exactly. The lanes' sign bits are the mask.
  static std::uint64_t wholeLanes(Vector q) {
    const v128_t whole = wasm_f32x4_eq(wasm_f32x4_convert_i32x4(wasm_i32x4_trunc_sat_f32x4(q)), q);
    return wasm_i32x4_bitmask(whole);
  }
  static std::int32_t tail(float x, float d) { return quietDivisorsScalar(x, d); }
};

// A module with SIMD128 instructions runs only where the engine validated
// it, so the path runs wherever this code runs at all.
bool runsSimd128() {
  return true;
}

}  // namespace

std::span<const VectorPath> vectorPaths() {
  static constexpr VectorPath kPaths[] = {
      {FillPath::Simd128, &runsSimd128, &quietDivisorsByVectors<Simd128Lanes>},
  };
  return kPaths;
}

}  // namespace core::fill
