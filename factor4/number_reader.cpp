// The number reader of factor4: the form check by hand and an exact
// conversion. The typed decimal value is rounded once to the nearest extended
// value (64-bit significand, ties to even) with exact integer arithmetic, and
// that value is then rounded to binary32 when it is stored as N, as the
// program's arithmetic does. An approximate extended value would not do: when
// it lands on the other side of a binary32 halfway point (9999999.5 is one),
// the second rounding gives a different N.
#include "factor4/number_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace factor4 {
namespace {

// A natural number of any size in base 2^32 limbs, lowest first, with no
// leading zero limbs (zero has none).
class Natural {
 public:
  // The number v.
  explicit Natural(std::uint32_t v = 0) {
    if (v != 0) {
      limbs_.push_back(v);
    }
  }

  // Replaces the number by number * m + a.
  void multiplyAdd(std::uint32_t m, std::uint32_t a) {
    std::uint64_t carry = a;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * m + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
  }

  // Multiplies the number by 2^bits.
  void shiftLeft(long bits) {
    if (limbs_.empty() || bits <= 0) {
      return;
    }
    const auto whole = static_cast<std::size_t>(bits / 32);
    const auto part = static_cast<unsigned>(bits % 32);
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) {
        limbs_.push_back(carry);
      }
    }
    limbs_.insert(limbs_.begin(), whole, 0u);
  }

  // Subtracts b; precondition: b is not larger than the number.
  void subtract(const Natural& b) {
    std::uint64_t borrow = 0;
    for (std::size_t k = 0; k < limbs_.size(); ++k) {
      const std::uint64_t sub = (k < b.limbs_.size() ? b.limbs_[k] : 0u) + borrow;
      borrow = sub > limbs_[k] ? 1 : 0;
      limbs_[k] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) * borrow + limbs_[k] - sub);
    }
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }

  // The number of binary digits (0 for zero).
  long bitLength() const {
    if (limbs_.empty()) {
      return 0;
    }
    long bits = 32 * static_cast<long>(limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
      ++bits;
    }
    return bits;
  }

  bool isZero() const { return limbs_.empty(); }

  // -1, 0 or 1 as a is below, equal to or above b.
  friend int compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) {
      return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t k = a.limbs_.size(); k-- > 0;) {
      if (a.limbs_[k] != b.limbs_[k]) {
        return a.limbs_[k] < b.limbs_[k] ? -1 : 1;
      }
    }
    return 0;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// Extended precision: a 64-bit significand with its leading bit explicit;
// normal values have binary exponents -16382 to 16383.
constexpr long kExtendedMinExponent = -16382;
constexpr long kExtendedMaxExponent = 16383;

// The smallest magnitude that overflows binary32 when rounded to it: the
// halfway point between the largest binary32 value and 2^128 (a tie there goes
// to the even 2^128, which is beyond the format).
constexpr long double kSingleOverflow = 0x1.ffffffp127L;

// Multiplies n by 10^count.
void multiplyByPowerOfTen(Natural& n, long count) {
  for (; count >= 9; count -= 9) {
    n.multiplyAdd(1000000000u, 0);
  }
  for (; count > 0; --count) {
    n.multiplyAdd(10u, 0);
  }
}

// The extended value nearest to digits * 10^exponent10, ties to even (the
// digits are decimal, possibly with leading zeros); nullopt when that value
// lies beyond the largest extended value.
std::optional<long double> nearestExtended(std::string_view digits, long exponent10) {
  Natural num;
  for (const char c : digits) {
    num.multiplyAdd(10u, static_cast<std::uint32_t>(c - '0'));
  }
  if (num.isZero()) {
    return 0.0L;
  }
  Natural den(1);
  multiplyByPowerOfTen(exponent10 >= 0 ? num : den, exponent10 >= 0 ? exponent10 : -exponent10);

  // e: the binary exponent of the value, 2^e <= num / den < 2^(e + 1).
  long e = num.bitLength() - den.bitLength();
  {
    Natural a = num;
    Natural b = den;
    b.shiftLeft(e);
    a.shiftLeft(-e);
    if (compare(a, b) < 0) {
      --e;
    }
  }
  if (e > kExtendedMaxExponent) {
    return std::nullopt;
  }
  // value * 2^shift = q + a fraction, with q the 64-bit significand (below
  // 2^63 for a value in the subnormal range, whose step is 2^-16445).
  long shift = 63 - std::max(e, kExtendedMinExponent);
  Natural rest = num;
  Natural den2 = den;
  rest.shiftLeft(shift);
  den2.shiftLeft(-shift);
  std::uint64_t q = 0;
  for (int bit = 63; bit >= 0; --bit) {
    Natural t = den2;
    t.shiftLeft(bit);
    if (compare(rest, t) >= 0) {
      rest.subtract(t);
      q |= std::uint64_t{1} << bit;
    }
  }
  // The fraction rest / den2 against one half decides the rounding.
  rest.shiftLeft(1);
  const int half = compare(rest, den2);
  if (half > 0 || (half == 0 && (q & 1u) != 0)) {
    if (q == UINT64_MAX) {
      q = std::uint64_t{1} << 63;
      --shift;
    } else {
      ++q;
    }
  }
  if (63 - shift > kExtendedMaxExponent) {
    return std::nullopt;
  }
  // Exact: q has at most 64 bits and the scaling lands on the extended grid.
  return std::ldexp(static_cast<long double>(q), static_cast<int>(-shift));
}

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1.
int hexDigitValue(char c) {
  if (isDecimalDigit(c)) {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// The exponent must lie strictly between these.
constexpr long kExponentLimit = 4999;

}  // namespace

NumberRead convertItem(std::string_view item) {
  constexpr NumberRead kMalformed{NumberRead::Outcome::Malformed, 0.0f};
  std::size_t pos = 0;
  const auto at = [&](std::size_t k) { return k < item.size() ? item[k] : '\0'; };

  const bool negative = at(pos) == '-';
  if (at(pos) == '+' || at(pos) == '-') {
    ++pos;
  }
  const std::size_t mantissaStart = pos;
  std::string digits;
  while (isDecimalDigit(at(pos))) {
    digits += item[pos++];
  }
  long fractionDigits = 0;
  if (at(pos) == '.') {
    ++pos;
    while (isDecimalDigit(at(pos))) {
      digits += item[pos++];
      ++fractionDigits;
    }
  }
  if (pos == mantissaStart) {
    return kMalformed;
  }

  long exponent = 0;
  if (at(pos) == 'E' || at(pos) == 'e') {
    ++pos;
    const bool exponentNegative = at(pos) == '-';
    if (at(pos) == '+' || at(pos) == '-') {
      ++pos;
    }
    const bool hex = at(pos) == '$';
    if (hex) {
      ++pos;
    }
    const long base = hex ? 16 : 10;
    const std::size_t digitsStart = pos;
    for (int v = hexDigitValue(at(pos)); v >= 0 && v < base; v = hexDigitValue(at(++pos))) {
      // Saturates far beyond the limit, so that no number of digits overflows it.
      exponent = std::min(exponent * base + v, 10 * kExponentLimit);
    }
    if (pos == digitsStart) {
      return kMalformed;
    }
    if (exponentNegative) {
      exponent = -exponent;
    }
    if (!(exponent > -kExponentLimit && exponent < kExponentLimit)) {
      return kMalformed;
    }
  }
  if (pos != item.size()) {
    return kMalformed;
  }

  const std::optional<long double> magnitude = nearestExtended(digits, exponent - fractionDigits);
  if (!magnitude) {
    return kMalformed;
  }
  if (*magnitude >= kSingleOverflow) {
    return {NumberRead::Outcome::TooLarge, 0.0f};
  }
  const long double value = negative ? -*magnitude : *magnitude;
  // Rounds to nearest, ties to even; the magnitude is below the overflow point.
  return {NumberRead::Outcome::Number, static_cast<float>(value)};
}

NumberRead readNumber(LineSource& lines) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  for (;;) {
    const std::optional<std::string> line = lines.nextLine();
    if (!line) {
      return {NumberRead::Outcome::Number, 0.0f};
    }
    const auto start = std::find_if_not(line->begin(), line->end(), blank);
    if (start == line->end()) {
      continue;
    }
    const auto end = std::find_if(start, line->end(), blank);
    const std::string_view item(&*start, static_cast<std::size_t>(end - start));
    return convertItem(item.substr(0, kItemLength));
  }
}

}  // namespace factor4
