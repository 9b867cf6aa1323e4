// Tests of factor2's "%f" reader: a table of typed lines and the value or
// failure they give, including the rounding, overflow and underflow edges of
// binary32, and a comparison with the C library's correctly rounded strtof
// over the range where both follow round-to-nearest-even.
#include "factor2/float_reader.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/testing/doubles.hpp"

namespace factor2 {
namespace {

using TypedLines = console::testing::ScriptedLineStream;

// The sizes of the pieces the lines come in: a byte at a time, a few bytes,
// whole. The reader's result must not depend on them.
constexpr std::size_t kPieceSizes[] = {1, 3, std::string::npos};

FloatRead readLines(std::vector<std::string> lines, std::size_t piece = std::string::npos) {
  TypedLines source(std::move(lines), piece);
  return readFloat(source);
}

FloatRead readOne(const std::string& line) {
  return readLines({line});
}

using Outcome = FloatRead::Outcome;

struct Case {
  std::vector<std::string> lines;
  Outcome outcome;
  float value;  // bit-exact expectation when Converted (sign of zero included)
};

void PrintTo(const Case& c, std::ostream* os) {
  for (const auto& line : c.lines) {
    *os << '[' << line.substr(0, 60) << (line.size() > 60 ? "..." : "") << ']';
  }
}

class ReaderTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderTable, GivesTheBinary32ValueOrTheFailure) {
  const Case& c = GetParam();
  for (const std::size_t piece : kPieceSizes) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const FloatRead r = readLines(c.lines, piece);
    ASSERT_EQ(r.outcome, c.outcome);
    if (c.outcome != Outcome::Converted) {
      EXPECT_EQ(r.value, 0.0f);
      continue;
    }
    EXPECT_EQ(r.value, c.value) << std::hexfloat << r.value << " expected " << c.value;
    EXPECT_EQ(std::signbit(r.value), std::signbit(c.value));
  }
}

const std::string kZeros900(900, '0');

INSTANTIATE_TEST_SUITE_P(
    TypedInput, ReaderTable,
    ::testing::Values(
        // The dialogue's cases.
        Case{{"12"}, Outcome::Converted, 12.0f}, Case{{"12abc"}, Outcome::Converted, 12.0f},
        Case{{"1,5"}, Outcome::Converted, 1.0f},
        Case{{"9999999.4"}, Outcome::Converted, 9999999.0f},
        Case{{"9999999.5"}, Outcome::Converted, 10000000.0f},
        Case{{"0.99999998"}, Outcome::Converted, 1.0f}, Case{{"12.5"}, Outcome::Converted, 12.5f},
        Case{{"0"}, Outcome::Converted, 0.0f}, Case{{"-0"}, Outcome::Converted, -0.0f},
        Case{{"-7"}, Outcome::Converted, -7.0f}, Case{{"+36"}, Outcome::Converted, 36.0f},
        Case{{"10000000"}, Outcome::Converted, 10000000.0f},
        // INF only directly after a sign, in capitals.
        Case{{"+INF"}, Outcome::Converted, INFINITY}, Case{{"-INF"}, Outcome::Converted, -INFINITY},
        Case{{"+INFINITY"}, Outcome::Converted, INFINITY}, Case{{"INF"}, Outcome::NoNumber, 0},
        Case{{"+inf"}, Outcome::NoNumber, 0}, Case{{"+IN"}, Outcome::NoNumber, 0},
        Case{{"NAN"}, Outcome::NoNumber, 0}, Case{{"+ 5"}, Outcome::NoNumber, 0},
        // Digits, one decimal point, exponent part.
        Case{{".5"}, Outcome::Converted, 0.5f}, Case{{"5."}, Outcome::Converted, 5.0f},
        Case{{"-.25"}, Outcome::Converted, -0.25f}, Case{{"."}, Outcome::NoNumber, 0},
        Case{{"-"}, Outcome::NoNumber, 0}, Case{{"+."}, Outcome::NoNumber, 0},
        Case{{"1.2.3"}, Outcome::Converted, 1.2f}, Case{{"1e"}, Outcome::Converted, 1.0f},
        Case{{"1e+"}, Outcome::Converted, 1.0f}, Case{{"1E2"}, Outcome::Converted, 100.0f},
        Case{{"25e-1x"}, Outcome::Converted, 2.5f}, Case{{"1.5e+1"}, Outcome::Converted, 15.0f},
        Case{{"e5"}, Outcome::NoNumber, 0}, Case{{"abc"}, Outcome::NoNumber, 0},
        Case{{"0000000000000000000000000000012"}, Outcome::Converted, 12.0f},
        Case{{"0.0000000000000000000000000000000000000000000000000000000000001e61"},
             Outcome::Converted,
             1.0f},
        // However long the white space or the leading zeros, the number after
        // them is read whole.
        Case{{std::string(250, ' ') + "9999991"}, Outcome::Converted, 9999991.0f},
        Case{{std::string(300, ' ') + "12", "5"}, Outcome::Converted, 12.0f},
        Case{{std::string(298, '0') + "12", "5"}, Outcome::Converted, 12.0f},
        Case{{std::string(1 << 20, '\t') + "-" + std::string(1 << 20, '0') + "36.5e+0001"},
             Outcome::Converted,
             -365.0f},
        Case{{"0." + std::string(1 << 20, '0') + "1e1048577"}, Outcome::Converted, 1.0f},
        Case{{std::string(1 << 20, ' ') + "x12"}, Outcome::NoNumber, 0},
        // White space and empty lines first; end of input.
        Case{{"", "   ", "\t", "  12"}, Outcome::Converted, 12.0f},
        Case{{"\t 36 "}, Outcome::Converted, 36.0f}, Case{{"12\r"}, Outcome::Converted, 12.0f},
        Case{{}, Outcome::EndOfInput, 0}, Case{{"", "  "}, Outcome::EndOfInput, 0},
        // Ties to even.
        Case{{"16777217"}, Outcome::Converted, 16777216.0f},
        Case{{"16777219"}, Outcome::Converted, 16777220.0f},
        Case{{"1.000000059604644775390625"}, Outcome::Converted, 1.0f},
        Case{{"1.000000059604644775390626"}, Outcome::Converted, 0x1.000002p0f},
        Case{{"1.000000059604644775390624"}, Outcome::Converted, 1.0f},
        // Digits past those kept still break a tie.
        Case{{"16777217." + kZeros900 + "1"}, Outcome::Converted, 16777218.0f},
        Case{{"16777217." + kZeros900}, Outcome::Converted, 16777216.0f},
        Case{{"1" + kZeros900 + "e-900"}, Outcome::Converted, 1.0f},
        Case{{"16777217" + kZeros900 + "1e-901"}, Outcome::Converted, 16777218.0f},
        // Below 2^127 still to nearest; from 2^127 cut toward zero, from 2^128 infinity.
        Case{
            {"000099999995340282366900000010400000000000`0"}, Outcome::Converted, 0x1.2ced32p+126f},
        Case{{"99900000000000000006273267784164048894e$"}, Outcome::Converted, 0x1.2ca02ap+126f},
        Case{{"170141183460469231731687303715884105727"}, Outcome::Converted, 0x1p127f},
        Case{{"170141193601674033557522515689509748737"}, Outcome::Converted, 0x1p127f},
        Case{{"3.4028236e38"}, Outcome::Converted, FLT_MAX},
        Case{{"-3.4028236e38"}, Outcome::Converted, -FLT_MAX},
        Case{{"340282366920938463463374607431768211455"}, Outcome::Converted, FLT_MAX},
        Case{{"340282366920938463463374607431768211456"}, Outcome::Converted, INFINITY},
        Case{{"1e39"}, Outcome::Converted, INFINITY},
        Case{{"-1e39"}, Outcome::Converted, -INFINITY},
        Case{{"1e99999999999999999999"}, Outcome::Converted, INFINITY},
        // Below 2^-149 zero; from there on rounded to nearest.
        Case{{"1.4e-45"}, Outcome::Converted, 0.0f}, Case{{"-1.4e-45"}, Outcome::Converted, -0.0f},
        Case{{"1.40129846432481707092372958328991613128026194187651577175706828388979108268586060"
              "148663818836212158203125e-45"},
             Outcome::Converted,
             0x1p-149f},
        Case{{"1.5e-45"}, Outcome::Converted, 0x1p-149f},
        Case{{"2.10194769648722560638559437493487419692039291281477365763560242583468662402879090"
              "2229957282543182373046875e-45"},
             Outcome::Converted,
             0x1p-148f},
        Case{{"3.50324616081204267730932395822479032820065485469128942939267070972447770671465150"
              "3716595470905303955078125e-45"},
             Outcome::Converted,
             0x1p-148f},
        // Halfway between the largest subnormal and 2^-126: the tie goes up.
        Case{{"1.17549428075736429172788299103576651332285899275899042768296311842500306496"
              "51730385585324256680905818939208984375e-38"},
             Outcome::Converted,
             0x1p-126f},
        Case{{"1.17549428075736429172788299103576651332285899275899042768296311842500306496"
              "51730385585324256680905818939208984374e-38"},
             Outcome::Converted,
             0x1.fffffcp-127f},
        Case{{"1e-99999999999999999999"}, Outcome::Converted, 0.0f},
        Case{{"0." + kZeros900 + "1"}, Outcome::Converted, 0.0f}));

TEST(Reader, NotANumberOnlyAfterASignAndKeepsTheSign) {
  const FloatRead minus = readOne("-NAN");
  ASSERT_EQ(minus.outcome, Outcome::Converted);
  EXPECT_TRUE(std::isnan(minus.value));
  EXPECT_TRUE(std::signbit(minus.value));
  const FloatRead plus = readOne("+NANx");
  ASSERT_EQ(plus.outcome, Outcome::Converted);
  EXPECT_TRUE(std::isnan(plus.value));
  EXPECT_FALSE(std::signbit(plus.value));
}

TEST(Reader, TakesNoLineAfterTheOneHoldingTheNumber) {
  TypedLines source({"", "12abc", "34"});
  EXPECT_EQ(readFloat(source).value, 12.0f);
  EXPECT_EQ(source.taken(), 2u);
}

// The exact decimal form of a double (the C library prints it exactly).
std::string exactDecimal(double v) {
  char text[512];
  std::snprintf(text, sizeof text, "%.400e", v);
  return text;
}

// Within [2^-126, 2^127) the reader's rule is plain round-to-nearest-even, as
// strtof's. Midpoints between neighbouring floats, and values a hair above and
// below them, are where a conversion through an inexact step goes wrong; short
// random decimals cover the ordinary path.
TEST(Reader, AgreesWithCorrectlyRoundedStrtofInTheOrdinaryRange) {
  std::mt19937 random(20240521);
  std::uniform_int_distribution<std::uint32_t> bits(0x00800000u, 0x7effffffu);
  std::uniform_int_distribution<int> precision(0, 9);
  for (int n = 0; n < 2000; ++n) {
    const std::uint32_t b = bits(random);
    float low;
    std::memcpy(&low, &b, sizeof low);
    const float high = std::nextafter(low, INFINITY);
    // Exact in binary64: both neighbours have 24-bit significands.
    const double mid = (static_cast<double>(low) + static_cast<double>(high)) / 2;
    const std::string exactMid = exactDecimal(mid);
    const std::size_t e = exactMid.find('e');
    const std::string above = exactMid.substr(0, e) + "1" + exactMid.substr(e);
    char shortForm[64];
    std::snprintf(shortForm, sizeof shortForm, "%.*e", precision(random), mid);
    for (const std::string& text :
         {exactMid, above, exactDecimal(std::nextafter(mid, 0.0)), std::string(shortForm)}) {
      const FloatRead r = readOne(text);
      ASSERT_EQ(r.outcome, Outcome::Converted) << text;
      ASSERT_EQ(r.value, std::strtof(text.c_str(), nullptr)) << text;
    }
  }
}

}  // namespace
}  // namespace factor2
