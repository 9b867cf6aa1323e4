// The exact decimal-to-extended-to-binary32 conversion in integers: the value
// D * 10^e is P / Q * 2^e with P = D * 5^e or Q = 5^-e, scaled by a power of
// two so that the quotient has 67 or 68 bits, whose low bits and the
// remainder decide both roundings. Numbers are little-endian vectors of
// 32-bit limbs; only the operations the division needs are here.
#include "core/extended_exact.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace core {
namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "the stored value is IEEE 754 binary32");

using Outcome = ExtendedDecimal::Outcome;
using Limbs = std::vector<std::uint32_t>;

// The extended format: a 64-bit significand; the largest value is below
// 2^16384 and the smallest subnormal is 2^-16445.
constexpr int kExtendedDigits = 64;
constexpr long kExtendedMaxExponent = 16384;
constexpr long kExtendedMinQuantum = -16445;
// binary32: 24 bits, values below 2^128, the smallest subnormal 2^-149.
constexpr int kSingleDigits = 24;
constexpr long kSingleMinQuantum = -149;
// The quotient's width: 64 significand bits, a rounding bit and room.
constexpr int kQuotientBits = 67;

// Drops the high zero limbs, so that size() tells the magnitude.
void trim(Limbs& a) {
  while (!a.empty() && a.back() == 0) {
    a.pop_back();
  }
}

// a = a * m + add.
void mulAdd(Limbs& a, std::uint32_t m, std::uint32_t add) {
  std::uint64_t carry = add;
  for (std::uint32_t& limb : a) {
    const std::uint64_t t = static_cast<std::uint64_t>(limb) * m + carry;
    limb = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) {
    a.push_back(static_cast<std::uint32_t>(carry));
  }
}

// a = a * 5^n.
void mulPow5(Limbs& a, long n) {
  constexpr std::uint32_t kFive13 = 1220703125;  // 5^13, the largest power in 32 bits
  for (; n >= 13; n -= 13) {
    mulAdd(a, kFive13, 0);
  }
  std::uint32_t rest = 1;
  for (; n > 0; --n) {
    rest *= 5;
  }
  mulAdd(a, rest, 0);
}

// The number of significant bits of a (0 for zero).
long bitLength(const Limbs& a) {
  if (a.empty()) {
    return 0;
  }
  return static_cast<long>(a.size() - 1) * 32 + (32 - std::countl_zero(a.back()));
}

// a = a * 2^n.
void shiftLeft(Limbs& a, long n) {
  const std::size_t limbs = static_cast<std::size_t>(n / 32);
  const int bits = static_cast<int>(n % 32);
  if (bits != 0) {
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : a) {
      const std::uint32_t next = limb >> (32 - bits);
      limb = (limb << bits) | carry;
      carry = next;
    }
    if (carry != 0) {
      a.push_back(carry);
    }
  }
  a.insert(a.begin(), limbs, 0);
}

// a = floor(a / 2).
void halve(Limbs& a) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint32_t high = i + 1 < a.size() ? a[i + 1] << 31 : 0;
    a[i] = (a[i] >> 1) | high;
  }
  trim(a);
}

// Whether a >= b, both trimmed.
bool notLess(const Limbs& a, const Limbs& b) {
  if (a.size() != b.size()) {
    return a.size() > b.size();
  }
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) {
      return a[i] > b[i];
    }
  }
  return true;
}

// a = a - b, where a >= b.
void subtract(Limbs& a, const Limbs& b) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t t = static_cast<std::int64_t>(a[i]) - borrow - (i < b.size() ? b[i] : 0);
    borrow = t < 0 ? 1 : 0;
    a[i] = static_cast<std::uint32_t>(t + (borrow << 32));
  }
  trim(a);
}

// A positive value q * 2^exponent2, q of at most 68 bits, and whether a
// nonzero remainder lies below q's last bit.
struct Quotient {
  std::uint64_t high = 0;  // bits 64 and up of q
  std::uint64_t low = 0;   // bits 0 to 63 of q
  long exponent2 = 0;
  bool sticky = false;
};

// The bit of q at `position` (0 beyond its width).
bool bitAt(const Quotient& q, long position) {
  if (position >= 128) {
    return false;
  }
  return position >= 64 ? ((q.high >> (position - 64)) & 1) != 0 : ((q.low >> position) & 1) != 0;
}

// Whether any bit of q below `position` is set.
bool anyBelow(const Quotient& q, long position) {
  if (position >= 128) {
    return q.high != 0 || q.low != 0;
  }
  if (position > 64) {
    return q.low != 0 || (q.high & ((std::uint64_t{1} << (position - 64)) - 1)) != 0;
  }
  if (position == 64) {
    return q.low != 0;
  }
  return (q.low & ((std::uint64_t{1} << position) - 1)) != 0;
}

// q's bits from `position` up, as a 64-bit number (they fit: q has at most
// 68 bits and position is at least 4 where this is asked).
std::uint64_t bitsFrom(const Quotient& q, long position) {
  if (position >= 128) {
    return 0;
  }
  if (position >= 64) {
    return q.high >> (position - 64);
  }
  if (position == 0) {
    return q.low;
  }
  return (q.low >> position) | (q.high << (64 - position));
}

// P / Q * 2^exponent2 divided out to kQuotientBits or one more bits.
Quotient divide(Limbs P, Limbs Q, long exponent2) {
  const long shift = kQuotientBits - (bitLength(P) - bitLength(Q));
  if (shift > 0) {
    shiftLeft(P, shift);
  } else if (shift < 0) {
    shiftLeft(Q, -shift);
  }
  Quotient q;
  q.exponent2 = exponent2 - shift;
  // P / Q now lies in [2^66, 2^68): the quotient's bits from 67 down.
  Limbs divisor = Q;
  shiftLeft(divisor, kQuotientBits);
  for (int i = kQuotientBits; i >= 0; --i) {
    if (notLess(P, divisor)) {
      subtract(P, divisor);
      if (i >= 64) {
        q.high |= std::uint64_t{1} << (i - 64);
      } else {
        q.low |= std::uint64_t{1} << i;
      }
    }
    halve(divisor);
  }
  q.sticky = !P.empty();
  return q;
}

// The number of significant bits of q.
long widthOf(const Quotient& q) {
  return q.high != 0 ? 128 - std::countl_zero(q.high) : 64 - std::countl_zero(q.low);
}

// m * 2^exponent2 with m < 2^64, an extended value.
struct Extended {
  std::uint64_t m = 0;
  long exponent2 = 0;
};

// q rounded to nearest, ties to even, at the quantum 2^quantum, which lies at
// least 3 bits above q's last bit (q has 67 or 68 bits, the significand 64).
Extended roundQuotient(const Quotient& q, long quantum) {
  const long drop = quantum - q.exponent2;  // q's bits below the quantum, 3 or more
  std::uint64_t m = bitsFrom(q, drop);
  const bool half = bitAt(q, drop - 1);
  const bool rest = anyBelow(q, drop - 1) || q.sticky;
  if (half && (rest || (m & 1) != 0)) {
    ++m;
    if (m == 0) {  // carried out of 64 bits: 2^64 at this quantum
      return {std::uint64_t{1} << 63, quantum + 1};
    }
  }
  return {m, quantum};
}

// The extended value m * 2^e rounded to binary32, ties to even; BeyondSingle
// when it is at or above the point halfway between FLT_MAX and 2^128.
ExtendedDecimal toSingle(const Extended& x) {
  if (x.m == 0) {
    return {Outcome::Single, 0.0f};
  }
  const long width = 64 - std::countl_zero(x.m);
  const long top = width - 1 + x.exponent2;  // x lies in [2^top, 2^(top+1))
  if (top >= 128) {
    return {Outcome::BeyondSingle, 0.0f};
  }
  if (top == 127) {
    // 0x1.ffffffp127, aligned to 64 bits: FLT_MAX's 24 bits and the half.
    const std::uint64_t aligned = x.m << (64 - width);
    if (aligned >= 0xFFFFFF8000000000u) {
      return {Outcome::BeyondSingle, 0.0f};
    }
  }
  const long quantum = std::max(top - (kSingleDigits - 1), kSingleMinQuantum);
  const long drop = quantum - x.exponent2;
  std::uint64_t r = 0;
  if (drop <= 0) {
    r = x.m << -drop;  // fewer than 24 bits: exact
  } else if (drop <= 64) {
    r = drop == 64 ? 0 : x.m >> drop;
    const bool half = ((x.m >> (drop - 1)) & 1) != 0;
    const bool rest = drop >= 2 && (x.m & ((std::uint64_t{1} << (drop - 1)) - 1)) != 0;
    if (half && (rest || (r & 1) != 0)) {
      ++r;
    }
  }
  // r <= 2^24 and r * 2^quantum is a binary32 value: both steps are exact.
  const float value = std::ldexp(static_cast<float>(r), static_cast<int>(quantum));
  return {Outcome::Single, value};
}

// digits * 10^exponent10 divided out, where the digits have neither leading
// nor trailing zeros and the value lies well inside the extended range.
Quotient quotientOf(std::string_view digits, long exponent10) {
  Limbs P;
  for (const char c : digits) {
    mulAdd(P, 10, static_cast<std::uint32_t>(c - '0'));
  }
  Limbs Q{1};
  if (exponent10 >= 0) {
    mulPow5(P, exponent10);
  } else {
    mulPow5(Q, -exponent10);
  }
  return divide(std::move(P), std::move(Q), exponent10);
}

// Removes the leading zeros of the digits and moves their trailing zeros into
// the exponent; false when that exponent would pass the largest long.
bool normalise(std::string_view& digits, long& exponent10) {
  while (!digits.empty() && digits.front() == '0') {
    digits.remove_prefix(1);
  }
  while (!digits.empty() && digits.back() == '0') {
    digits.remove_suffix(1);
    if (exponent10 == std::numeric_limits<long>::max()) {
      return false;
    }
    ++exponent10;
  }
  return true;
}

}  // namespace

DecimalSingle decimalToSingle(std::string_view digits, long exponent10, SingleRounding rounding) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const float beyond = rounding == SingleRounding::NearestEven ? kInfinity : kLargest;
  if (!normalise(digits, exponent10)) {
    return {beyond, 1000, false};
  }
  if (digits.empty()) {
    return {};
  }
  // In [10^(e+L-1), 10^(e+L)): 10^39 > 2^128 and 10^-46 < 2^-150.
  const long length = static_cast<long>(std::min<std::size_t>(digits.size(), 1'000'000'000));
  if (exponent10 > 40 || exponent10 + length - 1 >= 39) {
    return {beyond, 1000, false};
  }
  if (exponent10 < -46 - length || exponent10 + length <= -46) {
    return {0.0f, -1000, false};
  }
  const Quotient q = quotientOf(digits, exponent10);
  const long top = widthOf(q) - 1 + q.exponent2;
  if (top >= 128) {
    return {beyond, top, false};
  }
  const long quantum = std::max(top - (kSingleDigits - 1), kSingleMinQuantum);
  const long drop = quantum - q.exponent2;  // at least 43: q has 67 or 68 bits
  std::uint64_t r = bitsFrom(q, drop);
  const bool half = bitAt(q, drop - 1);
  const bool rest = anyBelow(q, drop - 1) || q.sticky;
  if (rounding == SingleRounding::NearestEven && half && (rest || (r & 1) != 0)) {
    ++r;
  }
  // r <= 2^24; r * 2^quantum is exact, or 2^128 and so infinity, as rounding up gives.
  return {std::ldexp(static_cast<float>(r), static_cast<int>(quantum)), top, false};
}

ExtendedDecimal decimalThroughExtendedExact(std::string_view digits, long exponent10) {
  if (!normalise(digits, exponent10)) {
    return {Outcome::BeyondExtended, 0.0f};
  }
  if (digits.empty()) {
    return {Outcome::Single, 0.0f};
  }
  // D * 10^e lies in [10^(e+L-1), 10^(e+L)). From 10^4933 up it is beyond
  // the largest extended value (about 1.19e4932); up to 10^-4951 it is below
  // half the smallest subnormal (about 3.65e-4951) and rounds to zero. The
  // tests against the limits come before any sum that could overflow.
  const long length = static_cast<long>(std::min<std::size_t>(digits.size(), 1'000'000'000));
  if (exponent10 > 4933) {
    return {Outcome::BeyondExtended, 0.0f};
  }
  if (exponent10 < -4951 - length) {
    return {Outcome::Single, 0.0f};
  }
  if (exponent10 + length - 1 >= 4933) {
    return {Outcome::BeyondExtended, 0.0f};
  }
  if (exponent10 + length <= -4951) {
    return {Outcome::Single, 0.0f};
  }
  const Quotient q = quotientOf(digits, exponent10);
  // The extended rounding: 64 bits below the top one, or the subnormals' quantum.
  const long top = widthOf(q) - 1 + q.exponent2;
  const long quantum = std::max(top - (kExtendedDigits - 1), kExtendedMinQuantum);
  const Extended x = roundQuotient(q, quantum);
  if (x.m != 0 && (64 - std::countl_zero(x.m)) + x.exponent2 > kExtendedMaxExponent) {
    return {Outcome::BeyondExtended, 0.0f};
  }
  return toSingle(x);
}

}  // namespace core
