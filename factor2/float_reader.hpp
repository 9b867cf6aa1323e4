// The number reader of factor2: the "%f" conversion into a binary32 value,
// written by hand. It passes over white space (empty lines too), takes an
// optional sign, INF or NAN directly after a sign, or decimal digits with at
// most one decimal point and an optional exponent part, and rounds the exact
// decimal value to binary32 by the program's rules. It takes its lines from a
// LineStream, byte by byte, so a line of any length is read whole in bounded
// memory and in one pass: white space and leading zeros cost nothing, and of
// the digits only as many are kept as the rounding needs. The console and the
// unit tests feed it alike.
#pragma once

#include "console/line_source.hpp"

namespace factor2 {

// What the reader made of the input.
struct FloatRead {
  enum class Outcome {
    Converted,   // `value` holds the number read
    NoNumber,    // the first character after the white space cannot start a number
    EndOfInput,  // the input ended before anything but white space
  };
  Outcome outcome = Outcome::EndOfInput;
  float value = 0.0f;  // the number when Converted, else 0
};

// Reads one number from `lines` as "%f" does: white space (blanks, tabs, line
// ends, empty lines) first, then the longest prefix of the line's rest that
// forms a number. The character after it and the rest of its line are left
// unread (passed over by the stream's next read).
FloatRead readFloat(console::LineStream& lines);

}  // namespace factor2
