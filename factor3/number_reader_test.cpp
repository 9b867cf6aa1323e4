// The lenient reader of factor3 against typed lines: the decimal and "&"
// forms, the blanks before the number and the rest of the line after it,
// every limit (18 digits, the written exponent 324, the resulting exponent
// -306..306, 16 bits after "&"), the rounding to binary32 at the edges of the
// range and of the format, and what each failure reads as.
#include "factor3/number_reader.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace factor3 {
namespace {

using Outcome = NumberRead::Outcome;

struct ReadCase {
  std::string line;
  Outcome outcome;
  float N;  // 0 for every outcome but Number
};

// Names a case in failure messages by its line.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << '"' << c.line << '"';
}

const std::vector<ReadCase> kReadCases = {
    // The further cases told as behaviour.
    {"12.5", Outcome::Number, 12.5f},
    {"10000000", Outcome::Number, 10000000.0f},
    {"0", Outcome::Number, 0.0f},
    {"-12", Outcome::Number, -12.0f},
    {"abc", Outcome::NoNumber, 0.0f},
    {"9999999.5", Outcome::Number, 10000000.0f},  // the tie goes to the even 10000000
    {"", Outcome::NoNumber, 0.0f},
    {"9999999.4", Outcome::Number, 9999999.0f},
    {"   12abc", Outcome::Number, 12.0f},
    {"12,34", Outcome::Number, 12.0f},
    {"12 34", Outcome::Number, 12.0f},
    {"12,5", Outcome::Number, 12.0f},
    {"1.2E1", Outcome::Number, 12.0f},
    {"&HC", Outcome::Number, 12.0f},
    {"&HFFFF", Outcome::Number, -1.0f},
    {"4E38", Outcome::TooLarge, 0.0f},
    {"1E307", Outcome::ExponentOutOfRange, 0.0f},
    // The lines that hold no number of an accepted form.
    {"   ", Outcome::NoNumber, 0.0f},
    {"x12", Outcome::NoNumber, 0.0f},
    {"+", Outcome::NoNumber, 0.0f},
    {"-", Outcome::NoNumber, 0.0f},
    {".", Outcome::NoNumber, 0.0f},
    {"-.", Outcome::NoNumber, 0.0f},
    {"- 5", Outcome::NoNumber, 0.0f},
    {"E5", Outcome::NoNumber, 0.0f},
    {"1E", Outcome::NoNumber, 0.0f},
    {"12e+", Outcome::NoNumber, 0.0f},
    {"12Dx", Outcome::NoNumber, 0.0f},
    {"1234567890123456789", Outcome::TooManyDigits, 0.0f},
    {"1E325", Outcome::WrittenExponentTooLarge, 0.0f},
    {"1E-325", Outcome::WrittenExponentTooLarge, 0.0f},
    {"1E99999999999999999999", Outcome::WrittenExponentTooLarge, 0.0f},
    {"&", Outcome::NoNumber, 0.0f},
    {"&H", Outcome::NoNumber, 0.0f},
    {"&G1", Outcome::NoNumber, 0.0f},
    {"&O8", Outcome::NoNumber, 0.0f},
    {"&8", Outcome::NoNumber, 0.0f},
    {"&B2", Outcome::NoNumber, 0.0f},
    {"& H1", Outcome::NoNumber, 0.0f},
    {"-&H1", Outcome::NoNumber, 0.0f},
    {"&H10000", Outcome::BasedNumberTooLarge, 0.0f},
    {"&O200000", Outcome::BasedNumberTooLarge, 0.0f},
    {"&B11111111111111111", Outcome::BasedNumberTooLarge, 0.0f},
    // The "&" forms: the base letter in either case, "&" and a digit octal,
    // digits while they are valid, 16 bits taken as signed.
    {"&O17", Outcome::Number, 15.0f},
    {"&o17", Outcome::Number, 15.0f},
    {"&Q17", Outcome::Number, 15.0f},
    {"&q17", Outcome::Number, 15.0f},
    {"&B1100", Outcome::Number, 12.0f},
    {"&b1100", Outcome::Number, 12.0f},
    {"&7", Outcome::Number, 7.0f},
    {"&17", Outcome::Number, 15.0f},
    {"&0", Outcome::Number, 0.0f},
    {"&hff", Outcome::Number, 255.0f},
    {"&HcG", Outcome::Number, 12.0f},
    {"&O178", Outcome::Number, 15.0f},
    {"&B1102", Outcome::Number, 6.0f},
    {"&H7FFF", Outcome::Number, 32767.0f},
    {"&H8000", Outcome::Number, -32768.0f},
    {"&O177777", Outcome::Number, -1.0f},
    {"&H0000FFFF", Outcome::Number, -1.0f},
    {"  &HC 1", Outcome::Number, 12.0f},
    // Decimal forms and exponents.
    {"+12", Outcome::Number, 12.0f},
    {".5", Outcome::Number, 0.5f},
    {"5.", Outcome::Number, 5.0f},
    {"1.2.3", Outcome::Number, 1.2f},
    {"1.2D1", Outcome::Number, 12.0f},
    {"1.2d1", Outcome::Number, 12.0f},
    {"1.2e1", Outcome::Number, 12.0f},
    {"120E-1", Outcome::Number, 12.0f},
    {"1e+2", Outcome::Number, 100.0f},
    {"1 E5", Outcome::Number, 1.0f},
    {"1E0005", Outcome::Number, 100000.0f},
    {"-0", Outcome::Number, -0.0f},
    // 18 digits in all, leading zeros and fraction digits included; 19 are too many.
    {"123456789012345678", Outcome::Number, 123456789012345678.0f},
    {"000000000000000012", Outcome::Number, 12.0f},
    {"0000000000000000012", Outcome::TooManyDigits, 0.0f},
    {"12345678.9012345678", Outcome::Number, 12345678.9012345678f},
    {"12345678.90123456789", Outcome::TooManyDigits, 0.0f},
    {"1234567890123456789E-5", Outcome::TooManyDigits, 0.0f},
    // The written exponent and the resulting one.
    {"1E324", Outcome::ExponentOutOfRange, 0.0f},
    {"1E306", Outcome::TooLarge, 0.0f},
    {"76E306", Outcome::TooLarge, 0.0f},
    {"0.001E309", Outcome::TooLarge, 0.0f},
    {"0.001E310", Outcome::ExponentOutOfRange, 0.0f},
    {"1000E-309", Outcome::ExponentOutOfRange, 0.0f},
    {"1E-306", Outcome::Number, 0.0f},
    {"0.1E-306", Outcome::ExponentOutOfRange, 0.0f},
    {"1E-307", Outcome::ExponentOutOfRange, 0.0f},
    {"1E-45", Outcome::Number, 1e-45f},  // binary32's smallest subnormal
    // The edge of binary32: up to the halfway point above the largest value
    // the number rounds to it, from there on it overflows.
    {"3.4028234E38", Outcome::Number, FLT_MAX},
    {"3.40282356E38", Outcome::Number, FLT_MAX},
    {"3.40282357E38", Outcome::TooLarge, 0.0f},
    {"-4E38", Outcome::TooLarge, 0.0f},
    {"-3.4E38", Outcome::Number, -3.4e38f},
    // Rounding to binary32 at the range's edge.
    {"9999999.49999999", Outcome::Number, 9999999.0f},
    {"9999998.5", Outcome::Number, 9999998.0f},  // the tie goes to the even 9999998
    {"0.99999997", Outcome::Number, 0.99999997f},
    {"0.999999999", Outcome::Number, 1.0f},
    // The extended value at the binary32 halfway points 9999998.5 and
    // 1 + 2^-24: 18 digits come no nearer to them than a few extended steps,
    // so these round as they lie.
    {"9999998.50000000001", Outcome::Number, 9999999.0f},
    {"9999998.49999999999", Outcome::Number, 9999998.0f},
    {"1.00000005960464478", Outcome::Number, 0x1.000002p0f},
    {"1.00000005960464477", Outcome::Number, 1.0f},
    {"-1.00000005960464478", Outcome::Number, -0x1.000002p0f},
};

class NumberReaderTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(NumberReaderTable, LineToNumberOrFailure) {
  const ReadCase& c = GetParam();
  const NumberRead read = readNumber(c.line);
  EXPECT_EQ(read.outcome, c.outcome);
  EXPECT_EQ(read.N, c.N);
  EXPECT_EQ(std::signbit(read.N), std::signbit(c.N));
}

INSTANTIATE_TEST_SUITE_P(Lines, NumberReaderTable, ::testing::ValuesIn(kReadCases));

// The decimal value is rounded to extended precision first and then to
// binary32. These lines lie within half an extended step of a binary32
// halfway point: the first rounding lands on that point, and the tie then
// goes to the even neighbour, where one correctly rounded step to binary32
// would give the other neighbour.
TEST(NumberReader, RoundsToExtendedFirstThenToBinary32) {
  struct Case {
    const char* line;
    float viaExtended;
    float direct;
  };
  for (const Case& c : {Case{"4.9137456736383984E29", 0x1.8cedep+98f, 0x1.8cede2p+98f},
                        Case{"3.04323611781001091E-2", 0x1.f29a94p-6f, 0x1.f29a92p-6f}}) {
    EXPECT_EQ(std::strtof(c.line, nullptr), c.direct) << c.line;
    const NumberRead read = readNumber(c.line);
    EXPECT_EQ(read.outcome, Outcome::Number) << c.line;
    EXPECT_EQ(read.N, c.viaExtended) << c.line;
  }
}

}  // namespace
}  // namespace factor3
