// Tests of the exact decimal rounding: a table of decimal values at the places
// where rounding goes wrong (ties, a hair above and below halfway, carries
// into the next binade, the smallest subnormals, the top of the range) for
// binary32 and extended, the exact binary exponent, and a comparison with the
// C library's correctly rounded strtod for binary64. Exact decimal forms of
// powers of two are built here by decimal arithmetic of their own.
#include "core/exact_decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace core {
namespace {

constexpr BinaryFormat kBinary32{24, -149, 127};
constexpr BinaryFormat kExtended{64, -16445, 16383};
constexpr BinaryFormat kBinary64{53, -1074, 1023};

// The decimal digits of m * 2^twos * 5^fives, m given in decimal; in base 10^9
// limbs, independent of BigNatural.
std::string decimal(const std::string& m, int twos, int fives) {
  std::vector<std::uint64_t> limbs;  // lowest first, each below 10^9
  for (std::size_t end = m.size(); end > 0;) {
    const std::size_t start = end >= 9 ? end - 9 : 0;
    limbs.push_back(std::stoull(m.substr(start, end - start)));
    end = start;
  }
  const auto multiply = [&](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      const std::uint64_t t = limb * factor + carry;
      limb = t % 1'000'000'000;
      carry = t / 1'000'000'000;
    }
    for (; carry != 0; carry /= 1'000'000'000) {
      limbs.push_back(carry % 1'000'000'000);
    }
  };
  for (; twos >= 30; twos -= 30) {
    multiply(std::uint64_t{1} << 30);
  }
  multiply(std::uint64_t{1} << twos);
  for (; fives >= 13; fives -= 13) {
    multiply(1'220'703'125);  // 5^13
  }
  for (; fives > 0; --fives) {
    multiply(5);
  }
  std::string text = std::to_string(limbs.back());
  for (std::size_t k = limbs.size() - 1; k-- > 0;) {
    const std::string part = std::to_string(limbs[k]);
    text += std::string(9 - part.size(), '0') + part;
  }
  return text;
}

// The decimal digits of n - 1, for n > 0 given in decimal.
std::string minusOne(std::string n) {
  std::size_t k = n.size();
  while (n[--k] == '0') {
    n[k] = '9';
  }
  --n[k];
  return n;
}

constexpr std::uint64_t kBit23 = std::uint64_t{1} << 23;
constexpr std::uint64_t kBit63 = std::uint64_t{1} << 63;

struct RoundCase {
  const char* what;
  std::string digits;
  std::int64_t exponent10;
  BinaryFormat format;
  Rounding rounding;
  std::uint64_t significand;
  std::int64_t exponent;
  bool overflow;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
  *os << c.what;
}

constexpr Rounding kNearest = Rounding::NearestEven;
constexpr Rounding kTowardZero = Rounding::TowardZero;

// 2^-150 and 2^-16446: halfway between zero and the smallest subnormal.
const std::string kHalfSubnormal32 = decimal("1", 0, 150);
const std::string kHalfSubnormalX = decimal("1", 0, 16446);
// Halfway between the largest extended value and 2^16384: (2^65 - 1) * 2^16319.
const std::string kExtendedOverflow = decimal("36893488147419103231", 16319, 0);

const std::vector<RoundCase> kRoundCases = {
    {"one", "1", 0, kBinary32, kNearest, kBit23, -23, false},
    {"0.1 to nearest", "1", -1, kBinary32, kNearest, 0xCCCCCD, -27, false},
    {"0.1 toward zero", "1", -1, kBinary32, kTowardZero, 0xCCCCCC, -27, false},
    {"leading zeros", "0000016777216", 0, kBinary32, kNearest, kBit23, 1, false},
    {"zero", "000", 5, kBinary32, kNearest, 0, -149, false},
    {"empty digits", "", 0, kExtended, kNearest, 0, -16445, false},
    // Ties go to the even significand; toward zero cuts them.
    {"tie down to even", "16777217", 0, kBinary32, kNearest, kBit23, 1, false},
    {"tie up to even", "16777219", 0, kBinary32, kNearest, kBit23 + 2, 1, false},
    {"tie toward zero", "16777219", 0, kBinary32, kTowardZero, kBit23 + 1, 1, false},
    {"just above a tie", "16777217" + std::string(30, '0') + "1", -31, kBinary32, kNearest,
     kBit23 + 1, 1, false},
    {"just below a tie", "16777216" + std::string(31, '9'), -31, kBinary32, kNearest, kBit23, 1,
     false},
    {"just below a tie, long", "16777216" + std::string(900, '9'), -900, kBinary32, kNearest,
     kBit23, 1, false},
    {"64-bit tie down", "18446744073709551617", 0, kExtended, kNearest, kBit63, 1, false},
    {"64-bit tie up", "18446744073709551619", 0, kExtended, kNearest, kBit63 + 2, 1, false},
    // All ones rounding up carry into the next binade.
    {"2^64 - 1/2 carries", "184467440737095516155", -1, kExtended, kNearest, kBit63, 1, false},
    {"2^64 - 1/2 toward zero", "184467440737095516155", -1, kExtended, kTowardZero, ~0ull, 0,
     false},
    {"0.999... carries", std::string(20, '9'), -20, kBinary32, kNearest, kBit23, -23, false},
    // The smallest subnormals and the way into the normal range.
    {"2^-149", decimal("1", 0, 149), -149, kBinary32, kNearest, 1, -149, false},
    {"2^-150 ties to zero", kHalfSubnormal32, -150, kBinary32, kNearest, 0, -149, false},
    {"above 2^-150", kHalfSubnormal32 + "1", -151, kBinary32, kNearest, 1, -149, false},
    {"below 2^-150", minusOne(kHalfSubnormal32), -150, kBinary32, kNearest, 0, -149, false},
    {"3 * 2^-150 ties to 2", decimal("3", 0, 150), -150, kBinary32, kNearest, 2, -149, false},
    {"3 * 2^-150 toward zero", decimal("3", 0, 150), -150, kBinary32, kTowardZero, 1, -149, false},
    {"largest subnormal rounds to the smallest normal", decimal("16777215", 0, 150), -150,
     kBinary32, kNearest, kBit23, -149, false},
    {"2^-16446 ties to zero", kHalfSubnormalX, -16446, kExtended, kNearest, 0, -16445, false},
    {"above 2^-16446", kHalfSubnormalX + "1", -16447, kExtended, kNearest, 1, -16445, false},
    {"far below the range", "1", -5000, kExtended, kNearest, 0, -16445, false},
    // The top of the range.
    {"below the binary32 overflow point", "340282356779733661637539395458142568447", 0, kBinary32,
     kNearest, 2 * kBit23 - 1, 104, false},
    {"the binary32 overflow point", "340282356779733661637539395458142568448", 0, kBinary32,
     kNearest, kBit23, 105, true},
    {"2^128 - 1 toward zero", "340282366920938463463374607431768211455", 0, kBinary32, kTowardZero,
     2 * kBit23 - 1, 104, false},
    {"below the extended overflow point", minusOne(kExtendedOverflow), 0, kExtended, kNearest,
     ~0ull, 16320, false},
    {"the extended overflow point", kExtendedOverflow, 0, kExtended, kNearest, kBit63, 16321, true},
    {"far beyond the extended range", "1", 4998, kExtended, kNearest, 0xff668f61590fb2f5, 16539,
     true},
};

class RoundTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTable, GivesTheRoundedSignificandAndExponent) {
  const RoundCase& c = GetParam();
  const BinaryValue r = ExactDecimal(c.digits, c.exponent10).rounded(c.format, c.rounding);
  EXPECT_EQ(r.overflow, c.overflow);
  EXPECT_EQ(r.significand, c.significand);
  EXPECT_EQ(r.exponent, c.exponent);
}

INSTANTIATE_TEST_SUITE_P(Values, RoundTable, ::testing::ValuesIn(kRoundCases));

struct Log2Case {
  std::string digits;
  std::int64_t exponent10;
  std::int64_t floorLog2;
};

void PrintTo(const Log2Case& c, std::ostream* os) {
  *os << c.digits.substr(0, 40) << "e" << c.exponent10;
}

class Log2Table : public ::testing::TestWithParam<Log2Case> {};

TEST_P(Log2Table, IsExactAtPowersOfTwo) {
  const Log2Case& c = GetParam();
  const ExactDecimal value(c.digits, c.exponent10);
  ASSERT_FALSE(value.isZero());
  EXPECT_EQ(value.floorLog2(), c.floorLog2);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Log2Table,
    ::testing::Values(Log2Case{"1", 0, 0}, Log2Case{"3", 0, 1}, Log2Case{"4", 0, 2},
                      Log2Case{"0999", -3, -1}, Log2Case{"5", -1, -1},
                      Log2Case{"340282366920938463463374607431768211456", 0, 128},
                      Log2Case{"340282366920938463463374607431768211455", 0, 127},
                      Log2Case{decimal("1", 0, 149), -149, -149},
                      Log2Case{minusOne(decimal("1", 0, 149)), -149, -150},
                      Log2Case{"1", -5000, -16610}, Log2Case{"1", 4998, 16602}));

// binary64 through the same function against strtod, which rounds correctly
// to nearest, ties to even: random decimals of up to 25 digits across the whole
// range, subnormals included.
TEST(ExactDecimal, AgreesWithStrtodForBinary64) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(1, 25);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-345, 300);
  for (int n = 0; n < 3000; ++n) {
    std::string digits;
    for (int k = length(random); k > 0; --k) {
      digits += static_cast<char>('0' + digit(random));
    }
    const int e10 = exponent(random);
    const std::string text = digits + "e" + std::to_string(e10);
    const double expected = std::strtod(text.c_str(), nullptr);
    const BinaryValue r = ExactDecimal(digits, e10).rounded(kBinary64, kNearest);
    if (std::isinf(expected)) {
      EXPECT_TRUE(r.overflow) << text;
      continue;
    }
    ASSERT_FALSE(r.overflow) << text;
    ASSERT_LT(r.significand, std::uint64_t{1} << 53) << text;
    // Exact: a 53-bit significand scaled within the binary64 range.
    EXPECT_EQ(std::ldexp(static_cast<double>(r.significand), static_cast<int>(r.exponent)),
              expected)
        << text;
  }
}

}  // namespace
}  // namespace core
