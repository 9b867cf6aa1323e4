// The choice of the fill's path and the scalar path itself.
//
// How the paths are organised. The fill asks quietDivisorCount how many
// divisors from d on it can pass at once; a path answers. Every path is the
// one loop of fill_loop.hpp, quietDivisorsByVectors, over an instruction
// set's lane traits: it divides x by a block of four vectors of consecutive
// divisors at once, stops at the first lane whose quotient is whole, and
// hands the divisors below x that are fewer than a block on to the next
// narrower path, its traits' `tail`: AVX-512 to AVX2, AVX2 to SSE2, and SSE2,
// AdvSIMD, VSX and SIMD128 to the scalar path. The scalar path (quietDivisorsScalar,
// here) has single binary32 values for lanes and divides its own tail one
// divisor at a time; every build has it. Every path must give the counts
// bit for bit (the tests hold each against the fill's steps taken
// literally). Each instruction set has a file of its own, built only for its
// processor, with its traits, its instantiation of the loop and, for the
// architecture's baseline set, the list of the build's paths, fastest first:
// fill_path_x86*.cpp on x86-64, fill_path_arm64.cpp on arm64,
// fill_path_ppc64.cpp on ppc64el, fill_path_wasm.cpp in a WebAssembly build
// with SIMD128, and fill_path_generic.cpp, with no vector path, elsewhere. Here the fill's request
// is served by the path asked for when this processor runs it, else by the fastest one it runs.
//
// Why no path can change a result. The search passes a divisor only when it
// is a whole number below x whose quotient has a fraction. Below x the exact
// quotient exceeds 1, so the rounded one is at least 1, and 1 itself is whole:
// a passed quotient lies between 1 and 2^23 (x is below 2^24, the divisor at
// least 2) and has a fraction, so every profile's whole test says "not whole"
// and every stop test says "go on"; while the current slot is empty such a
// divisor changes nothing in the fill but d. The quotients are those of the
// fill's own step: each lane divides x by d + k with the same IEEE binary32
// division (DIVPS on x86-64, under the same MXCSR rounding as the scalar
// DIVSS, with no rounding override on the AVX-512 one; FDIV on arm64, under
// the same FPCR rounding as the scalar one; XVDIVSP on ppc64el, under the same
// FPSCR rounding as the scalar FDIVS; f32x4.div in WebAssembly, rounded as its
// f32.div; on the x87 the scalar FDIV at 24 bits),
// rounded to nearest, with no reciprocal and no fused or reassociated step;
// d + k is a whole number below 2^24, so exact. A lane's quotient, between 1
// and 2^23, is whole when its truncation equals it: the truncation to a
// 32-bit integer fits, and the AVX-512 and VSX paths' truncation to a whole
// binary32 value is exact; the scalar path rounds it to a whole number
// instead (see isWholeQuotient). The first divisor not passed is taken by the
// fill's ordinary steps.
#include "core/fill_path.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>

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
  // Exact even with a 24-bit significand where d <= x: every step is then a
  // multiple of x's last place below 2^24 (d is whole, so such a multiple);
  // where d > x, room is negative at any precision.
  const double room = (static_cast<double>(x) - static_cast<double>(d) + 1.0 - width) / width;
  if (!(room > 0.0)) {
    return 0;
  }
  return static_cast<std::int64_t>(std::ceil(room));  // below 2^24: fits
}

namespace {

// Whether a quotient q from 1 to 2^23 is whole: rounding it to a whole number
// gives it back. q + 2^23 lies where the binary32 values are the whole
// numbers, so the sum rounds q to the nearest one, and subtracting 2^23 again
// is exact. That needs both operations rounded to binary32; on the x87 the
// scalar path sets its precision so. Rounded wider, the sum keeps q's
// fraction and every quotient counts as whole: the search then ends at once,
// which is slower but never wrong.
bool isWholeQuotient(float q) {
  constexpr float kTwoTo23 = 8388608.0f;
  return (q + kTwoTo23) - kTwoTo23 == q;
}

// The quiet divisors from d on, one at a time.
std::int32_t quietDivisorsOneByOne(float x, float d) {
  const std::int64_t count = blocksBelow(x, d, 1);
  float e = d;
  for (std::int64_t k = 0; k < count; ++k) {
    if (isWholeQuotient(x / e)) {
      return static_cast<std::int32_t>(k);
    }
    e = e + 1.0f;
  }
  return static_cast<std::int32_t>(count);
}

// One binary32 value as a lane: the scalar path's blocks are four divisors
// divided side by side, its tail the divisors one at a time.
struct ScalarLanes {
  using Vector = float;
  static constexpr int kWidth = 1;
  static float splat(float v) { return v; }
  static float laneNumbers() { return 0.0f; }
  static float add(float a, float b) { return a + b; }
  static float divide(float a, float b) { return a / b; }
  static std::uint64_t wholeLanes(float q) { return isWholeQuotient(q) ? 1 : 0; }
  static std::int32_t tail(float x, float d) { return quietDivisorsOneByOne(x, d); }
};

// The scalar search apart, so that none of its arithmetic mixes with its
// caller's around the stretch in which the x87's precision is set.
[[gnu::noinline]] std::int32_t quietDivisorsByBlocks(float x, float d) {
  return quietDivisorsByVectors<ScalarLanes>(x, d);
}

#if (defined(__i386__) || defined(__x86_64__)) && FLT_EVAL_METHOD == 2

// Float arithmetic runs on the x87 here, which rounds every result to the
// significand its control word's precision gives (64 bits as the system
// starts a program): for the search it is set to 24 bits, so that each
// division is binary32's (every value of the search is a normal binary32
// number) at the speed of the x87's shortest division, and the whole test
// holds. The search's other arithmetic (blocksBelow) is exact at 24 bits.

// The x87 control word's precision control: bits 8 and 9, 00 for 24 bits.
constexpr std::uint16_t kPrecisionControl = 0x0300;

// The x87's control word as it stands.
std::uint16_t x87ControlWord() {
  std::uint16_t word = 0;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

// Sets the control word to `word` before x and d are read again: the
// search's inputs pass through the instruction, so no arithmetic on them can
// come before it.
void setX87ControlWordBefore(std::uint16_t word, float& x, float& d) {
  asm volatile("fldcw %2" : "+m"(x), "+m"(d) : "m"(word) : "memory");
}

// Sets the control word to `word` once `result` is known: it passes through
// the instruction, so all that computes it comes first.
void setX87ControlWordAfter(std::uint16_t word, std::int32_t& result) {
  asm volatile("fldcw %1" : "+r"(result) : "m"(word) : "memory");
}

#endif

}  // namespace

std::int32_t quietDivisorsScalar(float x, float d) {
#if (defined(__i386__) || defined(__x86_64__)) && FLT_EVAL_METHOD == 2
  // The control word is given back before anything else computes.
  const std::uint16_t saved = x87ControlWord();
  setX87ControlWordBefore(static_cast<std::uint16_t>(saved & ~kPrecisionControl), x, d);
  std::int32_t quiet = quietDivisorsByBlocks(x, d);
  setX87ControlWordAfter(saved, quiet);
  return quiet;
#else
  return quietDivisorsByBlocks(x, d);
#endif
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
  return fill::quietDivisorsScalar(x, d);
}

}  // namespace core
