// The AdvSIMD path of the fill, which every arm64 processor runs, and the
// list of the arm64 paths.
#include <arm_neon.h>

#include "core/fill_loop.hpp"
#include "core/vector_paths.hpp"

namespace core::fill {
namespace {

// Four binary32 lanes of a Q register.
struct NeonLanes {
  using Vector = float32x4_t;
  static constexpr int kWidth = 4;
  static Vector splat(float v) { return vdupq_n_f32(v); }
  static Vector laneNumbers() {
    constexpr float kNumbers[kWidth] = {0.0f, 1.0f, 2.0f, 3.0f};
    return vld1q_f32(kNumbers);
  }
  static Vector add(Vector a, Vector b) { return vaddq_f32(a, b); }
  static Vector divide(Vector a, Vector b) { return vdivq_f32(a, b); }
  // 1 <= q < 2^23 in every lane: the truncation toward zero to a 32-bit
  // integer fits. Each whole lane keeps its own bit, and the sum of the bits
  // is the mask.
  static std::uint64_t wholeLanes(Vector q) {
    const uint32x4_t whole = vceqq_f32(vcvtq_f32_s32(vcvtq_s32_f32(q)), q);
    constexpr std::uint32_t kBits[kWidth] = {1, 2, 4, 8};
    return vaddvq_u32(vandq_u32(whole, vld1q_u32(kBits)));
  }
  static std::int32_t tail(float x, float d) { return quietDivisorsScalar(x, d); }
};

}  // namespace

std::span<const VectorPath> vectorPaths() {
  return theOnePathOfEveryProcessor<FillPath::Neon, &quietDivisorsByVectors<NeonLanes>>();
}

}  // namespace core::fill
