// Fuzz target of factor1's reader of N. The input is cut into typed lines;
// the reader's result is compared with a plain reading by the rules of
// factor1's list-directed input (fuzz/support/list_items.hpp) and of its
// number: an item in apostrophes is a list-directed error; otherwise the item
// must match the form "[sign] digits with at most one point, at least one
// digit, [E|e|D|d [sign] digits | - digits]" (written below as a regular
// expression, not as the reader's scan); its digits are rounded exactly to
// binary64 (beyond it: a data-format error), a magnitude above the largest
// binary32 value is a data-format error, and the binary64 value is rounded
// again, to binary32.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <regex>
#include <string>

#include "factor1/reader.hpp"
#include "fuzz/support/exact_binary.hpp"
#include "fuzz/support/list_items.hpp"
#include "fuzz/support/rounding_steps.hpp"

namespace {

// The written exponent's magnitude is counted up to this: with at most 131
// digits in an item, 10^1000 times them overflows binary64 and 10^-1000
// times them rounds to zero, as any larger magnitude does.
constexpr std::int64_t kExponentCap = 1000;

// The value of a decimal item by the rules, or the data-format error.
fuzz::ListExpected numberValue(const std::string& item) {
  // sign, mantissa, then an exponent after a letter or after a minus sign.
  static const std::regex form(R"(([+-]?)(\d+\.?\d*|\.\d+)(?:[EeDd]([+-]?)(\d+)|(-)(\d+))?)");
  const fuzz::ListExpected malformed{std::string(fuzz::kDataFormatNumber)};
  std::smatch parts;
  if (!std::regex_match(item, parts, form)) {
    return malformed;
  }
  const bool negative = parts[1] == "-";
  std::string digits;
  std::int64_t fractionDigits = 0;
  bool afterPoint = false;
  for (const char c : parts[2].str()) {
    if (c == '.') {
      afterPoint = true;
    } else {
      digits += c;
      fractionDigits += afterPoint ? 1 : 0;
    }
  }
  const bool letterExponent = parts[4].matched;
  const std::string exponentDigits = letterExponent ? parts[4].str() : parts[6].str();
  const bool exponentNegative = letterExponent ? parts[3] == "-" : parts[5].matched;
  std::int64_t exponent = 0;
  for (const char c : exponentDigits) {
    exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
  }
  exponent = exponentNegative ? -exponent : exponent;

  const auto signedValue = [&](float m) { return fuzz::ListExpected{"Value", negative ? -m : m}; };
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    return signedValue(0.0f);
  }
  const fuzz::Quotient q = fuzz::decimalValue(digits.substr(first), exponent - fractionDigits);
  const fuzz::Rounded wide =
      fuzz::roundQuotient(q.numerator, q.denominator, fuzz::kBinary64, fuzz::Mode::NearestEven);
  if (wide.overflow || fuzz::toLongDouble(wide) > FLT_MAX) {
    return malformed;
  }
  return signedValue(
      fuzz::toFloat(fuzz::roundAgain(wide, fuzz::kBinary32, fuzz::Mode::NearestEven)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::checkListRead(
      data, size, [](console::LineSource& lines) { return factor1::readNumber(lines); },
      [](const std::string& item) {
        return item.front() == '\'' ? fuzz::ListExpected{std::string(fuzz::kListDirected)}
                                    : numberValue(item);
      });
  return 0;
}
