// Exact rounding of a decimal number to a binary floating format, shared by
// the hand-written number readers. A decimal value digits * 10^e is held as a
// fraction of two big naturals, so no intermediate rounding (as through a
// double) can move it across a rounding boundary; it is then rounded once to a
// significand of P bits with a lowest exponent (gradual underflow), to nearest
// with ties to even or toward zero. Each reader applies its own range rules
// around that (its cut points, infinity, overflow) from the binary exponent
// and the rounded result.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace core {

// A natural number of any size in base 2^32 limbs, lowest first, with no
// leading zero limbs (zero has none).
class BigNatural {
 public:
  // The number v.
  explicit BigNatural(std::uint32_t v = 0);

  // Replaces the number by number * m + a.
  void multiplyAdd(std::uint32_t m, std::uint32_t a);

  // Multiplies the number by 10^count; count >= 0.
  void multiplyByPowerOfTen(std::int64_t count);

  // The number times 2^bits; bits >= 0.
  BigNatural shiftedLeft(std::int64_t bits) const;

  // Subtracts b; precondition: b is not larger than the number.
  void subtract(const BigNatural& b);

  // The number of binary digits (0 for zero).
  std::int64_t bitLength() const;

  bool isZero() const { return limbs_.empty(); }

  // -1, 0 or 1 as a is below, equal to or above b.
  friend int compare(const BigNatural& a, const BigNatural& b);

 private:
  void trim();
  std::vector<std::uint32_t> limbs_;
};

// How a value between two neighbours of the format is resolved.
enum class Rounding {
  NearestEven,  // to the nearer one, a tie to the one with an even significand
  TowardZero,   // to the one of smaller magnitude
};

// A binary floating format as far as rounding needs it.
struct BinaryFormat {
  int precision;                 // P: significand bits, leading bit included; 1 to 64
  std::int64_t lowestUnit;       // the power of two of the last significand bit of the
                                 // smallest (subnormal) values
  std::int64_t highestExponent;  // the power of two of the leading bit of the largest value
};

// A rounded magnitude: significand * 2^exponent.
struct BinaryValue {
  std::uint64_t significand = 0;  // below 2^P; below 2^(P-1) only where exponent is lowestUnit
  std::int64_t exponent = 0;
  bool overflow = false;  // the rounded magnitude reaches 2^(highestExponent + 1); the two
                          // fields then hold it as if the format had no top
};

// The exact value digits * 10^exponent10, ready to be rounded.
class ExactDecimal {
 public:
  // Holds digits * 10^exponent10; `digits` are '0' to '9' (leading zeros and
  // an empty string allowed). The work grows with digits.size() + |exponent10|,
  // so callers bound both first.
  ExactDecimal(std::string_view digits, std::int64_t exponent10);

  bool isZero() const { return numerator_.isZero(); }

  // floor(log2(value)), exact; precondition: the value is not zero.
  std::int64_t floorLog2() const { return floorLog2_; }

  // The value rounded to `format` by `rounding`; zero gives significand 0.
  BinaryValue rounded(const BinaryFormat& format, Rounding rounding) const;

 private:
  BigNatural numerator_;
  BigNatural denominator_{1};
  std::int64_t floorLog2_ = 0;
};

}  // namespace core
