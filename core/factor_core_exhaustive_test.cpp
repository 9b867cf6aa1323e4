// Every profile's fill and pair walk against integer factorisation for every N
// from 1 to 100000: the binary32 trial division must never err. And the bounds
// taken with a 64-bit significand, computed in binary64, against exact integer
// arithmetic for every binary32 value from 1 to 9999999, whole or not.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/testing/core_runs.hpp"

namespace core {
namespace {

template <class P>
class CoreExhaustiveTest : public ::testing::Test {};
using Profiles = ::testing::Types<Factor1Profile, Factor2Profile, Factor3Profile, Factor4Profile>;
TYPED_TEST_SUITE(CoreExhaustiveTest, Profiles);

TYPED_TEST(CoreExhaustiveTest, EveryNumberUpToOneHundredThousand) {
  long failures = 0;
  for (std::int64_t n = 1; n <= 100000; ++n) {
    const testing::RunResult got = testing::runCore<TypeParam>(float(n));
    const testing::RunResult want = testing::integerRun(n);
    if (!(got == want) && ++failures <= 5) {
      ADD_FAILURE() << "N = " << n << ": got " << ::testing::PrintToString(got) << ", want "
                    << ::testing::PrintToString(want);
    }
  }
  EXPECT_EQ(failures, 0);
}

// factor3's bound is the floor of the exact root, factor4's the exact root
// rounded to nearest with ties to even, for every binary32 N of the range. The
// checks are exact: M = N * 2^23 is a whole number below 2^47, and so is every
// square scaled alike.
TEST(ExtendedBounds, EveryBinary32OfTheRangeFloorsAndRoundsItsExactRoot) {
  long failures = 0;
  long checked = 0;
  const auto first = std::bit_cast<std::uint32_t>(1.0f);
  const auto last = std::bit_cast<std::uint32_t>(9999999.0f);
  for (std::uint32_t bits = first; bits <= last; ++bits) {
    const float N = std::bit_cast<float>(bits);
    const auto M = static_cast<std::uint64_t>(std::ldexp(static_cast<double>(N), 23));
    const std::optional<float> S3 = cofactorBound<Factor3Profile>(N);
    const std::optional<std::int16_t> S4 = cofactorBound<Factor4Profile>(N);
    ASSERT_TRUE(S3.has_value() && S4.has_value()) << N;
    // S3 * S3 <= N < (S3 + 1)^2.
    const auto f = static_cast<std::uint64_t>(*S3);
    const bool floorHolds = (f * f) << 23 <= M && M < ((f + 1) * (f + 1)) << 23;
    // (S4 - 1/2)^2 <= N <= (S4 + 1/2)^2, that is (2 S4 -+ 1)^2 <= 4 N, with a
    // tie at either end going to the even S4.
    const auto n = static_cast<std::uint64_t>(*S4);
    const std::uint64_t below = ((2 * n - 1) * (2 * n - 1)) << 21;
    const std::uint64_t above = ((2 * n + 1) * (2 * n + 1)) << 21;
    const bool even = n % 2 == 0;
    const bool nearestHolds =
        n >= 1 && ((below < M && M < above) || (M == below && even) || (M == above && even));
    if (!(floorHolds && nearestHolds) && ++failures <= 5) {
      ADD_FAILURE() << std::hexfloat << "N = " << N << ": factor3 S = " << *S3
                    << ", factor4 S = " << n;
    }
    ++checked;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(checked, 23L * 8388608 + (9999999 - 8388608 + 1));  // 23 binades and part of one
}

}  // namespace
}  // namespace core
