// Natural arithmetic as plain schoolbook loops, and the rounding as a search:
// the significand is the largest candidate whose value does not exceed the
// quotient, found bit by bit with exact comparisons.
#include "fuzz/support/exact_binary.hpp"

#include <algorithm>
#include <cmath>

namespace fuzz {

// Turns decimal digits into a quotient of two big naturals and rounds it to a binary format using
// integer arithmetic alone. decimalValue builds the quotient; roundQuotient takes its binary
// exponent from floorLog2, then finds the significand; toFloat and toLongDouble convert the result
// at the end. Zero is the empty limb list, and the operations on naturals leave no zero limb on
// top, because isZero, bitLength and compare trust the limb count.
Natural Natural::fromDecimal(std::string_view digits) {
  Natural n;
  // Nine digits go in at a time, since 10^9 is the largest power of ten that fits 32 bits. A
  // shorter last chunk scales by its own length: "1234567890" becomes 123456789 * 10 + 0.
  for (std::size_t i = 0; i < digits.size(); i += 9) {
    const std::string_view chunk = digits.substr(i, 9);
    std::uint32_t scale = 1;
    std::uint32_t chunkValue = 0;
    for (char c : chunk) {
      scale *= 10;
      chunkValue = chunkValue * 10 + static_cast<std::uint32_t>(c - '0');
    }
    n.multiplySmall(scale);
    n.addSmall(chunkValue);
  }
  return n;
}

Natural Natural::fromU64(std::uint64_t v) {
  Natural n;
  n.limbs_ = {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  n.trim();
  return n;
}

Natural Natural::powerOfTen(std::int64_t n) {
  Natural p = fromU64(1);
  for (; n >= 9; n -= 9) {
    p.multiplySmall(1'000'000'000u);
  }
  for (; n > 0; --n) {
    p.multiplySmall(10);
  }
  return p;
}

Natural Natural::powerOfTwo(std::int64_t n) {
  return fromU64(1).shifted(n);
}

std::int64_t Natural::bitLength() const {
  if (limbs_.empty()) {
    return 0;
  }
  // Limbs below the top count in full, whatever they hold: limbs {0, 5} give 32 + 3 = 35.
  std::int64_t bits = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
  for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
    ++bits;
  }
  return bits;
}

void Natural::multiplySmall(std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : limbs_) {
    // The sum cannot overflow: (2^32 - 1)^2 plus a carry below 2^32 stays under 2^64.
    const std::uint64_t t = static_cast<std::uint64_t>(limb) * factor + carry;
    limb = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) {
    limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  trim();
}

Natural Natural::shifted(std::int64_t n) const {
  if (limbs_.empty()) {
    return {};
  }
  Natural r;
  r.limbs_.reserve(static_cast<std::size_t>(n / 32) + limbs_.size() + 1);
  r.limbs_.assign(static_cast<std::size_t>(n / 32), 0u);
  const int bits = static_cast<int>(n % 32);
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : limbs_) {
    // A shift by whole limbs needs its own branch, because limb >> 32 would be undefined for a
    // 32-bit value.
    if (bits == 0) {
      r.limbs_.push_back(limb);
    } else {
      r.limbs_.push_back((limb << bits) | carry);
      carry = limb >> (32 - bits);
    }
  }
  if (carry != 0) {
    r.limbs_.push_back(carry);
  }
  return r;
}

void Natural::addSmall(std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (std::size_t i = 0; carry != 0; ++i) {
    if (i == limbs_.size()) {
      limbs_.push_back(0);
    }
    const std::uint64_t t = carry + limbs_[i];
    limbs_[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
}

Natural operator*(const Natural& a, const Natural& b) {
  Natural r;
  if (a.isZero() || b.isZero()) {
    return r;
  }
  r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0u);
  for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
      // Product, earlier digit and carry together reach at most 2^64 - 1, so they just fit.
      const std::uint64_t t =
          static_cast<std::uint64_t>(a.limbs_[i]) * b.limbs_[j] + r.limbs_[i + j] + carry;
      r.limbs_[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    // Earlier rows ended one limb lower, so this limb is still zero and can be assigned instead of
    // added to.
    r.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
  }
  r.trim();
  return r;
}

void Natural::subtract(const Natural& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    std::int64_t t = static_cast<std::int64_t>(limbs_[i]) - borrow -
                     (i < b.limbs_.size() ? static_cast<std::int64_t>(b.limbs_[i]) : 0);
    // A negative t borrows 2^32 from the next limb: 0 - 1 stores 0xFFFFFFFF and carries a borrow
    // of 1. A borrow left after the top limb is lost, hence the precondition on b.
    borrow = t < 0 ? 1 : 0;
    limbs_[i] = static_cast<std::uint32_t>(t + (borrow << 32));
  }
  trim();
}

void Natural::halve() {
  for (std::size_t i = 0; i < limbs_.size(); ++i) {
    // Going upwards, the next limb is read before its own turn to be shifted.
    const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] : 0u;
    limbs_[i] = (limbs_[i] >> 1) | (high << 31);
  }
  trim();
}

int compare(const Natural& a, const Natural& b) {
  if (a.limbs_.size() != b.limbs_.size()) {
    return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
  }
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) {
      return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
  }
  return 0;
}

void Natural::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) {
    limbs_.pop_back();
  }
}

namespace {

// Compares numerator / denominator with 2^k.
int compareWithPowerOfTwo(const Natural& numerator, const Natural& denominator, std::int64_t k) {
  // Nothing is divided: a negative power moves to the other side as a factor, which also keeps the
  // shift count non-negative.
  return k >= 0 ? compare(numerator, denominator.shifted(k))
                : compare(numerator.shifted(-k), denominator);
}

}  // namespace

std::int64_t floorLog2(const Natural& numerator, const Natural& denominator) {
  // The quotient lies in [2^(g-1), 2^(g+1)) for g the difference of the bit lengths.
  const std::int64_t guess = numerator.bitLength() - denominator.bitLength();
  // For 1/3 the guess is 1 - 2 = -1; 1 * 2 is below 3, so the result is -2. For 3/4 the guess -1
  // holds, as 3 * 2 >= 4.
  return compareWithPowerOfTwo(numerator, denominator, guess) >= 0 ? guess : guess - 1;
}

Rounded roundQuotient(const Natural& numerator, const Natural& denominator, const Format& format,
                      Mode mode) {
  Rounded r;
  if (numerator.isZero()) {
    return r;
  }
  const std::int64_t k = floorLog2(numerator, denominator);
  // Normally the step leaves exactly `precision` bits: the value 1 in kBinary32 gets exponent -23.
  // Near zero the lowest step takes over and fewer bits remain: 2^-140 gets -149 rather than -163,
  // and significand 2^9.
  r.exponent = std::max(k - (format.precision - 1), format.lowestStep);
  // The candidates c * 2^e are compared with the quotient as
  // c * denominator * 2^max(e,0) against numerator * 2^max(-e,0).
  const Natural value = numerator.shifted(std::max<std::int64_t>(-r.exponent, 0));
  const Natural unit = denominator.shifted(std::max<std::int64_t>(r.exponent, 0));
  // The candidate grows bit by bit, from the top; `rest` is what the quotient
  // leaves above it, in units: value - candidate * unit.
  std::uint64_t c = 0;
  Natural rest = value;
  // The exponent chosen above keeps the quotient below 2^precision units, so no higher bit has to
  // be tried.
  Natural step = unit.shifted(format.precision - 1);
  for (int bit = format.precision - 1; bit >= 0; --bit, step.halve()) {
    if (compare(step, rest) <= 0) {
      c |= std::uint64_t{1} << bit;
      rest.subtract(step);
    }
  }
  // c * 2^e <= quotient < (c + 1) * 2^e; the midpoint lies half a unit above c.
  bool up = false;
  if (mode == Mode::NearestEven) {
    // Doubling the rest avoids halving an odd unit. For 2^24 + 1 in kBinary32 the unit is 2 and
    // the rest 1, a tie; c = 2^23 is even and stays.
    const int side = compare(rest.shifted(1), unit);
    up = side > 0 || (side == 0 && (c & 1) != 0);
  }
  // Shifting a 64-bit one by 64 would be undefined, so that precision has its own mask.
  const std::uint64_t top =
      format.precision == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << format.precision) - 1;
  // Rounding up from all ones gives 2^precision, which needs one bit too many, so the same value
  // is held as 2^(precision - 1) with the exponent one higher.
  if (up && c == top) {
    c = std::uint64_t{1} << (format.precision - 1);
    ++r.exponent;
  } else if (up) {
    ++c;
  }
  r.significand = c;
  // Measured after rounding, so a carry past the top counts: in kBinary32, c = 2^23 with exponent
  // 105 has its leading bit at 128, above 127. A value rounded down to zero has no leading bit and
  // is excluded below.
  const std::int64_t leadingBit = Natural::fromU64(c).bitLength() - 1 + r.exponent;
  r.overflow = c != 0 && leadingBit > format.topExponent;
  return r;
}

Quotient decimalValue(std::string_view digits, std::int64_t power10) {
  Quotient q{Natural::fromDecimal(digits), Natural::fromU64(1)};
  if (power10 >= 0) {
    q.numerator = q.numerator * Natural::powerOfTen(power10);
  } else {
    // A negative power goes below the line to stay exact: "15" with -1 is 15/10, left unreduced.
    q.denominator = Natural::powerOfTen(-power10);
  }
  return q;
}

float toFloat(const Rounded& r) {
  return std::ldexp(static_cast<float>(r.significand), static_cast<int>(r.exponent));
}

long double toLongDouble(const Rounded& r) {
  return std::ldexp(static_cast<long double>(r.significand), static_cast<int>(r.exponent));
}

}  // namespace fuzz
