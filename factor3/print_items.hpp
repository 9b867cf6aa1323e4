// The four print operations that every report row of factor3 is made of: a
// text item (with its fit check), a number item (a blank or minus, the
// digits, a blank, written as a text item), a zone step to the next
// 14-column print zone (or a line end where that zone would start at column
// 70 or further right), and a line end. The list layouts, five entries or
// three to a row and the rows a zone step ends, follow from these alone.
#pragma once

#include <string>
#include <string_view>

#include "console/text_screen.hpp"

namespace factor3 {

// The text of a number item: a blank for a value of 0 or more ("-" for a
// negative one), the decimal digits without leading zeros, and a blank.
std::string numberText(float value);

class PrintItems {
 public:
  static constexpr int kZoneWidth = 14;

  explicit PrintItems(console::TextScreen& screen) : screen_(screen) {}

  // Writes a text with no control characters, after a line end when it
  // would not fit in the columns left on the row.
  void textItem(std::string_view cp866);
  // Writes the number's text as a text item.
  void numberItem(float value);
  // Writes blanks up to the next zone start, or a line end when that zone
  // would start at column 70 or further right (its 14 columns would not fit).
  void zoneStep();
  // Moves the cursor to column 0 of the next row.
  void lineEnd();

 private:
  console::TextScreen& screen_;
};

}  // namespace factor3
