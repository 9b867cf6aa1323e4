// The big naturals and the exact decimal-to-binary rounding. The value is the
// fraction numerator / denominator; its binary exponent comes from the two bit
// lengths (off by at most one, settled by one comparison), and the significand
// by binary long division at the scale of the last significand bit, the
// remainder deciding the rounding.
#include "core/exact_decimal.hpp"

#include <algorithm>

namespace core {

BigNatural::BigNatural(std::uint32_t v) {
  if (v != 0) {
    limbs_.push_back(v);
  }
}

void BigNatural::multiplyAdd(std::uint32_t m, std::uint32_t a) {
  std::uint64_t carry = a;
  for (std::uint32_t& limb : limbs_) {
    const std::uint64_t t = std::uint64_t{limb} * m + carry;
    limb = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) {
    limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  trim();
}

void BigNatural::multiplyByPowerOfTen(std::int64_t count) {
  for (; count >= 9; count -= 9) {
    multiplyAdd(1'000'000'000u, 0);
  }
  for (; count > 0; --count) {
    multiplyAdd(10u, 0);
  }
}

BigNatural BigNatural::shiftedLeft(std::int64_t bits) const {
  BigNatural r;
  if (limbs_.empty()) {
    return r;
  }
  const auto whole = static_cast<std::size_t>(bits / 32);
  const auto part = static_cast<unsigned>(bits % 32);
  r.limbs_.reserve(whole + limbs_.size() + 1);
  r.limbs_.assign(whole, 0u);
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : limbs_) {
    r.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
    carry = part == 0 ? 0 : limb >> (32 - part);
  }
  if (carry != 0) {
    r.limbs_.push_back(carry);
  }
  return r;
}

void BigNatural::subtract(const BigNatural& b) {
  std::uint64_t borrow = 0;
  for (std::size_t k = 0; k < limbs_.size(); ++k) {
    const std::uint64_t sub = (k < b.limbs_.size() ? b.limbs_[k] : 0u) + borrow;
    borrow = sub > limbs_[k] ? 1 : 0;
    limbs_[k] = static_cast<std::uint32_t>((std::uint64_t{1} << 32) * borrow + limbs_[k] - sub);
  }
  trim();
}

std::int64_t BigNatural::bitLength() const {
  if (limbs_.empty()) {
    return 0;
  }
  std::int64_t bits = 32 * static_cast<std::int64_t>(limbs_.size() - 1);
  for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
    ++bits;
  }
  return bits;
}

int compare(const BigNatural& a, const BigNatural& b) {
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

void BigNatural::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) {
    limbs_.pop_back();
  }
}

namespace {

// numerator / denominator against 2^shift: -1, 0 or 1 as it is below, equal or above.
int compareWithPowerOfTwo(const BigNatural& numerator, const BigNatural& denominator,
                          std::int64_t shift) {
  return shift >= 0 ? compare(numerator, denominator.shiftedLeft(shift))
                    : compare(numerator.shiftedLeft(-shift), denominator);
}

}  // namespace

ExactDecimal::ExactDecimal(std::string_view digits, std::int64_t exponent10) {
  // Nine digits at a time: one limb pass per chunk instead of one per digit.
  while (!digits.empty()) {
    const std::size_t n = std::min<std::size_t>(digits.size(), 9);
    std::uint32_t chunk = 0;
    std::uint32_t scale = 1;
    for (std::size_t k = 0; k < n; ++k) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(digits[k] - '0');
      scale *= 10;
    }
    numerator_.multiplyAdd(scale, chunk);
    digits.remove_prefix(n);
  }
  if (numerator_.isZero()) {
    return;
  }
  if (exponent10 >= 0) {
    numerator_.multiplyByPowerOfTen(exponent10);
  } else {
    denominator_.multiplyByPowerOfTen(-exponent10);
  }
  // The value lies in [2^(k-1), 2^(k+1)) for k the difference of bit lengths.
  floorLog2_ = numerator_.bitLength() - denominator_.bitLength();
  if (compareWithPowerOfTwo(numerator_, denominator_, floorLog2_) < 0) {
    --floorLog2_;
  }
}

BinaryValue ExactDecimal::rounded(const BinaryFormat& format, Rounding rounding) const {
  BinaryValue r;
  r.exponent = format.lowestUnit;
  if (isZero()) {
    return r;
  }
  // The unit of the last significand bit at this magnitude; below the normal
  // range it stays at the subnormal step.
  r.exponent = std::max(floorLog2_ - (format.precision - 1), format.lowestUnit);
  // value / 2^exponent = rest / unit, whose whole part is below 2^P.
  BigNatural rest = r.exponent < 0 ? numerator_.shiftedLeft(-r.exponent) : numerator_;
  const BigNatural unit = r.exponent > 0 ? denominator_.shiftedLeft(r.exponent) : denominator_;
  for (int bit = format.precision - 1; bit >= 0; --bit) {
    const BigNatural step = unit.shiftedLeft(bit);
    if (compare(rest, step) >= 0) {
      rest.subtract(step);
      r.significand |= std::uint64_t{1} << bit;
    }
  }
  if (rounding == Rounding::NearestEven) {
    // The fraction rest / unit against one half.
    const int half = compare(rest.shiftedLeft(1), unit);
    if (half > 0 || (half == 0 && (r.significand & 1u) != 0)) {
      const std::uint64_t top = std::uint64_t{1} << (format.precision - 1);
      if (r.significand == top - 1 + top) {
        // All ones carried into the next binade.
        r.significand = top;
        ++r.exponent;
      } else {
        ++r.significand;
      }
    }
  }
  r.overflow = r.exponent + (format.precision - 1) > format.highestExponent;
  return r;
}

}  // namespace core
