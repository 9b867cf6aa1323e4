// factor1's list-directed reader: the search for the first item across lines,
// the repeat count, the decimal number's form (checked by hand and rewritten
// into the form strtod reads, so that strtod does only the correctly rounded
// conversion to binary64), and the closing answer's whole number.
#include "factor1/reader.hpp"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace factor1 {
namespace {

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "strtod converts to IEEE 754 binary64");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "N is IEEE 754 binary32");

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Characters that end an item; the end of the line ends it too.
bool endsItem(char c) {
  return isBlank(c) || c == ',' || c == '/';
}

// The first item of the input, after the repeat count is taken off.
struct FirstItem {
  enum class Kind { Text, Null, Failed };
  Kind kind = Kind::Null;
  std::string text;   // when Text: the value part, not empty
  ReadError error{};  // when Failed
};

// Finds the first item: lines that are empty or hold only blanks and tabs are
// passed over; a comma or a slash before any item gives a null value, as does
// a repeat count with nothing after its star ("3*"). The rest of the item's
// line is dropped.
FirstItem firstItem(console::LineSource& lines) {
  for (;;) {
    const std::optional<std::string> line = lines.nextLine();
    if (!line) {
      return {FirstItem::Kind::Failed, {}, errors::kEndOfInput};
    }
    if (line->size() > kLongestLine) {
      return {FirstItem::Kind::Failed, {}, errors::kLineTooLong};
    }
    std::size_t start = 0;
    while (start < line->size() && isBlank((*line)[start])) {
      ++start;
    }
    if (start == line->size()) {
      continue;
    }
    std::size_t end = start;
    while (end < line->size() && !endsItem((*line)[end])) {
      ++end;
    }
    if (end == start) {
      return {FirstItem::Kind::Null, {}, {}};
    }
    std::string item = line->substr(start, end - start);
    // r*v: the repeat count r is one or more decimal digits; only v is read.
    if (const std::size_t star = item.find('*'); star != std::string::npos) {
      bool whole = star > 0;
      for (std::size_t k = 0; k < star; ++k) {
        whole = whole && isDigit(item[k]);
      }
      if (!whole) {
        return {FirstItem::Kind::Failed, {}, errors::kListDirected};
      }
      item.erase(0, star + 1);
      if (item.empty()) {
        return {FirstItem::Kind::Null, {}, {}};
      }
    }
    return {FirstItem::Kind::Text, std::move(item), {}};
  }
}

// The decimal number of an item rewritten as strtod reads it
// ("[sign]digits[.digits]e[sign]digits"); nullopt when the item is not of the
// form: an optional sign, digits with at most one decimal point (at least one
// digit), and an optional exponent part. The exponent part is E, e, D or d, an
// optional sign and digits; a minus sign right after the digits also starts
// it, so 1.5-3 is 1.5E-3.
std::optional<std::string> decimalForStrtod(std::string_view item) {
  std::string out;
  std::size_t p = 0;
  if (p < item.size() && (item[p] == '+' || item[p] == '-')) {
    out += item[p++];
  }
  bool anyDigit = false;
  bool seenPoint = false;
  for (; p < item.size(); ++p) {
    const char c = item[p];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (isDigit(c)) {
      anyDigit = true;
    } else {
      break;
    }
    out += c;
  }
  if (!anyDigit) {
    return std::nullopt;
  }
  if (p == item.size()) {
    return out;
  }
  const char letter = item[p];
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++p;
    if (p < item.size() && (item[p] == '+' || item[p] == '-')) {
      out += 'e';
      out += item[p++];
    } else {
      out += 'e';
    }
  } else if (letter == '-') {
    out += "e-";
    ++p;
  } else {
    return std::nullopt;
  }
  if (p == item.size()) {
    return std::nullopt;
  }
  for (; p < item.size(); ++p) {
    if (!isDigit(item[p])) {
      return std::nullopt;
    }
    out += item[p];
  }
  return out;
}

// N from a decimal item: binary64 by strtod, the binary32 range check, then
// the rounding to binary32 (ties to even). The two roundings are the rule, not
// one correctly rounded step: a decimal just above a binary32 midpoint may
// become that midpoint in binary64 and then go to the even neighbour.
NumberRead numberOf(std::string_view item) {
  if (item.front() == '\'') {
    return {NumberRead::Outcome::Failed, 0.0f, errors::kListDirected};
  }
  const std::optional<std::string> decimal = decimalForStrtod(item);
  if (!decimal) {
    return {NumberRead::Outcome::Failed, 0.0f, errors::kNotANumber};
  }
  // The form is checked: strtod reads all of it. A result beyond binary64 is
  // an infinity, which the range check below refuses as well.
  const double value = std::strtod(decimal->c_str(), nullptr);
  if (!(std::abs(value) <= static_cast<double>(FLT_MAX))) {
    return {NumberRead::Outcome::Failed, 0.0f, errors::kNotANumber};
  }
  return {NumberRead::Outcome::Value, static_cast<float>(value), {}};
}

// The value of a digit 0-9, A-Z or a-z (10 to 35); -1 for any other character.
int digitValue(char c) {
  if (isDigit(c)) {
    return c - '0';
  }
  if (c >= 'A' && c <= 'Z') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 10;
  }
  return -1;
}

// The closing answer from its item: [sign]digits or [sign]r#digits.
AnswerRead answerOf(std::string_view item) {
  constexpr AnswerRead kNotWhole{AnswerRead::Outcome::Failed, 0, errors::kNotAWholeNumber};
  // One more than the largest magnitude: a negative answer may reach it.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::size_t p = 0;
  bool negative = false;
  if (item[p] == '+' || item[p] == '-') {
    negative = item[p] == '-';
    ++p;
  }
  // Digits of `radix` from p on, at least one; nullopt when another
  // character follows or the magnitude passes kLimit.
  const auto digitsFrom = [&item, &p](int radix) -> std::optional<std::int64_t> {
    const std::size_t first = p;
    std::int64_t magnitude = 0;
    for (; p < item.size(); ++p) {
      const int d = digitValue(item[p]);
      if (d < 0 || d >= radix) {
        break;
      }
      magnitude = magnitude * radix + d;
      if (magnitude > kLimit) {
        return std::nullopt;
      }
    }
    if (p == first) {
      return std::nullopt;
    }
    return magnitude;
  };
  std::optional<std::int64_t> magnitude = digitsFrom(10);
  if (magnitude && p < item.size() && item[p] == '#') {
    if (*magnitude < 2 || *magnitude > 36) {
      return kNotWhole;
    }
    ++p;
    magnitude = digitsFrom(static_cast<int>(*magnitude));
  }
  if (!magnitude || p != item.size()) {
    return kNotWhole;
  }
  const std::int64_t value = negative ? -*magnitude : *magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return kNotWhole;
  }
  return {AnswerRead::Outcome::Value, static_cast<std::int32_t>(value), {}};
}

// The read of one value: the first item's search, then `convert` on its text.
template <class Read, class Convert>
Read readWith(console::LineSource& lines, Convert convert) {
  FirstItem item = firstItem(lines);
  switch (item.kind) {
    case FirstItem::Kind::Failed:
      return {Read::Outcome::Failed, {}, item.error};
    case FirstItem::Kind::Null:
      return {Read::Outcome::Null, {}, {}};
    case FirstItem::Kind::Text:
      break;
  }
  return convert(item.text);
}

}  // namespace

NumberRead readNumber(console::LineSource& lines) {
  return readWith<NumberRead>(lines, numberOf);
}

AnswerRead readAnswer(console::LineSource& lines) {
  return readWith<AnswerRead>(lines, answerOf);
}

}  // namespace factor1
