// Tests of factor1's list-directed reader: a table of typed lines and the
// value, null value or error each gives for N, with the binary32 range and
// rounding edges and the binary64 step of the conversion; a second table for
// the closing answer; and how many lines each read takes.
#include "factor1/reader.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "console/testing/doubles.hpp"

namespace factor1 {
namespace {

using console::testing::ScriptedLines;

// What a read should give: a value, a null value, or an error.
template <class T>
struct Expected {
  typename ListRead<T>::Outcome outcome;
  T value{};
  ReadError error{};
};

template <class T>
Expected<T> value(T v) {
  return {ListRead<T>::Outcome::Value, v, {}};
}
template <class T>
Expected<T> null() {
  return {ListRead<T>::Outcome::Null, {}, {}};
}
template <class T>
Expected<T> failure(const ReadError& e) {
  return {ListRead<T>::Outcome::Failed, {}, e};
}

template <class T>
struct Case {
  std::vector<std::string> lines;
  Expected<T> expected;
  std::size_t linesTaken = 1;
};

template <class T>
void PrintTo(const Case<T>& c, std::ostream* os) {
  for (const auto& line : c.lines) {
    *os << '[' << line.substr(0, 40) << (line.size() > 40 ? "..." : "") << ']';
  }
}

template <class T, class Read>
void check(const Case<T>& c, Read read) {
  ScriptedLines lines(c.lines);
  const ListRead<T> r = read(lines);
  ASSERT_EQ(r.outcome, c.expected.outcome);
  if (r.outcome == ListRead<T>::Outcome::Value) {
    EXPECT_EQ(r.value, c.expected.value);
    if constexpr (std::is_floating_point_v<T>) {
      EXPECT_EQ(std::signbit(r.value), std::signbit(c.expected.value));
    }
  }
  if (r.outcome == ListRead<T>::Outcome::Failed) {
    EXPECT_EQ(r.error, c.expected.error)
        << r.error.className << " " << r.error.errorNumber << " expected "
        << c.expected.error.className << " " << c.expected.error.errorNumber;
  }
  EXPECT_EQ(lines.taken(), c.linesTaken);
}

using NumberCase = Case<float>;
class NumberTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTable, GivesTheBinary32ValueNullOrError) {
  check(GetParam(), [](console::LineSource& lines) { return readNumber(lines); });
}

const ReadError kDataFormat = errors::kNotANumber;
const ReadError kListDirected = errors::kListDirected;

INSTANTIATE_TEST_SUITE_P(
    TypedLines, NumberTable,
    ::testing::Values(
        // Items, separators and the rest of the line.
        NumberCase{{"12"}, value(12.0f)}, NumberCase{{"  12"}, value(12.0f)},
        NumberCase{{"\t12\t"}, value(12.0f)}, NumberCase{{"12 5"}, value(12.0f)},
        NumberCase{{"12,5"}, value(12.0f)}, NumberCase{{"12/"}, value(12.0f)},
        NumberCase{{"12 abc"}, value(12.0f)}, NumberCase{{"12 5", "7"}, value(12.0f)},
        // Null values: N keeps its start value.
        NumberCase{{","}, null<float>()}, NumberCase{{"  ,12"}, null<float>()},
        NumberCase{{"/"}, null<float>()}, NumberCase{{" / 12"}, null<float>()},
        NumberCase{{"3*"}, null<float>()}, NumberCase{{"3* 12"}, null<float>()},
        // Empty and blank lines are passed over without a word.
        NumberCase{{"", "   ", "\t", " 36"}, value(36.0f), 4},
        // Repeat counts: only the value after the star counts.
        NumberCase{{"3*12"}, value(12.0f)}, NumberCase{{"0*7"}, value(7.0f)},
        NumberCase{{"x*12"}, failure<float>(kListDirected)},
        NumberCase{{"2.5*12"}, failure<float>(kListDirected)},
        NumberCase{{"-3*12"}, failure<float>(kListDirected)},
        NumberCase{{"*12"}, failure<float>(kListDirected)},
        NumberCase{{"3*x"}, failure<float>(kDataFormat)},
        NumberCase{{"3*'abc'"}, failure<float>(kListDirected)},
        // Decimal numbers and their exponent parts.
        NumberCase{{"1.2D1"}, value(12.0f)}, NumberCase{{"1.2d1"}, value(12.0f)},
        NumberCase{{"1.2E1"}, value(12.0f)}, NumberCase{{"120e-1"}, value(12.0f)},
        NumberCase{{"1.2e+1"}, value(12.0f)}, NumberCase{{"1.5-3"}, value(1.5e-3f)},
        NumberCase{{"15-1"}, value(1.5f)}, NumberCase{{"-12"}, value(-12.0f)},
        NumberCase{{"+12."}, value(12.0f)}, NumberCase{{".5"}, value(0.5f)},
        NumberCase{{"-0"}, value(-0.0f)}, NumberCase{{"12.5"}, value(12.5f)},
        NumberCase{{"1e000000000000000000000000001"}, value(10.0f)},
        NumberCase{{"1.5E"}, failure<float>(kDataFormat)},
        NumberCase{{"1.5-"}, failure<float>(kDataFormat)},
        NumberCase{{"1.5+3"}, failure<float>(kDataFormat)},
        NumberCase{{"1e-3-2"}, failure<float>(kDataFormat)},
        NumberCase{{"1.5E3.2"}, failure<float>(kDataFormat)},
        NumberCase{{"1.2.3"}, failure<float>(kDataFormat)},
        NumberCase{{"12abc"}, failure<float>(kDataFormat)},
        NumberCase{{"abc"}, failure<float>(kDataFormat)},
        NumberCase{{"E5"}, failure<float>(kDataFormat)},
        NumberCase{{"0x10"}, failure<float>(kDataFormat)},
        NumberCase{{"inf"}, failure<float>(kDataFormat)},
        NumberCase{{"\xa0\xa1\xa2"}, failure<float>(kDataFormat)},
        // An item with no digit at all is no number either.
        NumberCase{{"+"}, failure<float>(kDataFormat)},
        NumberCase{{"-"}, failure<float>(kDataFormat)},
        NumberCase{{"."}, failure<float>(kDataFormat)},
        NumberCase{{"-."}, failure<float>(kDataFormat)},
        NumberCase{{"+E5"}, failure<float>(kDataFormat)},
        // Texts in apostrophes.
        NumberCase{{"'abc'"}, failure<float>(kListDirected)},
        NumberCase{{"'12'"}, failure<float>(kListDirected)},
        // Rounding to binary32, ties to even, and the range check.
        NumberCase{{"9999999.4"}, value(9999999.0f)}, NumberCase{{"9999999.5"}, value(10000000.0f)},
        NumberCase{{"0.99999998"}, value(1.0f)}, NumberCase{{"16777217"}, value(16777216.0f)},
        NumberCase{{"1e-50"}, value(0.0f)}, NumberCase{{"3.4028234e38"}, value(FLT_MAX)},
        NumberCase{{"1e39"}, failure<float>(kDataFormat)},
        NumberCase{{"-1e39"}, failure<float>(kDataFormat)},
        NumberCase{{"1e400"}, failure<float>(kDataFormat)},
        // Just above the largest binary32 value in binary64 already: refused,
        // although rounded to binary32 it would be that largest value.
        NumberCase{{"3.4028235e38"}, failure<float>(kDataFormat)},
        // The largest binary32 value itself, exactly, in binary64 (its
        // shortest decimal and its 39 digits): the range's edge, let through.
        // Decimals up to the binary64 midpoint above it (a tie, which goes to
        // the even edge) become that value; one more, or the next binary64
        // value, is refused.
        NumberCase{{"3.4028234663852886e38"}, value(FLT_MAX)},
        NumberCase{{"-3.4028234663852886e38"}, value(-FLT_MAX)},
        NumberCase{{"340282346638528859811704183484516925440"}, value(FLT_MAX)},
        NumberCase{{"3.4028234663852887e38"}, value(FLT_MAX)},
        NumberCase{{"340282346638528878701170114963097780224"}, value(FLT_MAX)},
        NumberCase{{"340282346638528878701170114963097780225"}, failure<float>(kDataFormat)},
        NumberCase{{"-3.4028234663852888e38"}, failure<float>(kDataFormat)},
        NumberCase{{"3.402823466385289e38"}, failure<float>(kDataFormat)},
        // The conversion goes through binary64: this decimal lies just above
        // the midpoint 1 + 2^-24 of two binary32 values, but rounds to that
        // midpoint in binary64, and the tie then goes to the even 1.
        NumberCase{{"1.000000059604644775390625000000000000001"}, value(1.0f)},
        NumberCase{{"1.000000059604644776"}, value(1.0f)},
        // Lines longer than 132 characters, and the end of input.
        NumberCase{{"12" + std::string(130, ' ')}, value(12.0f)},
        NumberCase{{"12" + std::string(131, ' ')}, failure<float>(errors::kLineTooLong)},
        NumberCase{{std::string(133, '1')}, failure<float>(errors::kLineTooLong)},
        NumberCase{{"", std::string(133, ' '), "12"}, failure<float>(errors::kLineTooLong), 2},
        NumberCase{{}, failure<float>(errors::kEndOfInput), 0},
        NumberCase{{"", "  "}, failure<float>(errors::kEndOfInput), 2}),
    [](const ::testing::TestParamInfo<NumberCase>& info) {
      return "case" + std::to_string(info.index);
    });

using AnswerCase = Case<std::int32_t>;
class AnswerTable : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTable, GivesTheWholeNumberNullOrError) {
  check(GetParam(), [](console::LineSource& lines) { return readAnswer(lines); });
}

const ReadError kNotWhole = errors::kNotAWholeNumber;

INSTANTIATE_TEST_SUITE_P(
    TypedLines, AnswerTable,
    ::testing::Values(
        AnswerCase{{"5"}, value(5)}, AnswerCase{{"-7"}, value(-7)}, AnswerCase{{"+3"}, value(3)},
        AnswerCase{{" 5 x"}, value(5)}, AnswerCase{{"5,x"}, value(5)},
        AnswerCase{{"", " ", "5"}, value(5), 3}, AnswerCase{{"16#FF"}, value(255)},
        AnswerCase{{"16#ff"}, value(255)}, AnswerCase{{"36#Z"}, value(35)},
        AnswerCase{{"36#z"}, value(35)}, AnswerCase{{"2#101"}, value(5)},
        AnswerCase{{"-16#FF"}, value(-255)}, AnswerCase{{"2147483647"}, value(2147483647)},
        AnswerCase{{"-2147483648"}, value(-2147483647 - 1)},
        AnswerCase{{"16#7FFFFFFF"}, value(2147483647)}, AnswerCase{{"3*5"}, value(5)},
        AnswerCase{{","}, null<std::int32_t>()}, AnswerCase{{"/"}, null<std::int32_t>()},
        AnswerCase{{"1.5"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"x"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"5x"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"1e2"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"'5'"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"-"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"2147483648"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"-2147483649"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"99999999999999999999999"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"16#80000000"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"1#0"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"37#1"}, failure<std::int32_t>(kNotWhole)}, AnswerCase{{"0036#1"}, value(1)},
        AnswerCase{{"00036#d"}, value(13)}, AnswerCase{{"16#"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"16#G"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"2#102"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"#FF"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"16#+F"}, failure<std::int32_t>(kNotWhole)},
        AnswerCase{{"x*5"}, failure<std::int32_t>(kListDirected)},
        AnswerCase{{std::string(133, '5')}, failure<std::int32_t>(errors::kLineTooLong)},
        AnswerCase{{}, failure<std::int32_t>(errors::kEndOfInput), 0}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) {
      return "case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace factor1
