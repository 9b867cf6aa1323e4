// The conversion of a decimal through extended precision to binary32 on its
// own: the outcome at each edge (binary32's overflow point, the extended
// range's), digits given with an exponent as the readers hand them over, and
// MPFR's exponent range left as it was found.
#include "core/extended_decimal.hpp"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <string>

namespace core {
namespace {

using Outcome = ExtendedDecimal::Outcome;

TEST(DecimalThroughExtended, DigitsAndExponentToOutcomeAndValue) {
  const struct {
    std::string digits;
    long exponent10;
    Outcome outcome;
    float value;
  } cases[] = {
      {"", 0, Outcome::Single, 0.0f},  // no digits: zero
      {"000", 4998, Outcome::Single, 0.0f},
      {"125", -1, Outcome::Single, 12.5f},
      {"99999985", -1, Outcome::Single, 9999998.0f},  // the tie goes to the even 9999998
      // Within half an extended step above 9999998.5: still 9999998.
      {"99999985000000000000000001", -19, Outcome::Single, 9999998.0f},
      {"340282356779733661", 21, Outcome::Single, FLT_MAX},
      {"340282356779733662", 21, Outcome::BeyondSingle, 0.0f},
      {"1189731495357231765053", 4911, Outcome::BeyondSingle, 0.0f},
      {"1189731495357231765054", 4911, Outcome::BeyondExtended, 0.0f},
      {"1", 4998, Outcome::BeyondExtended, 0.0f},
      // The extended subnormals and below: nothing left for binary32.
      {"36451995318824746", -4967, Outcome::Single, 0.0f},
      {"1", -5062, Outcome::Single, 0.0f},
  };
  for (const auto& c : cases) {
    const ExtendedDecimal got = decimalThroughExtended(c.digits, c.exponent10);
    EXPECT_EQ(got.outcome, c.outcome) << c.digits << "e" << c.exponent10;
    EXPECT_EQ(got.value, c.value) << c.digits << "e" << c.exponent10;
  }
}

// The conversion narrows MPFR's exponent range only while it runs.
TEST(DecimalThroughExtended, LeavesTheExponentRangeAsItFoundIt) {
  const mpfr_exp_t emin = mpfr_get_emin();
  const mpfr_exp_t emax = mpfr_get_emax();
  ASSERT_EQ(decimalThroughExtended("1", 5000).outcome, Outcome::BeyondExtended);
  EXPECT_EQ(mpfr_get_emin(), emin);
  EXPECT_EQ(mpfr_get_emax(), emax);
}

}  // namespace
}  // namespace core
