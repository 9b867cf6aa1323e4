// The number reader of factor4 against typed lines: the accepted form and its
// failures, the exponent limits, both roundings (to extended, then to
// binary32) at their halfway points, the binary32 and extended range edges,
// the 64-character item, and the skipping of blank lines.
#include "factor4/number_reader.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "console/testing/doubles.hpp"

namespace factor4 {
namespace {

using Outcome = NumberRead::Outcome;

using console::testing::ScriptedLines;

struct ReadCase {
  std::string typed;  // one line, without its CR LF
  Outcome outcome;
  float N;  // when Outcome::Number
};

// Names a case in failure messages by its typed line.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << '"' << c.typed << '"';
}

// The binary32 neighbours of the top of the range and the largest value.
const float kBelowTenMillion = 9999999.0f;
const float kTenMillion = 10000000.0f;

const std::vector<ReadCase> kReadCases = {
    // The form.
    {"12", Outcome::Number, 12.0f},
    {"  12", Outcome::Number, 12.0f},
    {"\t12", Outcome::Number, 12.0f},
    {"12 34", Outcome::Number, 12.0f},
    {"12\tabc", Outcome::Number, 12.0f},
    {"+12", Outcome::Number, 12.0f},
    {"-5", Outcome::Number, -5.0f},
    {"007", Outcome::Number, 7.0f},
    {"12.", Outcome::Number, 12.0f},
    {".5", Outcome::Number, 0.5f},
    {".", Outcome::Number, 0.0f},
    {"-.", Outcome::Number, -0.0f},
    {"12.5", Outcome::Number, 12.5f},
    {"1e3", Outcome::Number, 1000.0f},
    {"1E3", Outcome::Number, 1000.0f},
    {"1e+3", Outcome::Number, 1000.0f},
    {"15e-1", Outcome::Number, 1.5f},
    {"1E$A", Outcome::Number, 1e10f},
    {"1e$a", Outcome::Number, 1e10f},
    {"1e-$1", Outcome::Number, 0.1f},
    {"1e+$1F", Outcome::Number, 1e31f},
    {"1e$", Outcome::Malformed, 0},
    {"1e$G", Outcome::Malformed, 0},
    {"1eA", Outcome::Malformed, 0},
    {"12,5", Outcome::Malformed, 0},
    {"abc", Outcome::Malformed, 0},
    {"12abc", Outcome::Malformed, 0},
    {"1e", Outcome::Malformed, 0},
    {"1e+", Outcome::Malformed, 0},
    {"+", Outcome::Malformed, 0},
    {"-", Outcome::Malformed, 0},
    {"1.2.3", Outcome::Malformed, 0},
    {"++1", Outcome::Malformed, 0},
    {"$10", Outcome::Malformed, 0},
    {"e3", Outcome::Malformed, 0},
    {"0x10", Outcome::Malformed, 0},
    {"\x8f\xe0\xae\xe1\xe2\xeb\xa5", Outcome::Malformed, 0},  // a word in Cyrillic letters
    // The exponent lies strictly between -4999 and 4999.
    {"1e4999", Outcome::Malformed, 0},
    {"0e4999", Outcome::Malformed, 0},
    {"1e-4999", Outcome::Malformed, 0},
    {"3e-4999", Outcome::Malformed, 0},
    {"6772e-4999", Outcome::Malformed, 0},
    {".e4999", Outcome::Malformed, 0},
    {".e4998", Outcome::Number, 0.0f},
    {"1e$1387", Outcome::Malformed, 0},  // 4999
    {"1e99999999999999999999", Outcome::Malformed, 0},
    {"0e4998", Outcome::Number, 0.0f},
    {"1e-4998", Outcome::Number, 0.0f},
    {"1e-$1386", Outcome::Number, 0.0f},  // -4998
    // Beyond the extended range (about 1.18973e4932) is malformed; below it,
    // a magnitude beyond binary32 is too large.
    {"1e4998", Outcome::Malformed, 0},
    {"1e4933", Outcome::Malformed, 0},
    {"-1e4933", Outcome::Malformed, 0},
    {"1.189731495357231765054e4932", Outcome::Malformed, 0},
    {"1.189731495357231765053e4932", Outcome::TooLarge, 0},
    // The largest extended value is (2^64 - 1) * 2^16320 = 1.18973149535723176502126...e4932;
    // what lies above it by less than half an extended step (2^16319) rounds to
    // it, from the halfway point 1.18973149535723176505351...e4932 on to beyond
    // the range. A wider format would keep all of these finite.
    {"1.189731495357231765021263853030970205169063322294624200440e4932", Outcome::TooLarge, 0},
    {"1.189731495357231765021263853030970205169063322294624200441e4932", Outcome::TooLarge, 0},
    {"1.189731495357231765053511589829488667966254004695567218956e4932", Outcome::TooLarge, 0},
    {"1.189731495357231765053511589829488667966254004695567218957e4932", Outcome::Malformed, 0},
    {"-1.18973149535723176505351158982948866796625400469556721896e4932", Outcome::Malformed, 0},
    {"1e4932", Outcome::TooLarge, 0},
    {"0.0001e4936", Outcome::TooLarge, 0},
    {"1e39", Outcome::TooLarge, 0},
    {"-1e39", Outcome::TooLarge, 0},
    // binary32 overflows at the halfway point to 2^128, 3.40282356779733661637...e38;
    // just below it the value rounds to the largest binary32 value.
    {"3.4028235e38", Outcome::Number, FLT_MAX},
    {"3.4028235677973366e38", Outcome::Number, FLT_MAX},
    {"-3.4028235677973366e38", Outcome::Number, -FLT_MAX},
    {"3.4028235677973367e38", Outcome::TooLarge, 0},
    {"340282356779733661637539395458142568448", Outcome::TooLarge, 0},
    {"3.4028236e38", Outcome::TooLarge, 0},
    // Small magnitudes give the IEEE results, down to zero.
    {"1e-38", Outcome::Number, 1e-38f},
    {"1e-45", Outcome::Number, 1e-45f},
    {"1e-46", Outcome::Number, 0.0f},
    {"1e-4950", Outcome::Number, 0.0f},
    // Rounding to binary32, ties to even, at the top of the range.
    {"9999999.4", Outcome::Number, kBelowTenMillion},
    {"9999999.5", Outcome::Number, kTenMillion},
    {"9999998.5", Outcome::Number, 9999998.0f},
    {"9999999.50000000000000000001", Outcome::Number, kTenMillion},
    {"99999995e-1", Outcome::Number, kTenMillion},
    {"0.0000000000099999995e18", Outcome::Number, kTenMillion},
    // The extended rounding comes first: the extended step here is 2^-40, so
    // 9999999.5 - 2^-41 = 9999999.4999999999995452... is its halfway point.
    // Above it the extended value is 9999999.5 itself, which ties to ten million.
    {"9999999.49999999999954", Outcome::Number, kBelowTenMillion},
    {"9999999.49999999999955", Outcome::Number, kTenMillion},
    {"9999999.49999999999999999999", Outcome::Number, kTenMillion},
    {"9999999.499999999999999999999999999999999", Outcome::Number, kTenMillion},
    // The same at 9999998.5, whose tie goes down to the even 9999998: the
    // extended halfway point 9999998.5 + 2^-41 = 9999998.50000000000045474735
    // 088646411895751953125 ties to the even 9999998.5, and so does all below.
    {"9999998.5000000000000001", Outcome::Number, 9999998.0f},
    {"9999998.5000000000004", Outcome::Number, 9999998.0f},
    {"9999998.5000000000005", Outcome::Number, kBelowTenMillion},
    {"9999998.500000000000454747350886464118957", Outcome::Number, 9999998.0f},
    {"9999998.50000000000045474735088646411895751953125", Outcome::Number, 9999998.0f},
    {"9999998.500000000000454747350886464118958", Outcome::Number, kBelowTenMillion},
    // Near 1 the extended step is 2^-63: just above the halfway point 1 + 2^-24
    // the value still goes to the even 1, just below 1 + 3 * 2^-24 up to the
    // even 1 + 2^-22, where one rounding to binary32 would give 1 + 2^-23.
    {"1.0000000596046447753906250001", Outcome::Number, 1.0f},
    {"1.000000059604644775390625000000000000001", Outcome::Number, 1.0f},
    {"-1.000000059604644775390625000000000000001", Outcome::Number, -1.0f},
    {"1.000000178813934326171874999999999999999", Outcome::Number, 0x1.000004p0f},
    // The first 64 characters of an item count; the rest is dropped unread.
    {std::string(60, '0') + "12345" + "abcde", Outcome::Number, 1234.0f},
    {std::string(64, '1') + "xxxxxx", Outcome::TooLarge, 0},
    {std::string(63, '0') + "1,5", Outcome::Number, 1.0f},
    {std::string(62, '0') + "1e3", Outcome::Malformed, 0},  // the cut leaves "1e"
};

class ReadNumberTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTable, TypedLine) {
  const ReadCase& c = GetParam();
  ScriptedLines lines({c.typed});
  const NumberRead r = readNumber(lines);
  ASSERT_EQ(r.outcome, c.outcome);
  if (c.outcome == Outcome::Number) {
    EXPECT_EQ(r.N, c.N);
    EXPECT_EQ(std::signbit(r.N), std::signbit(c.N));
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReadNumberTable, ::testing::ValuesIn(kReadCases));

TEST(ReadNumber, SkipsBlankLinesAndReadsNoFurther) {
  ScriptedLines lines({"", "   \t ", "  42 7", "13"});
  const NumberRead r = readNumber(lines);
  EXPECT_EQ(r.outcome, Outcome::Number);
  EXPECT_EQ(r.N, 42.0f);
  EXPECT_EQ(lines.taken(), 3u);
}

TEST(ReadNumber, EndOfInputBeforeAnyItemReadsAsZero) {
  ScriptedLines lines({"  "});
  const NumberRead r = readNumber(lines);
  EXPECT_EQ(r.outcome, Outcome::Number);
  EXPECT_EQ(r.N, 0.0f);
  EXPECT_EQ(lines.taken(), 1u);
}

TEST(ReadNumber, ControlCharactersEndTheItem) {
  // A control character below 33 inside the line ends the item like a blank.
  ScriptedLines lines(
      {"12\x01"
       "5"});
  EXPECT_EQ(readNumber(lines).N, 12.0f);
}

}  // namespace
}  // namespace factor4
