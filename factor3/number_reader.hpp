// The lenient number reader of factor3, written by hand: it skips the blanks
// at the start of the typed line and reads one number there, a whole number
// after "&" in base 16, 8 or 2, or a decimal number with an optional exponent,
// and ignores the rest of the line. What does not form a number of these
// forms, or breaks one of their limits, reads as 0 and says which rule it
// broke; only a magnitude beyond binary32 is an error of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace factor3 {

// What the reader made of the line: a number, or which rule the line broke.
struct NumberRead {
  enum class Outcome {
    Number,                   // `N` holds the value rounded to binary32
    NoNumber,                 // no number of an accepted form starts the line: reads as 0
    TooManyDigits,            // a decimal number of more than kMaxDigits digits: reads as 0
    WrittenExponentTooLarge,  // an exponent written beyond kMaxWrittenExponent: reads as 0
    ExponentOutOfRange,       // the resulting exponent beyond kMaxExponent: reads as 0
    BasedNumberTooLarge,      // an "&" number above 65535: reads as 0
    TooLarge,                 // a magnitude beyond binary32: run-time error 6
  };
  Outcome outcome = Outcome::NoNumber;
  float N = 0.0f;  // the number when Outcome::Number, else 0
};

// The limits of a decimal number: digits in all (leading zeros count), the
// exponent's magnitude as written, and the magnitude of the exponent once
// the fraction digits are accounted for.
inline constexpr std::size_t kMaxDigits = 18;
inline constexpr long kMaxWrittenExponent = 324;
inline constexpr long kMaxExponent = 306;

// Reads the number at the start of a typed line (after its blanks).
NumberRead readNumber(std::string_view line);

}  // namespace factor3
