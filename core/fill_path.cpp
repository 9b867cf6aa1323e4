// The choice of the fill's path and the scalar path itself.
//
// How the paths are organised. The fill asks quietDivisorCount how many
// divisors from d on it can pass at once; a path answers. The scalar path
// (quietDivisorsOneByOne, here) divides one divisor at a time; every build has
// it, every other path hands its last divisors on to it, and every path must
// give its counts bit for bit (the tests hold each against the fill's steps
// taken literally). A vector path is the one loop of fill_loop.hpp,
// quietDivisorsByVectors, over an instruction set's lane traits: it divides x
// by a block of four vectors of consecutive divisors at once, stops at the
// first lane whose quotient is whole, and hands the divisors below x that are
// fewer than a block on to the next narrower path, its traits' `tail`:
// AVX-512 to AVX2, AVX2 to SSE2, SSE2 and AdvSIMD to the scalar path. Each
// instruction set has a file of its own, built only for its processor, with
// its traits, its instantiation of the loop and (for baseline sets) the list
// of the build's paths, fastest first (fill_path_x86*.cpp on x86-64,
// fill_path_arm64.cpp on arm64, fill_path_generic.cpp, with no vector path,
// elsewhere). Here the fill's request is served by the path asked for when
// this processor runs it, else by the fastest one it runs.
//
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
#include "core/fill_path.hpp"

#include <cmath>

#include "core/binary32.hpp"
#include "core/fill_loop.hpp"
#include "core/vector_paths.hpp"

namespace core {

namespace fill {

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

std::int32_t quietDivisorsOneByOne(float x, float d) {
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

}  // namespace fill

namespace {

// The build's vector path `path` when this processor runs it, else nullptr.
const fill::VectorPath* runnableVectorPath(FillPath path) {
  for (const fill::VectorPath& p : fill::vectorPaths()) {
    if (p.path == path) {
      return p.runsHere() ? &p : nullptr;
    }
  }
  return nullptr;
}

// The fastest vector path this processor runs, else nullptr.
const fill::VectorPath* fastestVectorPath() {
  for (const fill::VectorPath& p : fill::vectorPaths()) {
    if (p.runsHere()) {
      return &p;
    }
  }
  return nullptr;
}

}  // namespace

bool hasFillPath(FillPath path) {
  return path == FillPath::Scalar || runnableVectorPath(path) != nullptr;
}

FillPath fastestFillPath() {
  const fill::VectorPath* fastest = fastestVectorPath();
  return fastest != nullptr ? fastest->path : FillPath::Scalar;
}

std::int32_t quietDivisorCount(float x, float d, FillPath path) {
  if (path != FillPath::Scalar) {
    const fill::VectorPath* vector = runnableVectorPath(path);
    if (vector == nullptr) {
      vector = fastestVectorPath();
    }
    if (vector != nullptr) {
      return vector->quietDivisors(x, d);
    }
  }
  return fill::quietDivisorsOneByOne(x, d);
}

}  // namespace core
