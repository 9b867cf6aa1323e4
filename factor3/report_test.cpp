// The report of factor3 on the console's 24-row scrolling area, made of the
// four print items: the prime and pair lists of the program's transcripts
// (five entries to a row, three where entries are 14 characters long, an
// empty row where a zone step ended the last row), the entry numbers of the
// prime list, and the one-row run-time error report.
#include "factor3/report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/doubles.hpp"
#include "console/text/cp866_text.hpp"
#include "dialogue/texts.hpp"

namespace factor3 {
namespace {

using console::testing::ModelScreen;

const std::string kPrimes(dialogue::kPrimeHeading);
const std::string kPairs(dialogue::kPairHeading);

// The program's text area: rows 0 to 23 scroll.
constexpr int kTextRows = 24;

// Writes steps 11 to 16 of a run for N on the screen: the prime heading, the
// prime entries, a line end, the pair heading, the pair entries, a line end.
void writeLists(ModelScreen& screen, float N) {
  PrintItems items(screen);
  const std::optional<float> S = core::cofactorBound<Profile>(N);
  ASSERT_TRUE(S);
  std::optional<Table> table = Table::create(*S);
  ASSERT_TRUE(table);
  const std::optional<int> slots = core::fillFactorTable(N, *table);
  ASSERT_TRUE(slots);
  items.textItem(dialogue::kPrimeHeading);
  items.lineEnd();
  ASSERT_EQ(writePrimeEntries(items, *table, static_cast<float>(*slots)), std::nullopt);
  items.lineEnd();
  items.textItem(dialogue::kPairHeading);
  items.lineEnd();
  writePairEntries(items, N, *S);
  items.lineEnd();
}

struct ListCase {
  float N;
  // Every row from the prime heading on, trailing blanks trimmed; the cursor
  // then stands at column 0 of the row after the last.
  std::vector<std::string> rows;
};

// Names a case in failure messages.
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << "N = " << c.N;
}

class ListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTable, TranscriptRows) {
  const ListCase& c = GetParam();
  ModelScreen screen(kTextRows);
  writeLists(screen, c.N);
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(screen.model.rowText(static_cast<int>(r)), c.rows[r]) << "row " << r;
  }
  EXPECT_EQ(screen.model.row(), static_cast<int>(c.rows.size()));
  EXPECT_EQ(screen.model.column(), 0);
  EXPECT_EQ(screen.model.rowText(static_cast<int>(c.rows.size())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Transcripts, ListTable,
    ::testing::Values(
        ListCase{12.0f, {kPrimes, " 2  ^ 2        3  ^ 1", kPairs, " 2  * 6        3  * 4"}},
        // No factor: slot 1 written as zeros; no pair: the pair row stays empty.
        ListCase{1.0f, {kPrimes, " 0  ^ 0", kPairs, ""}},
        ListCase{12.5f, {kPrimes, " 0  ^ 0", kPairs, ""}},
        ListCase{2.0f, {kPrimes, " 2  ^ 1", kPairs, ""}},
        ListCase{7.0f, {kPrimes, " 7  ^ 1", kPairs, ""}},
        ListCase{49.0f, {kPrimes, " 7  ^ 2", kPairs, " 7  * 7"}},
        ListCase{36.0f,
                 {kPrimes, " 2  ^ 2        3  ^ 2", kPairs,
                  " 2  * 18       3  * 12       4  * 9        6  * 6"}},
        // Entries of 14 characters leave a zone empty; the third stands at
        // column 56 and its zone step ends the row.
        ListCase{9999999.0f,
                 {kPrimes, " 3  ^ 2        239  ^ 1      4649  ^ 1", kPairs,
                  " 3  * 3333333                9  * 1111111                239  * 41841",
                  " 717  * 13947                2151  * 4649"}},
        // The fifth entry at column 56 ends the row: with no entry after it,
        // the list's line end leaves an empty row.
        ListCase{2310.0f,
                 {kPrimes, " 2  ^ 1        3  ^ 1        5  ^ 1        7  ^ 1        11  ^ 1", "",
                  kPairs, " 2  * 1155     3  * 770      5  * 462      6  * 385      7  * 330",
                  " 10  * 231     11  * 210     14  * 165     15  * 154     21  * 110",
                  " 22  * 105     30  * 77      33  * 70      35  * 66      42  * 55", ""}}),
    [](const ::testing::TestParamInfo<ListCase>& info) {
      std::string name = "N";
      for (const char ch : numberText(info.param.N)) {
        if (ch != ' ') {
          name += ch == '.' ? '_' : ch;
        }
      }
      return name;
    });

// The prime lists that spill onto a second row: the fifth entry ends the first.
TEST(PrimeList, FiveEntriesToARow) {
  struct Case {
    float N;
    std::vector<std::string> rows;
  };
  for (const Case& c :
       {Case{9699690.0f,
             {" 2  ^ 1        3  ^ 1        5  ^ 1        7  ^ 1        11  ^ 1",
              " 13  ^ 1       17  ^ 1       19  ^ 1"}},
        Case{720720.0f,
             {" 2  ^ 4        3  ^ 2        5  ^ 1        7  ^ 1        11  ^ 1", " 13  ^ 1"}}}) {
    ModelScreen screen(kTextRows);
    PrintItems items(screen);
    std::optional<Table> table = Table::create(*core::cofactorBound<Profile>(c.N));
    ASSERT_TRUE(table);
    const std::optional<int> slots = core::fillFactorTable(c.N, *table);
    ASSERT_TRUE(slots);
    ASSERT_EQ(writePrimeEntries(items, *table, static_cast<float>(*slots)), std::nullopt);
    EXPECT_EQ(screen.model.rowText(0), c.rows[0]) << c.N;
    EXPECT_EQ(screen.model.rowText(1), c.rows[1]) << c.N;
    EXPECT_EQ(screen.model.row(), 1) << c.N;
  }
}

// The 127 pairs of 9699690 stand three to a row and scroll the text area;
// its last rows are those of the transcript, and row 24 stays blank.
TEST(PairList, ScrollsInsideTheTextArea) {
  ModelScreen screen(kTextRows);
  screen.model.write(std::string(24 * 80, 'o'));  // a full text area first
  writeLists(screen, 9699690.0f);
  EXPECT_EQ(screen.model.rowText(21),
            " 2805  * 3458                2926  * 3315                3003  * 3230");
  EXPECT_EQ(screen.model.rowText(22), " 3094  * 3135");
  EXPECT_EQ(screen.model.rowText(23), "");
  EXPECT_EQ(screen.model.rowText(24), "");
  EXPECT_EQ(screen.model.row(), 23);
  EXPECT_EQ(screen.model.column(), 0);
}

TEST(EntryNumber, RoundsToSixteenBits) {
  EXPECT_EQ(entryNumber(1.0f), 1);
  EXPECT_EQ(entryNumber(2.5f), 2);
  EXPECT_EQ(entryNumber(3.5f), 4);
  EXPECT_EQ(entryNumber(32767.0f), 32767);
  EXPECT_EQ(entryNumber(32767.5f), std::nullopt);
  EXPECT_EQ(entryNumber(-32768.0f), -32768);
  EXPECT_EQ(entryNumber(-32769.0f), std::nullopt);
  EXPECT_EQ(entryNumber(3.0e38f), std::nullopt);
}

// A list that asks for a slot beyond the columns is stopped before it reads
// one: the table of N = 4 holds entries 0 to 2.
TEST(PrimeList, ASlotBeyondTheColumnsIsAnError) {
  ModelScreen screen(kTextRows);
  PrintItems items(screen);
  std::optional<Table> table = Table::create(2.0f);
  ASSERT_TRUE(table);
  const std::optional<RunTimeError> error = writePrimeEntries(items, *table, 3.0f);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 9);
  EXPECT_EQ(screen.model.rowText(0), " 0  ^ 0        0  ^ 0");
}

// The report: a line end, then one row. After the echoed line it leaves an
// empty row; after the wait line too.
TEST(RunTimeErrorReport, OneRowAfterALineEnd) {
  struct Case {
    std::string before;
    RunTimeError error;
    std::vector<std::string> rows;
  };
  const std::string prompt(dialogue::kPrompt);
  const std::string wait(dialogue::kWaitLine);
  for (const Case& c : {Case{prompt + "4E38\r\n",
                             errors::kNumberTooLarge,
                             {prompt + "4E38", "", "Error 6  at pgm-ctr: 4"}},
                        Case{prompt + "12\r\n" + wait + "\r\n",
                             errors::kNoMemoryForTables,
                             {prompt + "12", wait, "", "Error 7  at pgm-ctr: 8"}}}) {
    ModelScreen screen(kTextRows);
    PrintItems items(screen);
    screen.model.write(c.before);
    writeRunTimeError(items, c.error);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(screen.model.rowText(static_cast<int>(r)), c.rows[r]) << "row " << r;
    }
    // The report's row ends in the place item's closing blank.
    EXPECT_EQ(screen.model.row(), static_cast<int>(c.rows.size()) - 1);
    EXPECT_EQ(screen.model.column(), static_cast<int>(c.rows.back().size()) + 1);
  }
}

}  // namespace
}  // namespace factor3
