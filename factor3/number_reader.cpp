// The number reader of factor3: the syntax and its limits by hand, the value
// by GNU MPFR. The decimal value is formed in extended precision: the digits
// times the power of ten, rounded once to the nearest value with a 64-bit
// significand; storing it as N then rounds it again, to binary32, as the
// program's arithmetic does (core/extended_decimal.hpp), the same on every
// machine.
#include "factor3/number_reader.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "core/extended_decimal.hpp"

namespace factor3 {
namespace {

static_assert(std::numeric_limits<float>::is_iec559, "N is IEEE 754 binary32");

using Outcome = NumberRead::Outcome;

// A count that has passed this can only break its limit: counting stops
// growing there, so no number of digits overflows it.
constexpr long kSaturation = 100'000;

// The value of c as a digit of the base (2 to 16, letters in either case),
// or -1 when it is none.
int digitValue(char c, int base) {
  int value = 0;
  const std::from_chars_result r = std::from_chars(&c, &c + 1, value, base);
  return r.ec == std::errc{} && r.ptr == &c + 1 ? value : -1;
}

bool isDecimalDigit(char c) {
  return digitValue(c, 10) >= 0;
}

// The character at k, or NUL past the end.
char at(std::string_view text, std::size_t k) {
  return k < text.size() ? text[k] : '\0';
}

// Reads what follows an "&": the base letter (or a digit: octal), the digits
// valid for the base, a value of 16 bits taken as signed.
NumberRead readBased(std::string_view text) {
  int base = 8;
  std::size_t pos = 1;
  switch (at(text, 0)) {
    case 'H':
    case 'h':
      base = 16;
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      break;
    case 'B':
    case 'b':
      base = 2;
      break;
    default:
      if (!isDecimalDigit(at(text, 0))) {
        return {Outcome::NoNumber, 0.0f};
      }
      pos = 0;  // the digit is the first of an octal number
      break;
  }
  const std::size_t start = pos;
  long value = 0;
  for (int v = digitValue(at(text, pos), base); v >= 0; v = digitValue(at(text, ++pos), base)) {
    value = std::min(value * base + v, kSaturation);
  }
  if (pos == start) {
    return {Outcome::NoNumber, 0.0f};
  }
  if (value > 65535) {
    return {Outcome::BasedNumberTooLarge, 0.0f};
  }
  // The 16 bits as a signed number: &HFFFF is -1.
  const long signedValue = value > 32767 ? value - 65536 : value;
  return {Outcome::Number, static_cast<float>(signedValue)};
}

// Reads a decimal number: sign, digits with an optional point, an optional
// exponent after E, e, D or d.
NumberRead readDecimal(std::string_view text) {
  std::size_t pos = 0;
  const bool negative = at(text, pos) == '-';
  if (at(text, pos) == '+' || at(text, pos) == '-') {
    ++pos;
  }
  std::string digits;
  long fractionDigits = 0;
  while (isDecimalDigit(at(text, pos))) {
    digits += text[pos++];
  }
  if (at(text, pos) == '.') {
    ++pos;
    while (isDecimalDigit(at(text, pos))) {
      digits += text[pos++];
      ++fractionDigits;
    }
  }
  if (digits.empty()) {
    return {Outcome::NoNumber, 0.0f};
  }
  long written = 0;
  const char letter = at(text, pos);
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++pos;
    const bool exponentNegative = at(text, pos) == '-';
    if (at(text, pos) == '+' || at(text, pos) == '-') {
      ++pos;
    }
    const std::size_t start = pos;
    while (isDecimalDigit(at(text, pos))) {
      written = std::min(written * 10 + (text[pos++] - '0'), kSaturation);
    }
    // An exponent letter without digits makes the whole line no number.
    if (pos == start) {
      return {Outcome::NoNumber, 0.0f};
    }
    if (exponentNegative) {
      written = -written;
    }
  }
  if (digits.size() > kMaxDigits) {
    return {Outcome::TooManyDigits, 0.0f};
  }
  if (written > kMaxWrittenExponent || written < -kMaxWrittenExponent) {
    return {Outcome::WrittenExponentTooLarge, 0.0f};
  }
  const long exponent = written - fractionDigits;
  if (exponent > kMaxExponent || exponent < -kMaxExponent) {
    return {Outcome::ExponentOutOfRange, 0.0f};
  }
  // At most 18 digits times 10^306 stays far inside the extended range, and
  // 10^-306 far above its smallest values: the extended value neither
  // overflows nor underflows here, so only binary32 can be exceeded.
  const core::ExtendedDecimal magnitude = core::decimalThroughExtended(digits, exponent);
  if (magnitude.outcome != core::ExtendedDecimal::Outcome::Single) {
    return {Outcome::TooLarge, 0.0f};
  }
  // Rounding to nearest is symmetric: the negated magnitude is the rounded negative value.
  return {Outcome::Number, negative ? -magnitude.value : magnitude.value};
}

}  // namespace

NumberRead readNumber(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    return {Outcome::NoNumber, 0.0f};
  }
  const std::string_view text = line.substr(start);
  if (text.front() == '&') {
    return readBased(text.substr(1));
  }
  return readDecimal(text);
}

}  // namespace factor3
