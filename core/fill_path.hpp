// The fill's paths past the divisors in which nothing happens: which ones
// there are, which this machine runs, and the search for such divisors on
// one of them (see fill_path.cpp for how the paths are organised).
#pragma once

#include <cstdint>

namespace core {

// How the fill gets past the divisors in which nothing happens: one at a time,
// or many at once with a vector division: SSE2 (every x86-64 machine), AVX2
// and AVX-512 (x86-64 processors that have them), AdvSIMD (every arm64
// machine), VSX (every ppc64el machine), SIMD128 (a WebAssembly build made
// with it). Every path gives the same quotients, so the same results.
enum class FillPath { Scalar, Sse2, Avx2, Avx512, Neon, Vsx, Simd128 };

// Whether this machine runs `path`: the build has it, the processor has its
// instructions and the system keeps their registers (Scalar runs everywhere).
bool hasFillPath(FillPath path);

// The fastest path this machine runs: AVX-512 (AVX512F), else AVX2, else SSE2
// on x86-64; AdvSIMD on arm64; VSX on ppc64el; SIMD128 in a WebAssembly build
// with it; Scalar elsewhere.
FillPath fastestFillPath();

// The number of quiet divisors from d on for the co-factor x, found on `path`:
// each is a whole number below x whose quotient x / divisor has a fraction.
// It stops at the first divisor that is not quiet or not below x; 0 unless x
// is below 2^24 and d is a whole number of at least 2. A path the machine
// lacks gives way to the fastest one it has.
std::int32_t quietDivisorCount(float x, float d, FillPath path);

}  // namespace core
