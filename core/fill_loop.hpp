// The vector search for quiet divisors, written once over an instruction
// set's lane traits and compiled in that instruction set's own file
// (fill_path_*.cpp); fill_path.cpp says how the paths fit together.
//
// Only those files include this header, each after the target pragma that
// gives what follows its instruction set. The template stands in an unnamed
// namespace, so each file compiles a copy of its own for its own
// instructions, and nothing else here is defined: no function compiled for a
// wider instruction set can be shared with, and picked by the linker for, the
// code that runs on every processor.
#pragma once

#include <cstdint>

namespace core::fill {

// The number of blocks of `width` consecutive divisors from d on that lie
// wholly below x; 0 unless x is below 2^24 and d is a whole number >= 2.
std::int64_t blocksBelow(float x, float d, int width);

// The quiet divisors from d on with single binary32 lanes: the scalar path.
std::int32_t quietDivisorsScalar(float x, float d);

namespace {

// The quiet divisors from d on for the co-factor x, a block of four vectors
// of consecutive divisors at a time, the last ones (fewer than a block) handed
// on to the narrower path `Lanes::tail`. The traits give the vector type and
// its number of lanes (kWidth), a value in every lane (splat), the lane
// numbers 0, 1, ... as values (laneNumbers), lane-wise addition and IEEE
// binary32 division, and the lanes whose quotient has no fraction as the low
// bits of an integer (wholeLanes, lane 0 in bit 0).
template <class Lanes>
std::int32_t quietDivisorsByVectors(float x, float d) {
  using Vector = typename Lanes::Vector;
  constexpr int kWidth = Lanes::kWidth;
  constexpr int kBlock = 4 * kWidth;
  static_assert(kBlock <= 64, "the whole lanes of a block fit one 64-bit integer");
  const std::int64_t blocks = blocksBelow(x, d, kBlock);
  const Vector vx = Lanes::splat(x);
  const Vector width = Lanes::splat(static_cast<float>(kWidth));
  const Vector step = Lanes::splat(static_cast<float>(kBlock));
  Vector d0 = Lanes::add(Lanes::splat(d), Lanes::laneNumbers());
  Vector d1 = Lanes::add(d0, width);
  Vector d2 = Lanes::add(d1, width);
  Vector d3 = Lanes::add(d2, width);
  for (std::int64_t b = 0; b < blocks; ++b) {
    const std::uint64_t whole = Lanes::wholeLanes(Lanes::divide(vx, d0)) |
                                Lanes::wholeLanes(Lanes::divide(vx, d1)) << kWidth |
                                Lanes::wholeLanes(Lanes::divide(vx, d2)) << 2 * kWidth |
                                Lanes::wholeLanes(Lanes::divide(vx, d3)) << 3 * kWidth;
    if (whole != 0) {
      // The builtin, not std::countr_zero: no library function is compiled here.
      return static_cast<std::int32_t>(b * kBlock + __builtin_ctzll(whole));
    }
    d0 = Lanes::add(d0, step);
    d1 = Lanes::add(d1, step);
    d2 = Lanes::add(d2, step);
    d3 = Lanes::add(d3, step);
  }
  const auto passed = static_cast<std::int32_t>(blocks * kBlock);
  return passed + Lanes::tail(x, d + static_cast<float>(passed));
}

}  // namespace
}  // namespace core::fill
