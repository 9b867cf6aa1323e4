// The four print items of factor3 on the console's screen model: the number
// item's text, the text item's fit check at the right edge, the zone step
// from every zone start and from the columns around 56 and 70, and the line end.
#include "factor3/print_items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/doubles.hpp"

namespace factor3 {
namespace {

using console::testing::ModelScreen;

TEST(NumberText, BlankOrMinusDigitsBlank) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c : {Case{0.0f, " 0 "}, Case{-0.0f, " 0 "}, Case{1.0f, " 1 "},
                        Case{12.0f, " 12 "}, Case{-1.0f, "-1 "}, Case{-32768.0f, "-32768 "},
                        Case{1000000.0f, " 1000000 "}, Case{4849845.0f, " 4849845 "},
                        Case{9999999.0f, " 9999999 "}, Case{16777216.0f, " 16777216 "}}) {
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
  }
}

// A screen whose cursor stands at `column` of row 0, after that many "x".
struct AtColumn {
  explicit AtColumn(int column) {
    screen.write(std::string(static_cast<std::size_t>(column), 'x'));
  }
  ModelScreen screen;
  PrintItems items{screen};
};

struct ZoneCase {
  int column;
  int row, toColumn;  // where the cursor stands after the zone step
};

class ZoneStepTable : public ::testing::TestWithParam<ZoneCase> {};

// Blanks up to the next zone start, a full zone from a zone start; a line end
// instead where the next zone would start at column 70 or further right.
TEST_P(ZoneStepTable, BlanksToTheNextZoneOrALineEnd) {
  const ZoneCase& c = GetParam();
  AtColumn at(c.column);
  at.items.zoneStep();
  EXPECT_EQ(at.screen.model.row(), c.row);
  EXPECT_EQ(at.screen.model.column(), c.toColumn);
  // Only blanks were written: row 0 still holds the "x" and nothing else.
  EXPECT_EQ(at.screen.model.rowText(0), std::string(static_cast<std::size_t>(c.column), 'x'));
  EXPECT_EQ(at.screen.model.rowText(1), "");
}

INSTANTIATE_TEST_SUITE_P(Columns, ZoneStepTable,
                         ::testing::Values(ZoneCase{0, 0, 14}, ZoneCase{1, 0, 14},
                                           ZoneCase{13, 0, 14}, ZoneCase{14, 0, 28},
                                           ZoneCase{20, 0, 28}, ZoneCase{28, 0, 42},
                                           ZoneCase{41, 0, 42}, ZoneCase{42, 0, 56},
                                           ZoneCase{55, 0, 56}, ZoneCase{56, 1, 0},
                                           ZoneCase{57, 1, 0}, ZoneCase{65, 1, 0},
                                           ZoneCase{69, 1, 0}, ZoneCase{70, 1, 0},
                                           ZoneCase{75, 1, 0}, ZoneCase{79, 1, 0}),
                         [](const ::testing::TestParamInfo<ZoneCase>& info) {
                           return "column" + std::to_string(info.param.column);
                         });

// A text that fits up to column 79 stays on the row (the screen then wraps to
// the next row); one character more and it starts on the next row.
TEST(TextItem, LineEndFirstOnlyWhenTheTextWouldPassTheRightEdge) {
  struct Case {
    int column;
    std::string text;
    std::vector<std::string> rows;
    int row, toColumn;
  };
  const std::string x70(70, 'x');
  const std::string x71(71, 'x');
  for (const Case& c : {Case{70, "0123456789", {x70 + "0123456789", ""}, 1, 0},
                        Case{71, "0123456789", {x71, "0123456789"}, 1, 10}, Case{0, "", {""}, 0, 0},
                        Case{79, "", {std::string(79, 'x')}, 0, 79},
                        Case{79, "a", {std::string(79, 'x') + "a"}, 1, 0},
                        // Longer than a row: a line end first even at column 0.
                        Case{0, std::string(81, 'a'), {"", std::string(80, 'a'), "a"}, 2, 1}}) {
    AtColumn at(c.column);
    at.items.textItem(c.text);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(at.screen.model.rowText(static_cast<int>(r)), c.rows[r])
          << c.column << " row " << r;
    }
    EXPECT_EQ(at.screen.model.row(), c.row) << c.column;
    EXPECT_EQ(at.screen.model.column(), c.toColumn) << c.column;
  }
}

// The fit check counts both blanks of a number item: " 1234 " at column 75
// would end in column 80, so it starts the next row.
TEST(NumberItem, IsATextItemWithBothBlanks) {
  AtColumn fits(74);
  fits.items.numberItem(1234.0f);
  EXPECT_EQ(fits.screen.model.rowText(0), std::string(74, 'x') + " 1234");
  EXPECT_EQ(fits.screen.model.row(), 1);
  EXPECT_EQ(fits.screen.model.column(), 0);

  AtColumn wraps(75);
  wraps.items.numberItem(1234.0f);
  EXPECT_EQ(wraps.screen.model.rowText(0), std::string(75, 'x'));
  EXPECT_EQ(wraps.screen.model.rowText(1), " 1234");
  EXPECT_EQ(wraps.screen.model.column(), 6);
}

TEST(LineEnd, GoesToColumnZeroOfTheNextRow) {
  AtColumn at(30);
  at.items.lineEnd();
  EXPECT_EQ(at.screen.model.row(), 1);
  EXPECT_EQ(at.screen.model.column(), 0);
  at.items.lineEnd();
  EXPECT_EQ(at.screen.model.row(), 2);
  EXPECT_EQ(at.screen.model.rowText(1), "");
}

}  // namespace
}  // namespace factor3
