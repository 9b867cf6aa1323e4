// The x86-64 vector paths' searches, each in the file compiled for its
// instruction set, for the tails they hand on and for the list of paths.
#pragma once

#include <cstdint>

namespace core::fill {

// The quiet divisors from d on for the co-factor x with SSE2 (fill_path_x86.cpp).
std::int32_t quietDivisorsSse2(float x, float d);

// The same with AVX2 (fill_path_x86_avx2.cpp); only where the processor has it.
std::int32_t quietDivisorsAvx2(float x, float d);

// The same with AVX-512 (fill_path_x86_avx512.cpp); only where the processor
// has AVX512F and AVX2.
std::int32_t quietDivisorsAvx512(float x, float d);

}  // namespace core::fill
