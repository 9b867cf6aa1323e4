// Fuzz target of factor4's number reader. The input is cut into typed lines;
// the reader's result is compared with a plain reading by the reader's rules:
// codes 0 to 32 skipped across lines, the item's first 64 characters, the
// accepted form (sign; digits with an optional point, not empty; an exponent
// in decimal or after "$" in hexadecimal, strictly between -4999 and 4999;
// nothing else), the digits written rounded exactly to extended precision
// (beyond its range: malformed), and that value rounded to binary32 (rounding
// beyond it: too large).
#include <cmath>
#include <cstdint>
#include <string>

#include "console/testing/doubles.hpp"
#include "factor4/number_reader.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/exact_binary.hpp"
#include "fuzz/support/input.hpp"
#include "fuzz/support/reader_check.hpp"

namespace {

using Outcome = factor4::NumberRead::Outcome;

struct Expected {
  Outcome outcome = Outcome::Number;
  float N = 0.0f;
  std::size_t linesTaken = 0;
};

// Whether c is a code from 0 to 32, which the reader skips and which ends an item.
bool isBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// The value of c as a digit in `base` (10 or 16), or -1.
int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  }
  return v < base ? v : -1;
}

// The reading of one item, already cut to 64 characters.
Expected itemValue(std::string_view item) {
  constexpr Expected kMalformed{Outcome::Malformed, 0.0f, 0};
  std::size_t p = 0;
  const bool negative = !item.empty() && item[0] == '-';
  if (!item.empty() && (item[0] == '+' || item[0] == '-')) {
    ++p;
  }
  std::string digits;
  std::int64_t fractionDigits = 0;
  bool mantissa = false;
  for (; p < item.size() && digitValue(item[p], 10) >= 0; ++p) {
    digits += item[p];
    mantissa = true;
  }
  if (p < item.size() && item[p] == '.') {
    mantissa = true;
    for (++p; p < item.size() && digitValue(item[p], 10) >= 0; ++p) {
      digits += item[p];
      ++fractionDigits;
    }
  }
  if (!mantissa) {
    return kMalformed;
  }
  std::int64_t exponent = 0;
  if (p < item.size() && (item[p] == 'e' || item[p] == 'E')) {
    ++p;
    const bool exponentNegative = p < item.size() && item[p] == '-';
    if (p < item.size() && (item[p] == '+' || item[p] == '-')) {
      ++p;
    }
    int base = 10;
    if (p < item.size() && item[p] == '$') {
      base = 16;
      ++p;
    }
    const std::size_t first = p;
    // Past a million the size no longer matters: the limit is 4999.
    for (; p < item.size() && digitValue(item[p], base) >= 0; ++p) {
      exponent = std::min<std::int64_t>(exponent * base + digitValue(item[p], base), 1'000'000);
    }
    if (p == first) {
      return kMalformed;
    }
    exponent = exponentNegative ? -exponent : exponent;
    if (exponent <= -4999 || exponent >= 4999) {
      return kMalformed;
    }
  }
  if (p != item.size()) {
    return kMalformed;
  }
  const auto signedValue = [&](float m) { return Expected{Outcome::Number, negative ? -m : m, 0}; };
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) {
    return signedValue(0.0f);
  }
  const fuzz::Quotient q =
      fuzz::decimalValue(digits.substr(firstNonZero), exponent - fractionDigits);
  const fuzz::Rounded extended =
      fuzz::roundQuotient(q.numerator, q.denominator, fuzz::kExtended, fuzz::Mode::NearestEven);
  if (extended.overflow) {
    return kMalformed;
  }
  // The extended value significand * 2^exponent, rounded again to binary32.
  const fuzz::Natural scaled = fuzz::Natural::fromU64(extended.significand)
                                   .shifted(std::max<std::int64_t>(extended.exponent, 0));
  const fuzz::Natural unit =
      fuzz::Natural::powerOfTwo(std::max<std::int64_t>(-extended.exponent, 0));
  const fuzz::Rounded single =
      fuzz::roundQuotient(scaled, unit, fuzz::kBinary32, fuzz::Mode::NearestEven);
  if (single.overflow) {
    return {Outcome::TooLarge, 0.0f, 0};
  }
  return signedValue(fuzz::toFloat(single));
}

// The result of reading `lines` by the rules.
Expected expectedRead(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) {
      ++start;
    }
    if (start == line.size()) {
      continue;
    }
    std::size_t end = start;
    while (end < line.size() && !isBlank(line[end]) && end - start < 64) {
      ++end;
    }
    Expected e = itemValue(line.substr(start, end - start));
    e.linesTaken = i + 1;
    return e;
  }
  return {Outcome::Number, 0.0f, lines.size()};
}

// The outcome's name.
const char* name(Outcome o) {
  switch (o) {
    case Outcome::Number:
      return "Number";
    case Outcome::Malformed:
      return "Malformed";
    case Outcome::TooLarge:
      return "TooLarge";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = fuzz::typedLines(data, size);
  console::testing::ScriptedLines source(lines);
  const factor4::NumberRead got = factor4::readNumber(source);
  const Expected want = expectedRead(lines);
  fuzz::expectSameRead(fuzz::asText(data, size), {name(got.outcome), got.N, source.taken()},
                       {name(want.outcome), want.N, want.linesTaken});
  return 0;
}
