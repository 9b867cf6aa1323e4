// The "%f" reader of factor2: the scanner for the number's form and an exact
// decimal-to-binary32 conversion. The conversion works on big integers, so
// that no intermediate rounding (as through a double) can move a value across
// a rounding boundary; digits beyond the first 800 significant ones only tell
// whether something non-zero follows, which is all the rounding needs.
#include "factor2/float_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace factor2 {
namespace {

// A non-negative big integer, 32-bit limbs, least significant first, no
// leading zero limbs.
class BigUint {
 public:
  // this = this * factor + addend.
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    trim();
  }

  // The value times 2^bits.
  BigUint shiftedLeft(std::int64_t bits) const {
    BigUint r;
    if (limbs_.empty()) {
      return r;
    }
    const auto whole = static_cast<std::size_t>(bits / 32);
    const auto part = static_cast<unsigned>(bits % 32);
    r.limbs_.assign(whole, 0);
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

  // this = this - other; precondition: other <= this.
  void subtract(const BigUint& other) {
    std::int64_t borrow = 0;
    for (std::size_t k = 0; k < limbs_.size(); ++k) {
      std::int64_t t = std::int64_t{limbs_[k]} - borrow;
      if (k < other.limbs_.size()) {
        t -= other.limbs_[k];
      }
      borrow = t < 0 ? 1 : 0;
      limbs_[k] = static_cast<std::uint32_t>(t + (borrow << 32));
    }
    trim();
  }

  // The number of bits up to the highest set bit (0 for zero).
  std::int64_t bitLength() const {
    if (limbs_.empty()) {
      return 0;
    }
    std::int64_t n = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) {
      ++n;
    }
    return n;
  }

  // -1, 0 or 1 as a is below, equal to or above b.
  friend int compare(const BigUint& a, const BigUint& b) {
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
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
      limbs_.pop_back();
    }
  }
  std::vector<std::uint32_t> limbs_;
};

constexpr std::size_t kKeptDigits = 800;
constexpr std::int64_t kExponentCap = 1'000'000'000;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The binary32 value of digits * 10^scale by the reader's rules: rounded to
// nearest with ties to even; from 2^127 up cut toward zero; from 2^128 up
// infinity; non-zero below 2^-149 zero. `digits` starts with a non-zero digit
// and has at most kKeptDigits + 1 digits.
float toBinary32(const std::string& digits, std::int64_t scale) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // The value lies in [10^L, 10^(L+1)); 10^39 > 2^128 and 10^-46 < 2^-149.
  const std::int64_t L = static_cast<std::int64_t>(digits.size()) - 1 + scale;
  if (L >= 39) {
    return kInfinity;
  }
  if (L <= -47) {
    return 0.0f;
  }
  BigUint num;
  for (const char c : digits) {
    num.multiplyAdd(10, static_cast<std::uint32_t>(c - '0'));
  }
  BigUint den;
  den.multiplyAdd(1, 1);
  for (std::int64_t e = scale; e > 0; --e) {
    num.multiplyAdd(10, 0);
  }
  for (std::int64_t e = scale; e < 0; ++e) {
    den.multiplyAdd(10, 0);
  }
  // num * 2^a compared with den * 2^b, for a, b >= 0 given as one shift.
  const auto compareScaled = [&](std::int64_t shift) {
    return shift >= 0 ? compare(num, den.shiftedLeft(shift))
                      : compare(num.shiftedLeft(-shift), den);
  };
  // k = floor(log2(value)), one of two neighbours of the bit-length difference.
  std::int64_t k = num.bitLength() - den.bitLength();
  if (compareScaled(k) < 0) {
    --k;
  }
  if (k >= 128) {
    return kInfinity;
  }
  if (k < -149) {
    return 0.0f;
  }
  // The unit of the last significand bit at this magnitude.
  const std::int64_t u = std::max<std::int64_t>(k - 23, -149);
  BigUint rest = u < 0 ? num.shiftedLeft(-u) : num;
  const BigUint unit = u > 0 ? den.shiftedLeft(u) : den;
  // Q = floor(value / 2^u) < 2^25, by binary long division.
  std::uint32_t Q = 0;
  for (int bit = 24; bit >= 0; --bit) {
    const BigUint step = unit.shiftedLeft(bit);
    if (compare(rest, step) >= 0) {
      rest.subtract(step);
      Q |= std::uint32_t{1} << bit;
    }
  }
  if (k < 127) {
    // Round to nearest, ties to even; Q may become 2^24, still exact as a float.
    const int half = compare(rest.shiftedLeft(1), unit);
    if (half > 0 || (half == 0 && (Q & 1u) != 0)) {
      ++Q;
    }
  }
  // Q <= 2^24 and the result is representable, so both steps are exact.
  return std::ldexp(static_cast<float>(Q), static_cast<int>(u));
}

// Converts the start of `text` as "%f" does, with no white space skipped.
FloatRead convertNumberAt(std::string_view text) {
  std::size_t p = 0;
  bool negative = false;
  bool signedNumber = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    signedNumber = true;
    ++p;
  }
  const auto withSign = [&](float magnitude) {
    return FloatRead{FloatRead::Outcome::Converted, negative ? -magnitude : magnitude};
  };
  // INF and NAN are numbers only directly after a sign.
  if (signedNumber && text.substr(p, 3) == "INF") {
    return withSign(std::numeric_limits<float>::infinity());
  }
  if (signedNumber && text.substr(p, 3) == "NAN") {
    return withSign(std::numeric_limits<float>::quiet_NaN());
  }

  // Significant digits (leading zeros dropped) and the power of ten of the
  // last one kept; digits past kKeptDigits only leave a sticky 1 behind.
  std::string digits;
  std::int64_t scale = 0;
  bool sticky = false;
  bool anyDigit = false;
  bool seenPoint = false;
  for (; p < text.size(); ++p) {
    const char c = text[p];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (!isDigit(c)) {
      break;
    }
    anyDigit = true;
    if (digits.empty() && c == '0') {
      scale -= seenPoint ? 1 : 0;
      continue;
    }
    if (digits.size() < kKeptDigits) {
      digits.push_back(c);
      scale -= seenPoint ? 1 : 0;
    } else {
      sticky = sticky || c != '0';
      scale += seenPoint ? 0 : 1;
    }
  }
  if (!anyDigit) {
    return {FloatRead::Outcome::NoNumber, 0.0f};
  }
  // An exponent part counts only when at least one digit follows "e" and its sign.
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t e = p + 1;
    bool exponentNegative = false;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
      exponentNegative = text[e] == '-';
      ++e;
    }
    if (e < text.size() && isDigit(text[e])) {
      std::int64_t exponent = 0;
      for (; e < text.size() && isDigit(text[e]); ++e) {
        exponent = std::min(kExponentCap, exponent * 10 + (text[e] - '0'));
      }
      scale += exponentNegative ? -exponent : exponent;
    }
  }
  if (digits.empty()) {
    return withSign(0.0f);
  }
  if (sticky) {
    // A value just above the kept digits: no rounding boundary lies between.
    digits.push_back('1');
    scale -= 1;
  }
  while (digits.back() == '0') {
    digits.pop_back();
    ++scale;
  }
  return withSign(toBinary32(digits, scale));
}

}  // namespace

FloatRead readFloat(LineSource& lines) {
  for (;;) {
    const std::optional<std::string> line = lines.nextLine();
    if (!line) {
      return {FloatRead::Outcome::EndOfInput, 0.0f};
    }
    const std::string_view text = *line;
    const auto start = std::find_if_not(text.begin(), text.end(), isWhiteSpace);
    if (start != text.end()) {
      return convertNumberAt(text.substr(static_cast<std::size_t>(start - text.begin())));
    }
    // An empty or blank line is no answer: the reader waits for the next one.
  }
}

}  // namespace factor2
