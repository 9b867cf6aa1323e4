// The number reader of factor4: the form check by hand, and the value by GNU
// MPFR. The typed decimal value is rounded once to the nearest extended value
// (64-bit significand, ties to even, the x87 extended exponent range), and
// that value is then rounded to binary32 when it is stored as N, as the
// program's arithmetic does (core/extended_decimal.hpp), the same on every
// machine. An approximate extended value would not do: when it lands on the
// other side of a binary32 halfway point (9999999.5 is one), the second
// rounding gives a different N.
#include "factor4/number_reader.hpp"

#include <algorithm>
#include <string>

#include "core/extended_decimal.hpp"

namespace factor4 {
namespace {

// Whether c is one of the digits 0 to 9.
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

  using Extended = core::ExtendedDecimal::Outcome;
  const core::ExtendedDecimal magnitude =
      core::decimalThroughExtended(digits, exponent - fractionDigits);
  if (magnitude.outcome == Extended::BeyondExtended) {
    return kMalformed;
  }
  if (magnitude.outcome == Extended::BeyondSingle) {
    return {NumberRead::Outcome::TooLarge, 0.0f};
  }
  // Rounding to nearest is symmetric: the negated magnitude is the rounded negative value.
  return {NumberRead::Outcome::Number, negative ? -magnitude.value : magnitude.value};
}

NumberRead readNumber(console::LineSource& lines) {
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
