// The "%f" reader of factor2: the scanner for the number's form by hand, a
// byte at a time, and the reader's binary32 rules by the C library's correctly
// rounded conversions of the digits it kept (glibc rounds strtof and strtod
// correctly in every rounding mode). Digits beyond the first 800 significant
// ones only tell whether something non-zero follows, which is all any rounding
// here needs: no binary32 rounding boundary and none of the powers of two the
// rules compare with has that many significant digits. So whatever the length
// of the line, the reader holds at most 801 digits and a few counts.
#include "factor2/float_reader.hpp"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

// ARM's software floating point (armel) has no rounding modes to rely on
// either: on a processor without floating-point hardware fesetround fails,
// and the C library's strtof rounds an overflow through the software
// arithmetic, which keeps to nearest.
#if defined(__SOFTFP__) && !defined(FACTOR_NO_ROUNDING_MODES)
#define FACTOR_NO_ROUNDING_MODES
#endif
#ifdef FACTOR_NO_ROUNDING_MODES
#include "core/extended_exact.hpp"
#endif

namespace factor2 {
namespace {

constexpr std::size_t kKeptDigits = 800;
// Where the counts of a number's bytes (its exponent, its leading zeros, its
// digits past those kept) stop: no input is that long, as reading it would
// take years, and sums of such counts stay far inside 64 bits.
constexpr std::int64_t kCountCap = 100'000'000'000'000'000;
static_assert(kCountCap < std::numeric_limits<std::int64_t>::max() / 16);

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

// The form of "%f" taken one byte at a time, as the bytes come: a sign, INF or
// NAN directly after a sign, digits with at most one decimal point, and an
// exponent part. Each byte either continues the form or ends it; the number is
// the longest prefix taken that forms one (an "e" and its sign without a digit
// after them are no exponent part).
class NumberScanner {
 public:
  // Takes the next byte; false when it cannot continue the form, which then
  // ends before it.
  bool take(char c) {
    switch (state_) {
      case State::Start:
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          state_ = State::AfterSign;
          return true;
        }
        state_ = State::Mantissa;
        return mantissa(c);
      case State::AfterSign:
        // INF and NAN are numbers only directly after a sign.
        if (c == 'I' || c == 'N') {
          word_ = c == 'I' ? "INF" : "NAN";
          matched_ = 1;
          state_ = State::Word;
          return true;
        }
        state_ = State::Mantissa;
        return mantissa(c);
      case State::Word:
        if (matched_ < word_.size() && c == word_[matched_]) {
          ++matched_;
          return true;
        }
        return false;
      case State::Mantissa:
        return mantissa(c);
      case State::ExponentMark:
        if (c == '+' || c == '-') {
          exponentNegative_ = c == '-';
          state_ = State::ExponentSign;
          return true;
        }
        return exponentDigit(c);
      case State::ExponentSign:
      case State::ExponentDigits:
        return exponentDigit(c);
    }
    return false;
  }

  // The number the bytes taken form, or NoNumber.
  FloatRead result() const {
    const auto withSign = [this](float magnitude) {
      return FloatRead{FloatRead::Outcome::Converted, negative_ ? -magnitude : magnitude};
    };
    if (state_ == State::Word) {
      if (matched_ < word_.size()) {
        return {FloatRead::Outcome::NoNumber, 0.0f};
      }
      return withSign(word_ == "INF" ? std::numeric_limits<float>::infinity()
                                     : std::numeric_limits<float>::quiet_NaN());
    }
    if (!anyDigit_) {
      return {FloatRead::Outcome::NoNumber, 0.0f};
    }
    if (digits_.empty()) {
      return withSign(0.0f);
    }
    std::string digits = digits_;
    std::int64_t scale = scale_;
    if (state_ == State::ExponentDigits) {
      scale += exponentNegative_ ? -exponent_ : exponent_;
    }
    if (sticky_) {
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

 private:
  enum class State {
    Start,           // nothing taken
    AfterSign,       // a sign
    Word,            // a sign and the first letters of INF or NAN
    Mantissa,        // digits and a decimal point
    ExponentMark,    // digits, then "e" or "E"
    ExponentSign,    // ... and the exponent's sign
    ExponentDigits,  // ... and at least one digit of the exponent
  };

  // Takes a byte of the digits and the decimal point, or the "e" after them.
  bool mantissa(char c) {
    if (c == '.' && !seenPoint_) {
      seenPoint_ = true;
      return true;
    }
    if ((c == 'e' || c == 'E') && anyDigit_) {
      state_ = State::ExponentMark;
      return true;
    }
    if (!isDigit(c)) {
      return false;
    }
    anyDigit_ = true;
    // Significant digits (leading zeros dropped) and the power of ten of the
    // last one kept; digits past kKeptDigits only leave a sticky 1 behind.
    if (digits_.empty() && c == '0') {
      count(scale_, seenPoint_ ? -1 : 0);
    } else if (digits_.size() < kKeptDigits) {
      digits_.push_back(c);
      count(scale_, seenPoint_ ? -1 : 0);
    } else {
      sticky_ = sticky_ || c != '0';
      count(scale_, seenPoint_ ? 0 : 1);
    }
    return true;
  }

  // Takes a digit of the exponent part.
  bool exponentDigit(char c) {
    if (!isDigit(c)) {
      return false;
    }
    state_ = State::ExponentDigits;
    exponent_ = std::min(kCountCap, exponent_ * 10 + (c - '0'));
    return true;
  }

  // Adds `step` to a count of bytes, which stops at the cap.
  static void count(std::int64_t& value, int step) {
    value = std::clamp<std::int64_t>(value + step, -kCountCap, kCountCap);
  }

  State state_ = State::Start;
  bool negative_ = false;
  std::string_view word_;
  std::size_t matched_ = 0;
  std::string digits_;
  std::int64_t scale_ = 0;
  bool sticky_ = false;
  bool anyDigit_ = false;
  bool seenPoint_ = false;
  bool exponentNegative_ = false;
  std::int64_t exponent_ = 0;
};

}  // namespace

FloatRead readFloat(console::LineStream& lines) {
  while (lines.nextLine()) {
    bool started = false;
    NumberScanner number;
    for (std::string_view piece = lines.nextPiece(); !piece.empty(); piece = lines.nextPiece()) {
      for (const char c : piece) {
        if (!started && isWhiteSpace(c)) {
          continue;
        }
        started = true;
        if (!number.take(c)) {
          return number.result();
        }
      }
    }
    if (started) {
      return number.result();
    }
    // An empty or blank line is no answer: the reader waits for the next one.
  }
  return {FloatRead::Outcome::EndOfInput, 0.0f};
}

}  // namespace factor2
