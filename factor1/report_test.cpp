// Tests of what factor1 writes: the number fields and entries, the deferred
// line ends as the exact bytes a sequence of writes and reads gives, the list
// line's first entry and end, the lists as the 80-column screen shows them,
// and the error report's bytes for every error.
#include "factor1/report.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/model/screen_model.hpp"
#include "console/testing/doubles.hpp"

namespace factor1 {
namespace {

TEST(Fields, RealFieldsAreWholeDigitsAndAPointRightAligned) {
  struct Case {
    float v;
    int width;
    const char* text;
  };
  // Several rows sit on either side of an edge: 9999 prints as "9999." and fills a field of 5,
  // while 10000 needs six characters and gives five asterisks. The point always costs one place,
  // so a field of 7 holds six digits at most.
  const Case cases[] = {
      {0.0f, 7, "     0."},        {0.0f, 5, "   0."},          {2.0f, 7, "     2."},
      {23.0f, 5, "  23."},         {999.0f, 5, " 999."},        {9999.0f, 5, "9999."},
      {10000.0f, 5, "*****"},      {99991.0f, 7, " 99991."},    {999983.0f, 7, "999983."},
      {1000000.0f, 7, "*******"},  {1000003.0f, 7, "*******"},  {9999991.0f, 7, "*******"},
      {4999999.0f, 8, "4999999."}, {9999999.0f, 8, "9999999."}, {10000000.0f, 8, "********"},
      {3333333.0f, 8, "3333333."}, {6.0f, 8, "      6."},       {FLT_MAX, 8, "********"},
      {INFINITY, 5, "*****"},      {NAN, 5, "*****"},
  };
  for (const Case& c : cases) {
    // The left side is a std::string, so the comparison is of characters, not pointers. A mismatch
    // names its row and the loop goes on to the next.
    EXPECT_EQ(realField(c.v, c.width), c.text) << c.v << " in " << c.width;
  }
  // The widest field: 17 digits fit it, 19 never do.
  EXPECT_EQ(realField(1e17f, 18), "99999998430674944.");
  // The sign takes a place too: 17 digits and the point fill 18 characters, and the minus makes
  // 19.
  EXPECT_EQ(realField(-1e17f, 18), "******************");
  // As binary32 this is an 18-digit number, so with its point it is one character too long.
  EXPECT_EQ(realField(1e18f, 18), "******************");
}

TEST(Fields, WholeFieldsAreDigitsRightAligned) {
  struct Case {
    std::int32_t v;
    int width;
    const char* text;
  };
  // The minus counts toward the width: -99999 fills six places exactly, -100000 needs seven and
  // turns into asterisks. With no decimal point, six digits fit a field of 6.
  const Case cases[] = {
      {2, 6, "     2"}, {3162, 6, "  3162"},   {999999, 6, "999999"},  {1000000, 6, "******"},
      {-5, 3, " -5"},   {-99999, 6, "-99999"}, {-100000, 6, "******"}, {0, 1, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholeField(c.v, c.width), c.text) << c.v << " in " << c.width;
  }
}

TEST(Entries, PrimeAndPairEntriesHaveTheirFixedWidths) {
  EXPECT_EQ(primeEntry(2.0f, 2.0f), "     2. ^    2.    ");
  EXPECT_EQ(primeEntry(0.0f, 0.0f), "     0. ^    0.    ");
  // "1000003." needs eight characters, so the prime field shows seven asterisks. The overflow
  // stays inside its field and the exponent keeps its column.
  EXPECT_EQ(primeEntry(1000003.0f, 1.0f), "******* ^    1.    ");
  EXPECT_EQ(primeEntry(2.0f, 23.0f), "     2. ^   23.    ");
  EXPECT_EQ(pairEntry(2, 6.0f), "     2 *       6.   ");
  // "4999999." fills the co-factor field of 8, so the only blank before it is the one that belongs
  // to the separator.
  EXPECT_EQ(pairEntry(2, 4999999.0f), "     2 * 4999999.   ");
  EXPECT_EQ(pairEntry(3162, 3162.0f), "  3162 *    3162.   ");
  EXPECT_EQ(primeEntry(9999991.0f, 1.0f).size(), 19u);
  EXPECT_EQ(pairEntry(3094, 3135.0f).size(), 20u);
}

// A text screen that records the bytes it is given, a line end as CR LF.
class RecordingScreen : public console::TextScreen {
 public:
  void write(std::string_view cp866) override { bytes += cp866; }
  void lineEnd() override { bytes += "\r\n"; }
  void cursorLeft() override { bytes += '\b'; }
  // The recorder follows no cursor and reports column 0 throughout; the test that depends on
  // wrapping uses ModelScreen instead.
  int cursorColumn() const override { return 0; }
  std::string bytes;
};

// Whether the writer owes a line end, as the end of the run shows it: the
// finish writes CR LF then, and nothing otherwise. The finish pays it.
bool owesLineEnd(LineWriter& w, RecordingScreen& screen) {
  // The length is taken before the finish, so that only what the finish itself writes is judged,
  // whatever the steps wrote earlier.
  const std::size_t before = screen.bytes.size();
  w.finish();
  const std::string paid = screen.bytes.substr(before);
  // Any output other than nothing or a single CR LF fails here, so a doubled line end is not taken
  // for an owed one.
  EXPECT_TRUE(paid.empty() || paid == "\r\n") << paid;
  return paid == "\r\n";
}

TEST(LineWriter, EveryLineEndWaitsForTheNextOutputOrRead) {
  struct Case {
    const char* name;
    // The steps are stored as a function so that each row runs on its own new writer, which starts
    // with nothing owed.
    std::function<void(LineWriter&)> steps;
    std::string bytes;
    bool owedAfter;
  };
  const std::vector<Case> cases = {
      {"a finished line owes its end", [](LineWriter& w) { w.line("a"); }, "a", true},
      {"the next line pays it",
       [](LineWriter& w) {
         w.line("a");
         w.line("b");
       },
       "a\r\nb", true},
      {"an empty first line, then the open prompt",
       [](LineWriter& w) {
         // On a new writer this puts out no bytes and only leaves a line end owed; the prompt then
         // pays it, which gives the one CR LF before "p: ".
         w.emptyLine();
         w.open("p: ");
       },
       "\r\np: ", false},
      {"nothing is owed after the prompt, so the read writes nothing",
       [](LineWriter& w) {
         w.emptyLine();
         w.open("p: ");
         w.beforeRead();
       },
       "\r\np: ", false},
      {"a read pays the owed line end, and after it the next line begins at once",
       [](LineWriter& w) {
         w.line("q");
         w.beforeRead();
         // The read has already paid for "q", so "s" adds no second CR LF. The Enter of the typed
         // line is the terminal's echo and does not show in the recorded bytes.
         w.line("s");
       },
       "q\r\ns", true},
      {"appended text stays on the line",
       [](LineWriter& w) {
         w.line("x");
         w.append("y");
         w.append("z");
         w.line("w");
       },
       "xyz\r\nw", true},
      {"two empty lines, then text",
       [](LineWriter& w) {
         w.emptyLine();
         w.emptyLine();
         // The first empty line writes nothing, the second pays for the first, and this line pays
         // for the second: two CR LF in all.
         w.line("a");
       },
       "\r\n\r\na", true},
      {"the end pays the owed line end once",
       [](LineWriter& w) {
         w.line("s");
         w.finish();
         w.finish();
       },
       "s\r\n", false},
      {"a read with nothing owed writes nothing",
       [](LineWriter& w) {
         w.beforeRead();
         w.line("a");
       },
       "a", true},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    LineWriter w(screen);
    c.steps(w);
    // The bytes must be compared before owesLineEnd is called, because its finish may add a CR LF
    // to the same record.
    EXPECT_EQ(screen.bytes, c.bytes) << c.name;
    EXPECT_EQ(owesLineEnd(w, screen), c.owedAfter) << c.name;
  }
}

TEST(ListLine, TheFirstEntryDropsItsLeadingBlankAndTheListEndsInABlank) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string bytes;  // after a heading line "H"
  };
  // Between two prime entries stand nine blanks, the four that close the first and the five that
  // pad "3." to seven places. After the last entry there are five, its own four and the list's
  // closing one.
  const std::vector<Case> cases = {
      {"two prime entries",
       {primeEntry(2, 2), primeEntry(3, 1)},
       "H\r\n    2. ^    2.         3. ^    1.     "},
      {"no entry: an empty line", {}, "H\r\n"},
      {"a prime of six digits is written whole",
       {primeEntry(999983, 1)},
       "H\r\n999983. ^    1.     "},
      {"so is a prime shown as asterisks", {primeEntry(9999991, 1)}, "H\r\n******* ^    1.     "},
      {"a prime of five digits loses its leading blank",
       {primeEntry(99991, 1)},
       "H\r\n99991. ^    1.     "},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    LineWriter w(screen);
    // The heading leaves a line end owed, so the CR LF after "H" comes from the list: from its
    // first entry, or from its end when it has none.
    w.line("H");
    ListLine list(w);
    for (const std::string& e : c.entries) {
      list.entry(e);
    }
    list.end();
    EXPECT_EQ(screen.bytes, c.bytes) << c.name;
    EXPECT_TRUE(owesLineEnd(w, screen)) << c.name;
  }
}

// The lists on the 80-column screen model: N = 36's pair line of exactly 80
// characters sends the cursor to the next row by itself, so the owed line end
// that follows leaves an empty row; N = 9999999's pair line wraps once.
TEST(ListLine, TheScreenWrapsALongListAt80Columns) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int32_t, float>> pairs;
    std::vector<std::string> rows;  // from the heading on, trailing blanks removed
  };
  // Four pair entries make 4 * 20 - 1 + 1 = 80 characters, the dropped blank and the closing one
  // cancelling out. With five entries the first four take 79 columns, so the fifth leaves its
  // first blank in column 80 and the next row starts with " 2151".
  const std::vector<Case> cases = {
      {"N = 36",
       {{2, 18.0f}, {3, 12.0f}, {4, 9.0f}, {6, 6.0f}},
       {"H", "    2 *      18.        3 *      12.        4 *       9.        6 *       6.", "",
        "Q"}},
      {"N = 9999999",
       {{3, 3333333.0f}, {9, 1111111.0f}, {239, 41841.0f}, {717, 13947.0f}, {2151, 4649.0f}},
       {"H", "    3 * 3333333.        9 * 1111111.      239 *   41841.      717 *   13947.",
        " 2151 *    4649.", "Q"}},
      {"N = 1", {}, {"H", "", "Q"}},
  };
  for (const Case& c : cases) {
    console::testing::ModelScreen screen;
    LineWriter w(screen);
    w.line("H");
    ListLine list(w);
    for (const auto& [i, q] : c.pairs) {
      list.entry(pairEntry(i, q));
    }
    list.end();
    // This line pays the list's owed line end, and its row shows where the cursor stood after the
    // list.
    w.line("Q");
    std::vector<std::string> rows = screen.model.rows();
    // The model's rows are cut to the number expected, so rows below "Q" take no part in the
    // comparison.
    rows.resize(c.rows.size());
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

TEST(ErrorReport, FourLinesAfterTheRead) {
  struct Case {
    ReadError error;
    ReadLocation location;
    std::string bytes;
  };
  const std::string kLocationOfN = "PC = 0000: 0002; SS = 0000, FP = 0000, SP = 0000\r\n";
  const std::string kLocationOfAnswer = "PC = 0000: 000A; SS = 0000, FP = 0000, SP = 0000\r\n";
  // The class number appears as four hexadecimal digits with leading zeros (0x000E as 000E), the
  // error number in decimal.
  const std::vector<Case> cases = {
      {errors::kNotANumber, locations::kReadOfN,
       "\r\n? Error: Data format error in file USER\r\n  Error Code 1236, Status  000E\r\n" +
           kLocationOfN},
      {errors::kListDirected, locations::kReadOfN,
       "\r\n? Error: List directed error in file USER\r\n  Error Code 1283, Status  0011\r\n" +
           kLocationOfN},
      {errors::kNotAWholeNumber, locations::kReadOfAnswer,
       "\r\n? Error: Data format error in file USER\r\n  Error Code 1274, Status  000E\r\n" +
           kLocationOfAnswer},
      {errors::kLineTooLong, locations::kReadOfN,
       "\r\n? Error: Data format error in file USER\r\n  Error Code 1273, Status  000E\r\n" +
           kLocationOfN},
      {errors::kEndOfInput, locations::kReadOfAnswer,
       "\r\n? Error: Operation error in file USER\r\n  Error Code 1298, Status  0003\r\n" +
           kLocationOfAnswer},
  };
  for (const Case& c : cases) {
    RecordingScreen screen;
    LineWriter w(screen);
    w.line("Q");
    w.beforeRead();
    // The read has paid the line end of "Q", and the record is emptied after that, so the CR LF
    // that opens the expected bytes is the report's own.
    screen.bytes.clear();
    writeErrorReport(w, c.error, c.location);
    EXPECT_EQ(screen.bytes, c.bytes) << c.error.errorNumber;
    // The locating line is already ended by the report, so the finish of the run must add nothing.
    EXPECT_FALSE(owesLineEnd(w, screen));
  }
}

TEST(ErrorReport, TheLocatingLineShowsFourHexadecimalDigitsPerField) {
  // Five different values make a swap of two fields visible; 0x0001 and 0x00C0 check the leading
  // zeros, 0xABCD the capital letters.
  EXPECT_EQ(locationLine(ReadLocation{0x1A2B, 0xFFFF, 0x0001, 0x00C0, 0xABCD}),
            "PC = 1A2B: FFFF; SS = 0001, FP = 00C0, SP = ABCD");
}

}  // namespace
}  // namespace factor1
