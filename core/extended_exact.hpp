// A decimal number rounded to binary32 through extended precision, exactly
// as decimalThroughExtended (extended_decimal.hpp) forms it, with integer
// arithmetic of its own instead of GNU MPFR: the decimal is divided out to a
// quotient of 67 or 68 bits and a sticky remainder, rounded once to the
// extended format (64-bit significand, ties to even, the x87 exponent range
// with its subnormals) and that value once more to binary32. Built where MPFR
// is not (the WebAssembly pages); the native tests hold it bit for bit
// against the MPFR conversion.
#pragma once

#include <string_view>

#include "core/extended_decimal.hpp"

namespace core {

// The magnitude digits * 10^exponent10 (`digits` only 0 to 9, leading zeros
// allowed, none meaning zero), rounded to the nearest extended value and then
// to the nearest binary32 value; the same outcome as decimalThroughExtended.
ExtendedDecimal decimalThroughExtendedExact(std::string_view digits, long exponent10);

// How decimalToSingle rounds.
enum class SingleRounding { NearestEven, TowardZero };

// A decimal rounded once, straight to binary32, and where it lies.
struct DecimalSingle {
  float value = 0.0f;  // rounded as asked; beyond the range infinity (nearest) or FLT_MAX
  // floor(log2) of the exact decimal, +-1000 beyond every binary32 edge
  // (from 10^39 up, below 10^-46); meaningless for zero.
  long floorLog2 = 0;
  bool zero = true;  // the decimal is zero
};

// The magnitude digits * 10^exponent10 rounded to binary32 in one step, as a
// correctly rounding strtof does in the rounding mode: for a platform
// whose floating point has no rounding modes to set.
DecimalSingle decimalToSingle(std::string_view digits, long exponent10, SingleRounding rounding);

}  // namespace core
