// A conversion done in two steps, as some readers do it: the digits written
// rounded exactly to a wide format first, and that value rounded again to a
// narrow one. The second step starts from the first step's value itself, so a
// decimal just beside a midpoint of the narrow format may land on it and then
// go to the even neighbour.
#pragma once

#include <algorithm>
#include <cstdint>

#include "fuzz/support/exact_binary.hpp"

namespace fuzz {

// The IEEE 754 binary64 format (double).
inline constexpr Format kBinary64{53, -1074, 1023};

// The value of `first` (not overflowed) rounded again to `format` by `mode`.
inline Rounded roundAgain(const Rounded& first, const Format& format, Mode mode) {
  if (first.isZero()) {
    return {};
  }
  const Natural numerator =
      Natural::fromU64(first.significand).shifted(std::max<std::int64_t>(first.exponent, 0));
  const Natural denominator = Natural::powerOfTwo(std::max<std::int64_t>(-first.exponent, 0));
  return roundQuotient(numerator, denominator, format, mode);
}

}  // namespace fuzz
