// The text screen as a program writes it: CP866 bytes at the cursor, a line
// end, the cursor one column left, and the cursor's column. The console
// implements it on the terminal; the tests implement it on a screen model, so
// a program's layouts and echoes are checked without a terminal.
#pragma once

#include <string_view>

namespace console {

class TextScreen {
 public:
  // The columns of a row, 0 to 79.
  static constexpr int kColumns = 80;

  virtual ~TextScreen() = default;
  // Writes CP866 bytes at the cursor; a character in column 79 sends the
  // cursor to column 0 of the next row at once.
  virtual void write(std::string_view cp866) = 0;
  // Moves the cursor to column 0 of the next row (CR LF).
  virtual void lineEnd() = 0;
  // Moves the cursor one column left; column 0 goes to column 79 of the row
  // above, and at row 0, column 0 the cursor stays.
  virtual void cursorLeft() = 0;
  // The cursor's column, 0 to 79.
  virtual int cursorColumn() const = 0;
};

}  // namespace console
