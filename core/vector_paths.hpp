// The vector paths a build of the fill has, as its architecture's file
// (fill_path_*.cpp) lists them for the choice in fill_path.cpp.
#pragma once

#include <cstdint>
#include <span>

#include "core/fill_path.hpp"

namespace core::fill {

// One vector path: which it is, whether this processor runs it, and its
// search for the quiet divisors from d on for the co-factor x.
struct VectorPath {
  FillPath path;
  bool (*runsHere)();
  std::int32_t (*quietDivisors)(float x, float d);
};

// This build's vector paths, fastest first; none where the architecture has
// no vector division the fill uses.
std::span<const VectorPath> vectorPaths();

// The list of a build with one vector path, `kPath` searching with `search`,
// which every processor of its architecture runs.
template <FillPath kPath, std::int32_t (*search)(float, float)>
std::span<const VectorPath> theOnePathOfEveryProcessor() {
  static constexpr VectorPath kPaths[] = {{kPath, [] { return true; }, search}};
  return kPaths;
}

}  // namespace core::fill
