// A decimal number rounded to binary32 the way factor3 and factor4 form it:
// first to the nearest extended value (a 64-bit significand, ties to even, the
// exponent range of the x87 extended format with its subnormals), then that
// value once more to the nearest binary32 value. The two roundings are meant:
// a decimal just off a binary32 halfway point by less than half an extended
// unit lands on the point first and then goes to the even neighbour. GNU MPFR
// does both exactly, so the result is the same on every machine, whatever its
// `long double` is.
#pragma once

#include <string_view>

namespace core {

// The result of forming a decimal magnitude in extended precision and storing
// it as binary32.
struct ExtendedDecimal {
  enum class Outcome {
    Single,          // `value` holds the extended value rounded to binary32
    BeyondSingle,    // the extended value rounds beyond the largest binary32 value
    BeyondExtended,  // the decimal rounds beyond the largest extended value
  };
  Outcome outcome = Outcome::Single;
  float value = 0.0f;  // when Outcome::Single, else 0
};

// The magnitude digits * 10^exponent10, where `digits` holds only the decimal
// digits 0 to 9 (leading zeros allowed; none at all means zero), rounded to
// the nearest extended value and then to the nearest binary32 value.
ExtendedDecimal decimalThroughExtended(std::string_view digits, long exponent10);

}  // namespace core
