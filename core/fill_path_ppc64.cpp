// The VSX path of the fill, which every ppc64el processor runs (POWER8 is its
// baseline), and the list of the ppc64el paths.
#include <altivec.h>

#include <cstdint>

// The header's short names for its types would take `vector`, `bool` and
// `pixel` from C++; the code here spells them __vector and __bool.
#undef vector
#undef bool
#undef pixel

#include "core/fill_loop.hpp"
#include "core/vector_paths.hpp"

namespace core::fill {
namespace {

// Four binary32 lanes of a VSX register.
struct VsxLanes {
  using Vector = __vector float;
  static constexpr int kWidth = 4;
  static Vector splat(float v) { return vec_splats(v); }
  static Vector laneNumbers() { return Vector{0.0f, 1.0f, 2.0f, 3.0f}; }
  static Vector add(Vector a, Vector b) { return vec_add(a, b); }
  static Vector divide(Vector a, Vector b) { return vec_div(a, b); }
  // The truncation toward zero to a whole binary32 value (XVRSPIZ) is exact.
  // One compare says whether any lane is whole; only then are the lanes
  // read one by one, in their element order, lane 0 first.
  static std::uint64_t wholeLanes(Vector q) {
    const Vector truncated = vec_trunc(q);
    if (vec_all_ne(truncated, q)) {
      return 0;
    }
    std::uint64_t mask = 0;
    for (int k = 0; k < kWidth; ++k) {
      if (truncated[k] == q[k]) {
        mask |= std::uint64_t{1} << k;
      }
    }
    return mask;
  }
  static std::int32_t tail(float x, float d) { return quietDivisorsScalar(x, d); }
};

}  // namespace

std::span<const VectorPath> vectorPaths() {
  return theOnePathOfEveryProcessor<FillPath::Vsx, &quietDivisorsByVectors<VsxLanes>>();
}

}  // namespace core::fill
