// The own conversion through extended precision: a table of decimals whose
// results follow from the formats alone (the double rounding at binary32
// halfway points, both formats' range edges, the subnormals of both), and,
// where GNU MPFR is built, the same results as the MPFR conversion bit for
// bit on decimals generated just off every binary32 and extended halfway
// point of a sample of binades and on random decimals over the whole range.
#include "core/extended_exact.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#ifdef FACTOR_MPFR_ORACLE
#include <mpfr.h>
#endif

namespace core {
namespace {

using Outcome = ExtendedDecimal::Outcome;

// Whether two results are the same outcome and, for Single, the same bits.
::testing::AssertionResult same(const ExtendedDecimal& expected, const ExtendedDecimal& got) {
  if (expected.outcome == got.outcome &&
      std::bit_cast<std::uint32_t>(expected.value) == std::bit_cast<std::uint32_t>(got.value)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "outcome " << static_cast<int>(got.outcome) << " value " << std::hexfloat << got.value
         << ", expected outcome " << static_cast<int>(expected.outcome) << " value "
         << expected.value;
}

struct Case {
  const char* digits;
  long exponent10;
  ExtendedDecimal expected;
};

TEST(ExtendedExact, FormsTheTableOfDecimals) {
  const Case cases[] = {
      {"", 0, {Outcome::Single, 0.0f}},
      {"000", 5, {Outcome::Single, 0.0f}},
      {"12", 0, {Outcome::Single, 12.0f}},
      {"0012000", -3, {Outcome::Single, 12.0f}},
      {"9999991", 0, {Outcome::Single, 9999991.0f}},
      {"5", -1, {Outcome::Single, 0.5f}},
      {"1", -1, {Outcome::Single, 0x1.99999ap-4f}},
      // 16777217 is halfway between two binary32 values: ties to even.
      {"16777217", 0, {Outcome::Single, 16777216.0f}},
      {"16777219", 0, {Outcome::Single, 16777220.0f}},
      // Just above the halfway point by less than half an extended unit: the
      // extended rounding lands on the point, the second goes to even.
      {"1677721700000000000001", -14, {Outcome::Single, 16777216.0f}},
      // Above it by more than half an extended unit: the upper neighbour.
      {"16777217000000001", -9, {Outcome::Single, 16777218.0f}},
      // FLT_MAX; the halfway point to 2^128, below it by more than half an
      // extended unit (2^63 there), by less (rounded onto it), and at it.
      {"340282346638528859811704183484516925440", 0, {Outcome::Single, 0x1.fffffep127f}},
      {"340282356779733661537539395458142568448", 0, {Outcome::Single, 0x1.fffffep127f}},
      {"340282356779733661637539395458142568447", 0, {Outcome::BeyondSingle, 0.0f}},
      {"340282356779733661637539395458142568448", 0, {Outcome::BeyondSingle, 0.0f}},
      {"1", 39, {Outcome::BeyondSingle, 0.0f}},
      // The extended format's top: about 1.18973149535723176502e4932.
      {"1189731495357231765", 4914, {Outcome::BeyondSingle, 0.0f}},
      {"1189731495357231766", 4914, {Outcome::BeyondExtended, 0.0f}},
      {"1", 4933, {Outcome::BeyondExtended, 0.0f}},
      {"1", std::numeric_limits<long>::max(), {Outcome::BeyondExtended, 0.0f}},
      // binary32's subnormals: the smallest; 2^-150 halfway below it, just
      // under it, just over it within half an extended unit (rounded onto it,
      // then to even: 0), and over it by more.
      {"1401298464324817070923729583289916131280", -84, {Outcome::Single, 0x1p-149f}},
      {"70064923216240853546186479164495806564", -83, {Outcome::Single, 0.0f}},
      {"70064923216240853546186479164495806565", -83, {Outcome::Single, 0.0f}},
      {"70064923216240854", -62, {Outcome::Single, 0x1p-149f}},
      // Far below binary32, and below the extended subnormals.
      {"1", -300, {Outcome::Single, 0.0f}},
      {"364519953188247460", -4968, {Outcome::Single, 0.0f}},
      {"1", std::numeric_limits<long>::min(), {Outcome::Single, 0.0f}},
      {"10", std::numeric_limits<long>::max(), {Outcome::BeyondExtended, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.digits) + "e" + std::to_string(c.exponent10));
    EXPECT_TRUE(same(c.expected, decimalThroughExtendedExact(c.digits, c.exponent10)));
  }
}

// The one-step rounding against the C library's strtof in both rounding
// modes, where its floating point has them (glibc rounds correctly in each),
// and its floor(log2) against the binary64 conversion toward zero at the
// powers of two a reader compares with. Not with ARM's software floating
// point, where the modes cannot be relied on (see factor2/float_reader.cpp).
#if defined(FE_TOWARDZERO) && !defined(__EMSCRIPTEN__) && !defined(__SOFTFP__)
// strtof or strtod of `text` in the rounding mode `mode`.
template <class Convert>
auto inMode(int mode, Convert convert) {
  const int saved = std::fegetround();
  std::fesetround(mode);
  const auto value = convert();
  std::fesetround(saved);
  return value;
}

TEST(DecimalToSingle, RoundsAsStrtofInBothModes) {
  std::mt19937_64 random(3);
  int checked = 0;
  for (int n = 0; n < 100000; ++n) {
    const int length = 1 + static_cast<int>(random() % 30);
    std::string digits;
    for (int i = 0; i < length; ++i) {
      digits += static_cast<char>('0' + random() % 10);
    }
    const long exponent = static_cast<long>(random() % 110) - 75 - length / 2;
    const std::string text = digits + "e" + std::to_string(exponent);
    SCOPED_TRACE(text);
    const DecimalSingle nearest = decimalToSingle(digits, exponent, SingleRounding::NearestEven);
    const DecimalSingle towardZero = decimalToSingle(digits, exponent, SingleRounding::TowardZero);
    const float byNearest =
        inMode(FE_TONEAREST, [&] { return std::strtof(text.c_str(), nullptr); });
    const float byTowardZero =
        inMode(FE_TOWARDZERO, [&] { return std::strtof(text.c_str(), nullptr); });
    ASSERT_EQ(std::bit_cast<std::uint32_t>(nearest.value), std::bit_cast<std::uint32_t>(byNearest));
    ASSERT_EQ(std::bit_cast<std::uint32_t>(towardZero.value),
              std::bit_cast<std::uint32_t>(byTowardZero));
    const double cut = inMode(FE_TOWARDZERO, [&] { return std::strtod(text.c_str(), nullptr); });
    if (cut != 0.0) {
      for (const int k : {-150, -149, 0, 127, 128}) {
        ASSERT_EQ(nearest.floorLog2 >= k, cut >= std::ldexp(1.0, k)) << k;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 90000);
}

TEST(DecimalToSingle, RoundsTheHalfwayAndEdgeTable) {
  const struct {
    const char* digits;
    long exponent10;
    float nearest;
    float towardZero;
  } cases[] = {
      {"16777217", 0, 16777216.0f, 16777216.0f},
      {"16777219", 0, 16777220.0f, 16777218.0f},
      // Within half an extended unit of the halfway point: one step, so up.
      {"1677721700000000000001", -14, 16777218.0f, 16777216.0f},
      {"340282356779733661637539395458142568448", 0, INFINITY, 0x1.fffffep127f},
      {"1", 39, INFINITY, 0x1.fffffep127f},
      {"70064923216240853546186479164495806565", -83, 0x1p-149f, 0.0f},
      {"1", -46, 0.0f, 0.0f},
      {"0", 5, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.digits) + "e" + std::to_string(c.exponent10));
    EXPECT_EQ(decimalToSingle(c.digits, c.exponent10, SingleRounding::NearestEven).value,
              c.nearest);
    EXPECT_EQ(decimalToSingle(c.digits, c.exponent10, SingleRounding::TowardZero).value,
              c.towardZero);
  }
}
#endif

#ifdef FACTOR_MPFR_ORACLE

// The decimal of `digits` significant digits nearest to x * (1 + offset),
// where the offset is a signed fraction of x's extended unit.
struct Generated {
  std::string digits;
  long exponent10;
};

// Writes the value of `x` (an MPFR number of high precision) as `count`
// significant decimal digits and their exponent.
Generated decimalOf(mpfr_srcptr x, int count) {
  mpfr_exp_t e = 0;
  char* text = mpfr_get_str(nullptr, &e, 10, static_cast<std::size_t>(count), x, MPFR_RNDN);
  Generated g{text, static_cast<long>(e) - count};
  mpfr_free_str(text);
  return g;
}

// Checks the own conversion against MPFR's on one decimal.
void expectAsMpfr(const Generated& g) {
  SCOPED_TRACE(g.digits + "e" + std::to_string(g.exponent10));
  EXPECT_TRUE(same(decimalThroughExtended(g.digits, g.exponent10),
                   decimalThroughExtendedExact(g.digits, g.exponent10)));
}

TEST(ExtendedExact, MatchesMpfrJustOffTheHalfwayPoints) {
  // Around each point: the binary32 halfway point itself, and the extended
  // halfway points either side of it, each moved by a little and written
  // with many lengths of digits.
  std::mt19937_64 random(24);
  mpfr_t point, step, near;
  mpfr_inits2(256, point, step, near, static_cast<mpfr_ptr>(nullptr));
  const int binades[] = {-149, -140, -127, -126, -100, -20, 0, 1, 23, 24, 50, 100, 126, 127};
  for (const int binade : binades) {
    for (int sample = 0; sample < 40; ++sample) {
      // A binary32 halfway point in this binade: an odd 25-bit significand.
      const std::uint64_t odd = (std::uint64_t{1} << 24) | (random() & 0xFFFFFF) | 1;
      mpfr_set_ui(point, static_cast<unsigned long>(odd), MPFR_RNDN);
      mpfr_mul_2si(point, point, binade - 24, MPFR_RNDN);
      for (const int quarter : {-6, -2, -1, 0, 1, 2, 6}) {
        // Quarters of an extended unit (2^-66 relative) off the point.
        mpfr_set(step, point, MPFR_RNDN);
        mpfr_mul_2si(step, step, -66, MPFR_RNDN);
        mpfr_mul_si(step, step, quarter, MPFR_RNDN);
        mpfr_add(near, point, step, MPFR_RNDN);
        for (const int count : {9, 17, 21, 25, 30, 40, 60}) {
          expectAsMpfr(decimalOf(near, count));
        }
      }
    }
  }
  mpfr_clears(point, step, near, static_cast<mpfr_ptr>(nullptr));
}

TEST(ExtendedExact, MatchesMpfrOnRandomDecimals) {
  std::mt19937_64 random(7);
  for (int n = 0; n < 50000; ++n) {
    const int length = 1 + static_cast<int>(random() % 40);
    Generated g;
    for (int i = 0; i < length; ++i) {
      g.digits += static_cast<char>('0' + random() % 10);
    }
    // Over the whole range, near binary32's and the extended format's edges.
    switch (random() % 4) {
      case 0:
        g.exponent10 = static_cast<long>(random() % 100) - 60;
        break;
      case 1:
        g.exponent10 = static_cast<long>(random() % 9900) - 4980;
        break;
      case 2:
        g.exponent10 = static_cast<long>(random() % 120) - 100 + (random() % 2 ? -4900 : 4890);
        break;
      default:
        g.exponent10 = static_cast<long>(random() % 80) - 85;
        break;
    }
    expectAsMpfr(g);
  }
}

#endif  // FACTOR_MPFR_ORACLE

}  // namespace
}  // namespace core
