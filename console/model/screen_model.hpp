// The PC text screen as plain data: 80 x 25 cells of CP866 codes and a cursor,
// moved exactly as a PC teletype moves it. It does no I/O, so program layouts
// can be checked against it in unit tests, and the console keeps one to know
// where the terminal's cursor stands.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_screen.hpp"

namespace console {

namespace testing {
struct ScreenModelAccess;
}  // namespace testing

class ScreenModel {
 public:
  static constexpr int kColumns = TextScreen::kColumns;
  static constexpr int kRows = 25;

  // A blank screen with the cursor at row 0, column 0; rows 0..scrollRows-1
  // form the scrolling area (1 to 25 rows; other values are clamped).
  explicit ScreenModel(int scrollRows = kRows);

  // Writes CP866 bytes at the cursor. CR goes to column 0, LF one row down
  // (same column), BS one column left but not past column 0, BEL does nothing;
  // every other byte is a character. A character written in column 79 moves
  // the cursor to column 0 of the next row at once.
  void write(std::string_view cp866);
  // Writes one CP866 byte, as write does.
  void put(std::uint8_t code);
  // Writes a line end (CR LF).
  void lineEnd() { write("\r\n"); }
  // Moves the cursor one column left; column 0 goes to column 79 of the row
  // above, and at row 0, column 0 the cursor stays.
  void cursorLeft();
  // Blanks every cell and homes the cursor.
  void clear();

  int row() const { return row_; }
  int column() const { return column_; }
  int scrollRows() const { return scrollRows_; }
  // How many times the scrolling area has scrolled since the start.
  long scrollCount() const { return scrollCount_; }

  // The CP866 code in a cell.
  std::uint8_t cell(int row, int column) const;
  // The CP866 bytes of one row, with its trailing blanks or without them.
  std::string rowText(int row, bool trimTrailingBlanks = true) const;
  // All 25 rows as rowText gives them.
  std::vector<std::string> rows(bool trimTrailingBlanks = true) const;

 private:
  // Tests place the cursor anywhere, as no screen operation can (below the
  // scrolling area, say); see console/testing/doubles.hpp.
  friend struct testing::ScreenModelAccess;

  // Moves one row down; at the bottom of the scrolling area its rows move up
  // one and its last row is blanked; below the area the cursor stops at row 24.
  void lineFeed();

  std::array<std::array<std::uint8_t, kColumns>, kRows> cells_{};
  int row_ = 0;
  int column_ = 0;
  int scrollRows_ = kRows;
  long scrollCount_ = 0;
};

}  // namespace console
