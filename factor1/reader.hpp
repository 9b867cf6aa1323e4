// The list-directed reader of factor1, written by hand: it takes whole lines
// from a LineSource, passes over empty and blank lines, splits a line into
// items at blanks, tabs and commas (a slash ends the reading), and converts
// the first item. For N the item is a decimal number (E or D exponent, or a
// minus sign that starts the exponent part), converted by strtod to binary64,
// checked against the binary32 range and rounded to binary32; for the closing
// answer it is a signed whole number in decimal or in a radix form r#digits.
// A read that cannot give a value says which error it is: the program writes
// that error's report and ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/line_source.hpp"

namespace factor1 {

// An error of a read, as its report names it.
struct ReadError {
  std::string_view className;  // "Data format", "List directed" or "Operation"
  int classNumber = 0;         // shown as four hexadecimal digits
  int errorNumber = 0;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

namespace errors {
// N's item is not a decimal number, or its magnitude exceeds binary32.
inline constexpr ReadError kNotANumber{"Data format", 0x000E, 1236};
// A text in apostrophes (for N), or a repeat count that is not a whole number.
inline constexpr ReadError kListDirected{"List directed", 0x0011, 1283};
// The closing answer is not a whole number of 32 bits.
inline constexpr ReadError kNotAWholeNumber{"Data format", 0x000E, 1274};
// A line longer than kLongestLine characters.
inline constexpr ReadError kLineTooLong{"Data format", 0x000E, 1273};
// The input ended while a value was awaited.
inline constexpr ReadError kEndOfInput{"Operation", 0x0003, 1298};
}  // namespace errors

// The longest line, in characters (CP866 bytes), that a read accepts.
inline constexpr std::size_t kLongestLine = 132;

// What one read gave: a value, a null value (the variable keeps what it
// held), or an error.
template <class T>
struct ListRead {
  enum class Outcome { Value, Null, Failed };
  Outcome outcome = Outcome::Null;
  T value{};          // when Value
  ReadError error{};  // when Failed
};

using NumberRead = ListRead<float>;
using AnswerRead = ListRead<std::int32_t>;

// Reads N: the first item of the first line that is not blank, as a decimal
// number rounded to binary32. An item that holds no digit at all (a sign or a
// decimal point alone) is not a number.
NumberRead readNumber(console::LineSource& lines);

// Reads the closing answer: the first item of the first line that is not
// blank, as a signed 32-bit whole number, decimal or r#digits (r from 2 to 36).
AnswerRead readAnswer(console::LineSource& lines);

}  // namespace factor1
