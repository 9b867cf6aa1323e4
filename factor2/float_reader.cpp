// The "%f" reader of factor2: the scanner for the number's form by hand, and
// the reader's binary32 rules by the C library's correctly rounded conversions
// of the digits it kept (glibc rounds strtof and strtod correctly in every
// rounding mode). Digits beyond the first 800 significant ones only tell
// whether something non-zero follows, which is all any rounding here needs: no
// binary32 rounding boundary and none of the powers of two the rules compare
// with has that many significant digits.
#include "factor2/float_reader.hpp"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#ifdef FACTOR_NO_ROUNDING_MODES
#include "core/extended_exact.hpp"
#endif

namespace factor2 {
namespace {

constexpr std::size_t kKeptDigits = 800;
constexpr std::int64_t kExponentCap = 1'000'000'000;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `convert` called in the rounding mode `mode`; the mode in force is back afterwards.
template <class Convert>
auto inRoundingMode(int mode, Convert convert) {
  const int saved = std::fegetround();
  std::fesetround(mode);
  const auto value = convert();
  std::fesetround(saved);
  return value;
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
#ifdef FACTOR_NO_ROUNDING_MODES
  // WebAssembly has no rounding modes to set: the exact conversion gives the
  // same values (|scale| is below 900 here, so it fits a long anywhere).
  using core::SingleRounding;
  const long exponent = static_cast<long>(scale);
  const core::DecimalSingle exact =
      core::decimalToSingle(digits, exponent, SingleRounding::TowardZero);
  if (exact.floorLog2 >= 128) {
    return kInfinity;
  }
  if (exact.floorLog2 < -149) {
    return 0.0f;
  }
  if (exact.floorLog2 >= 127) {
    return exact.value;
  }
  return core::decimalToSingle(digits, exponent, SingleRounding::NearestEven).value;
#else
  // Digits and a decimal exponent only: no point, so no locale comes in.
  const std::string text = digits + "e" + std::to_string(scale);
  // Two rules are no rounding (from 2^128 up infinity, below 2^-149 zero, where
  // nearest would give 2^-149 above 2^-150): they compare the value with powers
  // of two, and its binary64 conversion toward zero lies on the same side of
  // every power of two that binary64 holds, so these comparisons are exact.
  const double cut =
      inRoundingMode(FE_TOWARDZERO, [&] { return std::strtod(text.c_str(), nullptr); });
  if (cut >= 0x1p128) {
    return kInfinity;
  }
  if (cut < 0x1p-149) {
    return 0.0f;
  }
  // From 2^127 up the cut is toward zero, so the magnitude never rounds up to 2^128.
  const int mode = cut >= 0x1p127 ? FE_TOWARDZERO : FE_TONEAREST;
  return inRoundingMode(mode, [&] { return std::strtof(text.c_str(), nullptr); });
#endif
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

FloatRead readFloat(console::LineSource& lines) {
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
