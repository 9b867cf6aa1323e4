// The PC teletype rules of ScreenModel: wrap, line ends, scrolling, the
// scrolling area, cursor left, backspace and clearing.
#include "console/model/screen_model.hpp"

#include <gtest/gtest.h>

#include "console/testing/doubles.hpp"

namespace console {
namespace {

// Feeds byte strings to a fresh model and compares row text, cursor position and scroll count with
// results worked out by hand. One table of cases drives write through a loop, with lines and k80
// building the long inputs. The tests after it cover what a table entry cannot express, such as a
// cursor put below the scrolling area by placeCursor, cursorLeft, and rows read untrimmed.
struct Case {
  const char* name;
  int scrollRows;
  std::string input;
  std::vector<std::string> top;  // the first rows, trailing blanks trimmed
  int row;
  int column;
};

// Both ends are included and each line ends in CR LF, so the cursor is left at column 0, one row
// below the last line.
std::string lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    text += 'L';
    text += std::to_string(i);
    text += "\r\n";
  }
  return text;
}

const std::string k80(80, 'x');

TEST(ScreenModel, WritesAsAPcTeletype) {
  // In the scrolling cases, lines(0, 25) gives 26 line feeds: on 25 rows, 24 reach the bottom and
  // 2 scroll, leaving L2 on top; on 24 rows, 23 reach the bottom and 3 scroll, leaving L3.
  const Case cases[] = {
      {"an 80-character row then a line end leaves an empty row",
       25,
       k80 + "\r\nnext",
       {k80, "", "next"},
       2,
       4},
      {"a 79-character row then a line end leaves none",
       25,
       k80.substr(1) + "\r\nnext",
       {k80.substr(1), "next"},
       1,
       4},
      {"the 81st character starts the next row", 25, k80 + "yz", {k80, "yz"}, 1, 2},
      {"LF alone keeps the column", 25, "ab\ncd", {"ab", "  cd"}, 1, 4},
      {"CR alone goes back to column 0", 25, "abc\rX", {"Xbc"}, 0, 1},
      {"BS moves left and the next character overwrites", 25, "abc\b\bX", {"aXc"}, 0, 2},
      {"BS stops at column 0", 25, "a\r\n\b\bb", {"a", "b"}, 1, 1},
      {"BS does not go back over a wrap", 25, k80 + "\b", {k80}, 1, 0},
      {"BEL writes nothing", 25, "a\ab", {"ab"}, 0, 2},
      {"other control codes are characters", 25, "\x01\t\x1b", {"\x01\t\x1b"}, 0, 3},
      {"passing the bottom row scrolls and the top rows are gone",
       25,
       lines(0, 25),
       {"L2", "L3"},
       24,
       0},
      {"the 80th character on the bottom row scrolls at once",
       25,
       lines(0, 23) + k80,
       {"L1"},
       24,
       0},
      {"a 24-row area scrolls rows 0 to 23 only", 24, lines(0, 25), {"L3", "L4"}, 23, 0},
  };
  for (const Case& c : cases) {
    ScreenModel m(c.scrollRows);
    m.write(c.input);
    for (std::size_t r = 0; r < c.top.size(); ++r) {
      EXPECT_EQ(m.rowText(static_cast<int>(r)), c.top[r]) << c.name << ", row " << r;
    }
    EXPECT_EQ(m.row(), c.row) << c.name;
    EXPECT_EQ(m.column(), c.column) << c.name;
  }
}

TEST(ScreenModel, ScrollingKeepsTheLastRowsInOrder) {
  ScreenModel m;
  // Of the 30 line feeds, 24 bring the cursor to row 24 and the other 6 scroll.
  m.write(lines(0, 29));
  EXPECT_EQ(m.scrollCount(), 6);
  EXPECT_EQ(m.rowText(0), "L6");
  EXPECT_EQ(m.rowText(23), "L29");
  EXPECT_EQ(m.rowText(24), "");
}

TEST(ScreenModel, RowsBelowTheScrollingAreaAreLeftAlone) {
  ScreenModel m(24);
  console::testing::placeCursor(m, 24, 0);
  m.write("status");
  console::testing::placeCursor(m, 0, 0);
  // Of the 41 line feeds, 23 reach row 23 and 18 scroll; the wrap after k80 scrolls once more,
  // which puts L40 on row 21.
  m.write(lines(0, 40) + k80);
  EXPECT_EQ(m.rowText(24), "status");
  EXPECT_EQ(m.rowText(21), "L40");
  EXPECT_EQ(m.rowText(22), k80);
  EXPECT_EQ(m.rowText(23), "");  // the 80-character row scrolled the area at once
  EXPECT_EQ(m.row(), 23);
}

TEST(ScreenModel, CursorLeftWrapsToTheRowAbove) {
  ScreenModel m;
  m.write("ab\r\n");
  m.cursorLeft();
  EXPECT_EQ(m.row(), 0);
  EXPECT_EQ(m.column(), 79);
  m.write("z");  // column 79: the cursor wraps to the next row at once
  EXPECT_EQ(m.cell(0, 79), 'z');
  EXPECT_EQ(m.row(), 1);
  EXPECT_EQ(m.column(), 0);
  console::testing::placeCursor(m, 0, 1);
  m.cursorLeft();
  m.cursorLeft();
  EXPECT_EQ(m.row(), 0);
  EXPECT_EQ(m.column(), 0);  // at row 0, column 0 it stays
}

TEST(ScreenModel, ClearBlanksEveryCellAndHomesTheCursor) {
  ScreenModel m;
  // Leaves the cursor at row 24, column 4 of a filled screen, so clear has both text and a
  // position to reset.
  m.write(lines(0, 30) + "tail");
  m.clear();
  for (int r = 0; r < ScreenModel::kRows; ++r) {
    EXPECT_EQ(m.rowText(r, false), std::string(80, ' ')) << r;
  }
  EXPECT_EQ(m.row(), 0);
  EXPECT_EQ(m.column(), 0);
}

TEST(ScreenModel, RowTextKeepsOrTrimsTrailingBlanks) {
  ScreenModel m;
  // The five written blanks are trimmed like untouched cells, since both hold the same code.
  m.write("2 ^ 2     ");
  EXPECT_EQ(m.rowText(0), "2 ^ 2");
  EXPECT_EQ(m.rowText(0, false), "2 ^ 2" + std::string(75, ' '));
  EXPECT_EQ(m.rows().size(), 25u);
}

}  // namespace
}  // namespace console
