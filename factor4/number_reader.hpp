// The number reader of factor4, written by hand. It skips blanks and line ends
// across typed lines, takes the first 64 characters of the item that follows,
// checks them against the accepted form (sign, digits with an optional point,
// an exponent in decimal or, after "$", in hexadecimal), builds the value in
// extended precision and rounds it to binary32. The lines come from a
// LineSource, so the program's line editor and the unit tests feed it alike.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/line_source.hpp"

namespace factor4 {

// What the reader made of the input: a number, or which failure.
struct NumberRead {
  enum class Outcome {
    Number,     // `N` holds the value rounded to binary32
    Malformed,  // not of the accepted form, or beyond the extended range: fatal error 106
    TooLarge,   // a magnitude that does not fit binary32: fatal error 205
  };
  Outcome outcome = Outcome::Number;
  float N = 0.0f;  // the number when Outcome::Number, else 0
};

// The number of characters of an item that the reader looks at.
inline constexpr std::size_t kItemLength = 64;

// Converts one item (characters of codes above 32, at most kItemLength) to N.
NumberRead convertItem(std::string_view item);

// Reads one number: skips codes 0 to 32 across lines, converts the first
// kItemLength characters of the item that follows and drops the rest of its
// line. Input that ends before any item reads as the number 0.
NumberRead readNumber(console::LineSource& lines);

}  // namespace factor4
