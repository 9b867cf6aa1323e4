// The readers' reference: the value of the decimal digits written, rounded to
// a binary floating format by exact comparisons of big naturals. It is slow on
// purpose and shares nothing with the readers' own conversion: the significand
// is built bit by bit from the top, each bit kept when the candidate does not
// pass the value, and the rounding comes from comparing what is left with
// half a unit of the last place.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

// A natural number of any size, 32-bit limbs, lowest first, no zero limb on top.
class Natural {
 public:
  Natural() = default;
  // The number written by decimal digits '0'..'9' (leading zeros allowed).
  static Natural fromDecimal(std::string_view digits);
  static Natural fromU64(std::uint64_t v);
  // 10^n, n >= 0.
  static Natural powerOfTen(std::int64_t n);
  // 2^n, n >= 0.
  static Natural powerOfTwo(std::int64_t n);

  bool isZero() const { return limbs_.empty(); }
  // The number of binary digits; 0 for zero.
  std::int64_t bitLength() const;

  // The number times 2^n, n >= 0.
  Natural shifted(std::int64_t n) const;
  // Subtracts b, which is not larger than the number.
  void subtract(const Natural& b);
  // Halves the number, dropping its lowest bit.
  void halve();
  // The product of the two numbers.
  friend Natural operator*(const Natural& a, const Natural& b);
  // -1, 0 or 1 as a is below, equal to or above b.
  friend int compare(const Natural& a, const Natural& b);

 private:
  void multiplySmall(std::uint32_t factor);
  void addSmall(std::uint32_t addend);
  void trim();
  std::vector<std::uint32_t> limbs_;
};

// A binary floating format: a significand of `precision` bits (1..64), the
// smallest step 2^lowestStep (that of the subnormal values), and values below
// 2^(topExponent + 1).
struct Format {
  int precision;
  std::int64_t lowestStep;
  std::int64_t topExponent;
};

inline constexpr Format kBinary32{24, -149, 127};
inline constexpr Format kExtended{64, -16445, 16383};

enum class Mode { NearestEven, TowardZero };

// significand * 2^exponent; `overflow` when the rounded magnitude reaches
// 2^(topExponent + 1) (significand and exponent then still hold it).
struct Rounded {
  std::uint64_t significand = 0;
  std::int64_t exponent = 0;
  bool overflow = false;
  bool isZero() const { return significand == 0; }
};

// floor(log2(numerator / denominator)); both non-zero.
std::int64_t floorLog2(const Natural& numerator, const Natural& denominator);

// numerator / denominator (denominator non-zero) rounded to `format` by `mode`.
Rounded roundQuotient(const Natural& numerator, const Natural& denominator, const Format& format,
                      Mode mode);

// The value digits * 10^power10 as a quotient of two naturals.
struct Quotient {
  Natural numerator;
  Natural denominator;
};
Quotient decimalValue(std::string_view digits, std::int64_t power10);

// A rounded value as a float or long double; exact, since the value lies on
// the format's grid.
float toFloat(const Rounded& r);
long double toLongDouble(const Rounded& r);

}  // namespace fuzz
