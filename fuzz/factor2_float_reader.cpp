// Fuzz target of factor2's "%f" reader. The input is cut into typed lines,
// handed over in pieces whose size the input's length sets; the reader's
// result is compared with a plain reading of the same lines by
// the reader's rules: white space first (empty lines too), a sign, INF or NAN
// only right after a sign, digits with at most one point and an exponent part
// that counts only with a digit, and the binary32 value from the exact
// rounding of the digits written (nearest, ties to even; from 2^127 up cut
// toward zero; from 2^128 up infinity; non-zero below 2^-149 zero).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "console/testing/doubles.hpp"
#include "factor2/float_reader.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/exact_binary.hpp"
#include "fuzz/support/input.hpp"
#include "fuzz/support/reader_check.hpp"

namespace {

using Outcome = factor2::FloatRead::Outcome;

struct Expected {
  Outcome outcome = Outcome::EndOfInput;
  float value = 0.0f;
  std::size_t linesTaken = 0;
};

// Whether c is one of the digits 0 to 9.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The white space "%f" passes over.
bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The magnitude digits * 10^power10 (digits without leading zeros, not empty)
// as a binary32 value by the reader's rules.
float magnitude(const std::string& digits, std::int64_t power10) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // The value lies in [10^d, 10^(d+1)): 10^39 > 2^128 and 10^-46 < 2^-149.
  const std::int64_t d = static_cast<std::int64_t>(digits.size()) - 1 + power10;
  if (d >= 39) {
    return kInfinity;
  }
  if (d < -46) {
    return 0.0f;
  }
  const fuzz::Quotient q = fuzz::decimalValue(digits, power10);
  const std::int64_t k = fuzz::floorLog2(q.numerator, q.denominator);
  if (k >= 128) {
    return kInfinity;
  }
  if (k < -149) {
    return 0.0f;
  }
  const fuzz::Rounded r =
      fuzz::roundQuotient(q.numerator, q.denominator, fuzz::kBinary32,
                          k >= 127 ? fuzz::Mode::TowardZero : fuzz::Mode::NearestEven);
  FUZZ_EXPECT(!r.overflow, "reference: below 2^128 no rounding overflows");
  return fuzz::toFloat(r);
}

// The number at the start of `text` (white space already passed over).
Expected numberAt(std::string_view text) {
  std::size_t p = 0;
  bool negative = false;
  const bool signedNumber = !text.empty() && (text[0] == '+' || text[0] == '-');
  if (signedNumber) {
    negative = text[0] == '-';
    ++p;
  }
  const auto signedValue = [&](float m) {
    return Expected{Outcome::Converted, negative ? -m : m, 0};
  };
  if (signedNumber && text.substr(p, 3) == "INF") {
    return signedValue(std::numeric_limits<float>::infinity());
  }
  if (signedNumber && text.substr(p, 3) == "NAN") {
    return signedValue(std::numeric_limits<float>::quiet_NaN());
  }
  std::string digits;
  std::int64_t fractionDigits = 0;
  for (; p < text.size() && isDigit(text[p]); ++p) {
    digits += text[p];
  }
  if (p < text.size() && text[p] == '.') {
    for (++p; p < text.size() && isDigit(text[p]); ++p) {
      digits += text[p];
      ++fractionDigits;
    }
  }
  if (digits.empty()) {
    return {Outcome::NoNumber, 0.0f, 0};
  }
  // The exponent part; beyond ten million its size no longer matters, since
  // the whole input has fewer digits than that.
  std::int64_t exponent = 0;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t e = p + 1;
    const bool exponentNegative = e < text.size() && text[e] == '-';
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) {
      ++e;
    }
    for (; e < text.size() && isDigit(text[e]); ++e) {
      exponent = std::min<std::int64_t>(exponent * 10 + (text[e] - '0'), 10'000'000);
    }
    exponent = exponentNegative ? -exponent : exponent;
  }
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) {
    return signedValue(0.0f);
  }
  return signedValue(magnitude(digits.substr(firstNonZero), exponent - fractionDigits));
}

// The result of reading `lines` by the rules.
Expected expectedRead(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::size_t start = 0;
    while (start < line.size() && isWhite(line[start])) {
      ++start;
    }
    if (start < line.size()) {
      Expected e = numberAt(std::string_view(line).substr(start));
      e.linesTaken = i + 1;
      return e;
    }
  }
  return {Outcome::EndOfInput, 0.0f, lines.size()};
}

// The outcome's name.
const char* name(Outcome o) {
  switch (o) {
    case Outcome::Converted:
      return "Converted";
    case Outcome::NoNumber:
      return "NoNumber";
    case Outcome::EndOfInput:
      return "EndOfInput";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = fuzz::typedLines(data, size);
  // The lines come in pieces of 1 to 8 bytes, or whole, by the input's size.
  const std::size_t piece = size % 9 == 0 ? std::string::npos : size % 9;
  console::testing::ScriptedLineStream source(lines, piece);
  const factor2::FloatRead got = factor2::readFloat(source);
  const Expected want = expectedRead(lines);
  fuzz::expectSameRead(fuzz::asText(data, size), {name(got.outcome), got.value, source.taken()},
                       {name(want.outcome), want.value, want.linesTaken});
  return 0;
}
