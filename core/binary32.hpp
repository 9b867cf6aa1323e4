// The core's number formats and the conversions between them: binary32 as
// `float` and binary64 as `double`, truncations to integers that never
// overflow, the whole-number test, rounding to a 32-bit integer, and the
// square root of the bounds taken with a 64-bit significand.
#pragma once

#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

namespace core {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "workReal is IEEE 754 binary32");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "the bounds take the square root of N in IEEE 754 binary64");

// Why most expressions are computed directly in float: the programs evaluate
// with a 64-bit significand and round to binary32 when storing. For a single
// division, addition, subtraction or square root of binary32 operands, the
// exact result rounded to 64 bits and then to 24 bits equals the exact result
// rounded to 24 bits once (64 >= 2 * 24 + 2), so `float` arithmetic gives the
// same stored value. The one other place a 64-bit significand enters, the
// square root of factor3's and factor4's bound, is shown below to give the same
// S from binary64 (see extendedSquareRoot); nothing rests on what the
// machine's `long double` is.
//
// Where float expressions are evaluated wider (FLT_EVAL_METHOD 2: the x87 of a
// 32-bit PC), the compiler may keep a value in an 80-bit register past the
// point where it is stored as binary32, and nothing in C++ as the compilers
// build it here makes it round there. The core's values are then whole
// numbers, or quotients whose whole-number and stop tests give the same
// verdict at either width, but for factor1's bound, whose root must be rounded
// to binary32 before it is truncated: roundToBinary32 does that wherever it is
// needed.

// v rounded to binary32, as the value a float variable holds: a store through
// a volatile object where the machine would keep more bits, v itself where
// float arithmetic is binary32 already.
inline float roundToBinary32(float v) {
  if constexpr (FLT_EVAL_METHOD == 0) {
    return v;
  } else {
    const volatile float stored = v;
    return stored;
  }
}

// binary32 or binary64, the formats the core converts to integers.
template <class T>
concept SingleOrDouble = std::same_as<T, float> || std::same_as<T, double>;

// The truncation of v toward zero as a 64-bit integer, or the "integer
// indefinite" -2^63 when v is not a number or its truncation does not fit (as
// the x87 and SSE conversions give; -2^63 itself also converts to it).
template <SingleOrDouble Real>
std::int64_t truncateToInt64OrIndefinite(Real v) {
  // Both bounds are exact in either format; the range test comes first, so no
  // conversion is ever asked for a value it cannot hold.
  constexpr Real kTwoTo63 = 9223372036854775808.0;
  if (!(v >= -kTwoTo63 && v < kTwoTo63)) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(v);
}

// Truncates toward zero to a signed 32-bit integer through a 64-bit integer,
// keeping the low 32 bits, as the x87 conversion does; a value outside the
// 64-bit range gives the indefinite 2^63, whose low half is 0.
template <SingleOrDouble Real>
std::int32_t truncateToInt32ThroughInt64(Real v) {
  // The low 32 bits, read as a signed value (two's complement, defined in C++20).
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncateToInt64OrIndefinite(v))));
}

// Whether q has no fractional part, that is trunc(q) == q, which is also
// floor(q) == q: both hold exactly for the whole numbers and the infinities.
// One conversion decides it: a truncation that fits 64 bits converts back to
// binary32 exactly (from 2^23 up every value is whole and is its own
// truncation). On the x87 a conversion sets the control word's rounding and
// sets it back, which stalls the processor for many cycles each time, so
// there the truncation itself is compared.
inline bool hasNoFraction(float q) {
  if constexpr (FLT_EVAL_METHOD == 2) {
    return std::trunc(q) == q;
  } else {
    const std::int64_t t = truncateToInt64OrIndefinite(q);
    if (t == std::numeric_limits<std::int64_t>::min()) {
      return !std::isnan(q);  // -2^63, beyond 64 bits or infinite: whole
    }
    return static_cast<float>(t) == q;
  }
}

// Rounds to the nearest signed 32-bit integer, ties to even; nullopt when the
// result does not fit (or v is not a number).
std::optional<std::int32_t> roundToInt32(double v);

// The square root of N for a bound taken with a 64-bit significand (factor3
// floors it, factor4 rounds it to nearest), computed in binary64: for every
// binary32 N from 1 to 9999999 it floors and rounds to the same whole numbers.
//
// Why. Let r be the exact root and t an integer or a half-integer (the points
// where the floor or the nearest whole number changes) with |r - t| < 1. A
// binary32 N >= 1 is a multiple of 2^-23 and t * t one of 2^-2, so N != t * t
// means |N - t * t| >= 2^-23, and |r - t| = |N - t * t| / (r + t) > 2^-23 / 2^13
// = 2^-36 (r < 3162.3, t < 3163.3, so r + t < 6326 < 2^13); with r < 2^12 that
// is more than 2^-48 * r. A correctly rounded root with a p-bit significand is
// within 2^-p * r of r, so for p = 53 as for p = 64 (any p >= 49) it lies on
// the same side of t as r and never on t: both roots floor and round like r
// itself. Where N = t * t the root t (at most 13 bits) is exact in both, and a
// half-integer tie is then the same tie, broken to even alike.
inline double extendedSquareRoot(float N) {
  return std::sqrt(static_cast<double>(N));
}

}  // namespace core
