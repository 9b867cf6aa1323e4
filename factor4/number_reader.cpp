// The number reader of factor4: the form check by hand, and the value by the C
// library. The typed decimal value is rounded once to the nearest extended
// value (64-bit significand, ties to even) by strtold, which glibc rounds
// correctly, and that value is then rounded to binary32 when it is stored as
// N, as the program's arithmetic does. An approximate extended value would not
// do: when it lands on the other side of a binary32 halfway point (9999999.5
// is one), the second rounding gives a different N.
#include "factor4/number_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace factor4 {
namespace {

// The smallest magnitude that overflows binary32 when rounded to it: the
// halfway point between the largest binary32 value and 2^128 (a tie there goes
// to the even 2^128, which is beyond the format).
constexpr long double kSingleOverflow = 0x1.ffffffp127L;

// The extended value nearest to digits * 10^exponent10, ties to even (the
// digits are decimal, possibly with leading zeros, possibly none: zero);
// nullopt when that value lies beyond the largest extended value. The process
// runs in the default rounding mode, to nearest.
std::optional<long double> nearestExtended(std::string_view digits, long exponent10) {
  // Digits and a decimal exponent only: no point, so no locale comes in.
  const std::string text =
      (digits.empty() ? std::string("0") : std::string(digits)) + "e" + std::to_string(exponent10);
  const long double value = std::strtold(text.c_str(), nullptr);
  if (std::isinf(value)) {
    return std::nullopt;
  }
  return value;
}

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
