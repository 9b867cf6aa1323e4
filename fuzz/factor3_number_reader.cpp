// Fuzz target of factor3's lenient number reader. The whole input is the
// typed line; the reader's result is compared with a plain reading by the
// reader's rules: blanks first; after "&" a base letter (H; O or Q; B; either
// case) or an octal digit, the digits valid for the base (at least one), a
// value up to 65535 taken as a signed 16-bit number; otherwise a decimal
// number at the start of the line (taken by a regular expression, not by the
// reader's scan), at most 18 digits, a written exponent of at most 324 and a
// resulting one from -306 to 306, its digits rounded exactly to extended
// precision and that value again to binary32 (rounding beyond binary32: too
// large). The rest of the line is ignored; anything else reads as 0, and the
// outcome says which rule the line broke, the syntax's first.
#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>

#include "factor3/number_reader.hpp"
#include "fuzz/support/exact_binary.hpp"
#include "fuzz/support/input.hpp"
#include "fuzz/support/reader_check.hpp"
#include "fuzz/support/rounding_steps.hpp"

namespace {

using Outcome = factor3::NumberRead::Outcome;

struct Expected {
  Outcome outcome = Outcome::NoNumber;
  float N = 0.0f;
};

// The value of c as a digit of `base` (2, 8, 10 or 16), or -1.
int digitOf(char c, int base) {
  const std::size_t at = std::string_view("0123456789abcdef0123456789ABCDEF").find(c);
  const int v = at == std::string_view::npos ? 16 : static_cast<int>(at % 16);
  return v < base ? v : -1;
}

// The number after "&" (`text` starts after it).
Expected basedNumber(std::string_view text) {
  int base = 8;
  if (!text.empty()) {
    switch (text.front()) {
      case 'H':
      case 'h':
        base = 16;
        text.remove_prefix(1);
        break;
      case 'B':
      case 'b':
        base = 2;
        text.remove_prefix(1);
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        text.remove_prefix(1);
        break;
      default:
        if (digitOf(text.front(), 10) < 0) {
          return {Outcome::NoNumber, 0.0f};
        }
    }
  }
  std::size_t count = 0;
  std::uint32_t value = 0;
  for (; count < text.size() && digitOf(text[count], base) >= 0; ++count) {
    value = std::min<std::uint32_t>(value * base + digitOf(text[count], base), 65536);
  }
  if (count == 0) {
    return {Outcome::NoNumber, 0.0f};
  }
  if (value > 65535) {
    return {Outcome::BasedNumberTooLarge, 0.0f};
  }
  return {Outcome::Number, static_cast<float>(value >= 32768 ? int(value) - 65536 : int(value))};
}

// The decimal number at the start of `text`.
Expected decimalNumber(const std::string& text) {
  static const std::regex form(R"(([+-]?)(\d*)(?:\.(\d*))?(?:[EeDd]([+-]?)(\d*))?)");
  std::smatch parts;
  std::regex_search(text, parts, form, std::regex_constants::match_continuous);
  const std::string digits = parts[2].str() + parts[3].str();
  const bool letter = parts[5].matched;
  if (digits.empty() || (letter && parts[5].length() == 0)) {
    return {Outcome::NoNumber, 0.0f};
  }
  if (digits.size() > 18) {
    return {Outcome::TooManyDigits, 0.0f};
  }
  // Past 100000 the written exponent has broken its limit whatever it is.
  std::int64_t written = 0;
  for (const char c : parts[5].str()) {
    written = std::min<std::int64_t>(written * 10 + (c - '0'), 100000);
  }
  written = parts[4] == "-" ? -written : written;
  if (written > 324 || written < -324) {
    return {Outcome::WrittenExponentTooLarge, 0.0f};
  }
  const std::int64_t exponent = written - parts[3].length();
  if (exponent > 306 || exponent < -306) {
    return {Outcome::ExponentOutOfRange, 0.0f};
  }
  const bool negative = parts[1] == "-";
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    return {Outcome::Number, negative ? -0.0f : 0.0f};
  }
  const fuzz::Quotient q = fuzz::decimalValue(digits.substr(first), exponent);
  const fuzz::Rounded extended =
      fuzz::roundQuotient(q.numerator, q.denominator, fuzz::kExtended, fuzz::Mode::NearestEven);
  const fuzz::Rounded single = fuzz::roundAgain(extended, fuzz::kBinary32, fuzz::Mode::NearestEven);
  if (single.overflow) {
    return {Outcome::TooLarge, 0.0f};
  }
  const float magnitude = fuzz::toFloat(single);
  return {Outcome::Number, negative ? -magnitude : magnitude};
}

// The reading of `line` by the rules.
Expected expectedRead(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    return {Outcome::NoNumber, 0.0f};
  }
  if (line[start] == '&') {
    return basedNumber(line.substr(start + 1));
  }
  return decimalNumber(std::string(line.substr(start)));
}

// The outcome's name.
const char* name(Outcome o) {
  switch (o) {
    case Outcome::Number:
      return "Number";
    case Outcome::NoNumber:
      return "NoNumber";
    case Outcome::TooManyDigits:
      return "TooManyDigits";
    case Outcome::WrittenExponentTooLarge:
      return "WrittenExponentTooLarge";
    case Outcome::ExponentOutOfRange:
      return "ExponentOutOfRange";
    case Outcome::BasedNumberTooLarge:
      return "BasedNumberTooLarge";
    case Outcome::TooLarge:
      return "TooLarge";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = fuzz::asText(data, size);
  const factor3::NumberRead got = factor3::readNumber(line);
  const Expected want = expectedRead(line);
  fuzz::expectSameRead(line, {name(got.outcome), got.N, 1}, {name(want.outcome), want.N, 1});
  return 0;
}
