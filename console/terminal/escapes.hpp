// Every escape sequence the console sends to a terminal, named once here; the
// renderer and the restore state build their bytes from these and nothing
// else (ESC is 0x1B):
//   kSgrDefault         ESC [ 0 m            the terminal's default colours, no blink
//   kSgrLightGrey       ESC [ 0 ; 37 ; 40 m  light grey on black
//   scroll region       ESC [ 1 ; n r        rows 1..n scroll (DECSTBM)
//   kScrollRegionReset  ESC 7 ESC [ r ESC 8  whole screen scrolls again, cursor kept
//                                            (DECSC, DECSTBM, DECRC: DECSTBM homes it)
//   kHome               ESC [ H              cursor to row 1, column 1
//   cursor position     ESC [ r ; c H        cursor to row r, column c (a redraw)
//   erase characters    ESC [ n X            n cells from the cursor blank, in the
//                                            current colours, the cursor kept (ECH);
//                                            never past the window's edge, so a wider
//                                            window's columns beyond keep what they
//                                            show (no erase to the end of a row or
//                                            of the screen is ever sent)
//   kCursorHide         ESC [ ? 25 l         text cursor hidden (DECTCEM)
//   kCursorShow         ESC [ ? 25 h         text cursor shown
//   kIndex              ESC D                one row down, same column, scrolling (IND)
//   cursor up           ESC [ n A            n rows up, same column (CUU; ESC [ A for one)
//   cursor column       ESC [ c G            cursor to column c of its row (CHA)
#pragma once

#include <charconv>
#include <string>
#include <string_view>

namespace console::terminal {

inline constexpr std::string_view kSgrDefault = "\x1b[0m";
inline constexpr std::string_view kSgrLightGrey = "\x1b[0;37;40m";
inline constexpr std::string_view kScrollRegionReset =
    "\x1b"
    "7\x1b[r\x1b"
    "8";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kCursorHide = "\x1b[?25l";
inline constexpr std::string_view kCursorShow = "\x1b[?25h";
inline constexpr std::string_view kIndex =
    "\x1b"
    "D";

// The decimal digits of a sequence's parameter.
inline std::string parameter(int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

// The DECSTBM sequence that makes rows 1..rows the scrolling region.
inline std::string scrollRegionSequence(int rows) {
  return "\x1b[1;" + parameter(rows) + "r";
}

// The CUU sequence that moves the cursor `rows` rows up (at least one).
inline std::string cursorUpSequence(int rows) {
  return rows <= 1 ? std::string("\x1b[A") : "\x1b[" + parameter(rows) + "A";
}

// The CHA sequence that puts the cursor in `column` (counted from 1) of its row.
inline std::string columnSequence(int column) {
  return "\x1b[" + parameter(column) + "G";
}

// The ECH sequence that blanks `count` cells from the cursor on.
inline std::string eraseCharactersSequence(int count) {
  return "\x1b[" + parameter(count) + "X";
}

// The CUP sequence that puts the cursor at row, column (counted from 1).
inline std::string cursorPositionSequence(int row, int column) {
  return "\x1b[" + parameter(row) + ";" + parameter(column) + "H";
}

}  // namespace console::terminal
