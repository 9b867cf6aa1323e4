// The output of factor4: the whole-number writer's rounding and form, the
// lists as write statements and as the screen shows them (runs broken at the
// right edge, a full row followed by an empty one), and the fatal report text.
#include "factor4/report.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "console/model/screen_model.hpp"
#include "console/text/cp866_text.hpp"
#include "dialogue/texts.hpp"

namespace factor4 {
namespace {

struct WholeCase {
  double v;
  std::optional<std::string> text;
};

TEST(WholeNumber, RoundsToNearestEvenAndWritesBare) {
  const std::vector<WholeCase> cases = {
      {0.0, "0"},
      {-0.0, "0"},
      {7.0, "7"},
      {9999999.0, "9999999"},
      {-5.0, "-5"},
      {0.4, "0"},
      {0.5, "0"},
      {1.5, "2"},
      {2.5, "2"},
      {-2.5, "-2"},
      {-3.5, "-4"},
      {2.5000001, "3"},
      {1000000.0, "1000000"},
      {2147483647.0, "2147483647"},
      {2147483647.4, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {2147483647.5, std::nullopt},
      {-2147483648.6, std::nullopt},
      {static_cast<double>(FLT_MAX), std::nullopt},
      {std::nan(""), std::nullopt},
  };
  for (const WholeCase& c : cases) {
    EXPECT_EQ(wholeNumber(c.v), c.text) << c.v;
  }
}

TEST(RoundedToInt16, HoldsExactlyTheSixteenBitRange) {
  EXPECT_EQ(roundedToInt16(1.0f), 1);
  EXPECT_EQ(roundedToInt16(8.0f), 8);
  EXPECT_EQ(roundedToInt16(32767.0f), 32767);
  EXPECT_EQ(roundedToInt16(32767.5f), std::nullopt);  // rounds to the even 32768
  EXPECT_EQ(roundedToInt16(-32768.0f), -32768);
  EXPECT_EQ(roundedToInt16(-32769.0f), std::nullopt);
  EXPECT_EQ(roundedToInt16(NAN), std::nullopt);
}

TEST(FatalReport, CodeInThreeDigitsAndTheLocation) {
  EXPECT_EQ(fatalReportText(fatal::kMalformedNumber), "Runtime error 106 at 0000:01A6.\r\n");
  EXPECT_EQ(fatalReportText({5, "ABCD:0123"}), "Runtime error 005 at ABCD:0123.\r\n");
}

// Records every statement and shows it on a screen model.
class RecordingSink : public console::TextScreen {
 public:
  void write(std::string_view cp866) override {
    statements.emplace_back(cp866);
    model.write(cp866);
  }
  void lineEnd() override { write("\r\n"); }
  void cursorLeft() override { model.cursorLeft(); }
  int cursorColumn() const override { return model.column(); }
  std::vector<std::string> statements;
  console::ScreenModel model;
};

// Runs the core for N and writes both lists as the program does.
void writeLists(RecordingSink& out, float N) {
  Table table;
  core::clearFactorTable(table);
  const std::optional<std::int16_t> S = core::cofactorBound<core::Factor4Profile>(N);
  const std::optional<int> count = core::fillFactorTable(N, table);
  ASSERT_TRUE(S && count);
  const std::optional<std::int16_t> slots = roundedToInt16(static_cast<float>(*count));
  ASSERT_TRUE(slots);
  ASSERT_EQ(writePrimeList(out, table, *slots), std::nullopt);
  ASSERT_EQ(writePairList(out, N, *S), std::nullopt);
}

const std::string kPrimeHeading(dialogue::kPrimeHeading);
const std::string kPairHeading(dialogue::kPairHeading);

TEST(Lists, EveryEntryIsOneStatement) {
  RecordingSink out;
  writeLists(out, 12.0f);
  const std::vector<std::string> expected = {
      kPrimeHeading + "\r\n", "2 ^ 2     ", "3 ^ 1     ", "\r\n",
      kPairHeading + "\r\n",  "2 * 6     ", "3 * 4     ", "\r\n",
  };
  EXPECT_EQ(out.statements, expected);
}

struct LayoutCase {
  float N;
  std::vector<std::string> rows;  // from row 0, trailing blanks kept
};

// Row r of a screen, trailing blanks kept, as the expected text padded to 80 columns.
std::string padded(const std::string& row) {
  return row + std::string(80 - row.size(), ' ');
}

TEST(Lists, RowsAsTheScreenShowsThem) {
  const std::vector<LayoutCase> cases = {
      {12.0f, {kPrimeHeading, "2 ^ 2     3 ^ 1     ", kPairHeading, "2 * 6     3 * 4     ", ""}},
      {1.0f, {kPrimeHeading, "0 ^ 0     ", kPairHeading, "", ""}},
      {12.5f, {kPrimeHeading, "0 ^ 0     ", kPairHeading, "", ""}},
      {15.0f, {kPrimeHeading, "3 ^ 1     5 ^ 1     ", kPairHeading, "3 * 5     ", ""}},
      {49.0f, {kPrimeHeading, "7 ^ 2     ", kPairHeading, "7 * 7     ", ""}},
      // An 80-character run fills its row; the line end leaves an empty row.
      {9999999.0f,
       {kPrimeHeading, "3 ^ 2     239 ^ 1     4649 ^ 1     ", kPairHeading,
        "3 * 3333333     9 * 1111111     239 * 41841     717 * 13947     2151 * 4649     ", "",
        ""}},
      // An 85-character run: the last entry's blanks go to the next row.
      {1000.0f,
       {kPrimeHeading, "2 ^ 3     5 ^ 3     ", kPairHeading,
        "2 * 500     4 * 250     5 * 200     8 * 125     10 * 100     20 * 50     25 * 40", "     ",
        ""}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "N = " << c.N);
    RecordingSink out;
    writeLists(out, c.N);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(out.model.rowText(static_cast<int>(r), false), padded(c.rows[r])) << "row " << r;
    }
    EXPECT_EQ(out.model.row(), static_cast<int>(c.rows.size()) - 1);
    EXPECT_EQ(out.model.column(), 0);
  }
}

TEST(Lists, EightPrimesAndAHundredAndTwentySevenPairs) {
  const float N = 9699690.0f;
  Table table;
  core::clearFactorTable(table);
  ASSERT_EQ(core::fillFactorTable(N, table), 8);
  RecordingSink out;
  ASSERT_EQ(writePrimeList(out, table, 8), std::nullopt);
  // An 84-character run: its last four blanks go to the next row.
  EXPECT_EQ(out.model.rowText(1, false),
            "2 ^ 1     3 ^ 1     5 ^ 1     7 ^ 1     11 ^ 1     13 ^ 1     17 ^ 1     19 ^ 1 ");
  EXPECT_EQ(out.model.rowText(2, false), padded("    "));
  EXPECT_EQ(out.model.row(), 3);

  ASSERT_EQ(writePairList(out, N, 3114), std::nullopt);
  // From row 3: the heading, 25 rows of five 16-character entries, a row of
  // two, and the cursor's row; 31 rows in all, so the screen scrolled by 6.
  EXPECT_EQ(out.model.scrollCount(), 6);
  EXPECT_EQ(out.model.rowText(22, false),
            "2618 * 3705     2717 * 3570     2730 * 3553     2805 * 3458     2926 * 3315     ");
  EXPECT_EQ(out.model.rowText(23, false), padded("3003 * 3230     3094 * 3135     "));
  EXPECT_EQ(out.model.row(), 24);
  EXPECT_EQ(out.statements.size(), 1u + 8u + 1u + 1u + 127u + 1u);
}

}  // namespace
}  // namespace factor4
