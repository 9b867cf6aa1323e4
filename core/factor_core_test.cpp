// The core's behaviour for every program's profile: the table of known runs,
// the bounds against an integer square root over the whole range, the
// conversions' edge values, and the table's numbering and checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/core_test_support.hpp"

namespace core {
namespace {

using testing::fractionRun;
using testing::integerRun;
using testing::runCore;
using testing::RunResult;

template <class P>
class CoreProfileTest : public ::testing::Test {};
using Profiles = ::testing::Types<Factor1Profile, Factor2Profile, Factor3Profile, Factor4Profile>;
TYPED_TEST_SUITE(CoreProfileTest, Profiles);

struct KnownRun {
  float N;
  int slotCount;
  std::vector<std::pair<float, float>> slots;
  std::size_t pairCount;
  std::pair<long, float> firstPair, lastPair;  // meaningful when pairCount > 0
};

// Runs whose slots and pairs are known by hand.
const std::vector<KnownRun> kKnownRuns = {
    {1.0f, 1, {{0, 0}}, 0, {}, {}},
    {2.0f, 1, {{2, 1}}, 0, {}, {}},
    {4.0f, 1, {{2, 2}}, 1, {2, 2}, {2, 2}},
    {12.0f, 2, {{2, 2}, {3, 1}}, 2, {2, 6}, {3, 4}},
    {36.0f, 2, {{2, 2}, {3, 2}}, 4, {2, 18}, {6, 6}},
    {8388608.0f, 1, {{2, 23}}, 11, {2, 4194304}, {2048, 4096}},
    {9699690.0f,
     8,
     {{2, 1}, {3, 1}, {5, 1}, {7, 1}, {11, 1}, {13, 1}, {17, 1}, {19, 1}},
     127,
     {2, 4849845},
     {3094, 3135}},
    {9999991.0f, 1, {{9999991, 1}}, 0, {}, {}},
    {9999999.0f, 3, {{3, 2}, {239, 1}, {4649, 1}}, 5, {3, 3333333}, {2151, 4649}},
    {12.5f, 1, {{0, 0}}, 0, {}, {}},
};

TYPED_TEST(CoreProfileTest, KnownRuns) {
  for (const KnownRun& k : kKnownRuns) {
    SCOPED_TRACE(::testing::Message() << "N = " << k.N);
    const RunResult r = runCore<TypeParam>(k.N);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.slotCount, k.slotCount);
    EXPECT_EQ(r.slots, k.slots);
    ASSERT_EQ(r.pairs.size(), k.pairCount);
    if (k.pairCount > 0) {
      EXPECT_EQ(r.pairs.front(), k.firstPair);
      EXPECT_EQ(r.pairs.back(), k.lastPair);
    }
  }
}

TYPED_TEST(CoreProfileTest, NineMillionPairsInFull) {
  const std::vector<std::pair<long, float>> expected = {
      {3, 3333333}, {9, 1111111}, {239, 41841}, {717, 13947}, {2151, 4649}};
  EXPECT_EQ(runCore<TypeParam>(9999999.0f).pairs, expected);
}

// The bound of every whole N in the range is the integer square root r, or (for
// a bound rounded to nearest) r + 1 where r + 1 cannot divide N; either way the
// walk sees the same divisors.
TYPED_TEST(CoreProfileTest, BoundMatchesIntegerSquareRootOverTheWholeRange) {
  std::int64_t r = 1;
  long mismatches = 0;
  for (std::int64_t n = 1; n <= 9999999; ++n) {
    while ((r + 1) * (r + 1) <= n) {
      ++r;
    }
    const auto S = cofactorBound<TypeParam>(float(n));
    ASSERT_TRUE(S.has_value()) << n;
    const auto s = std::int64_t(*S);
    const bool same = s == r;
    const bool harmlessExtra = s == r + 1 && n % (r + 1) != 0;
    if (!(same || (std::is_same_v<TypeParam, Factor4Profile> && harmlessExtra))) {
      if (++mismatches < 5) {
        ADD_FAILURE() << "N = " << n << ": S = " << s << ", integer root " << r;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Just below a square r * r, an N with a fraction may get the bound r; it still
// yields no pair, and no slot.
TYPED_TEST(CoreProfileTest, FractionJustBelowASquareYieldsNothing) {
  for (int r = 2; r * r <= 8388608; ++r) {
    const float N = std::nextafter(float(r * r), 0.0f);
    ASSERT_NE(std::trunc(N), N);
    const auto S = cofactorBound<TypeParam>(N);
    ASSERT_TRUE(S.has_value());
    EXPECT_TRUE(std::int64_t(*S) == r - 1 || std::int64_t(*S) == r) << N;
    int pairs = 0;
    forEachCofactorPair<TypeParam>(N, *S, [&](auto, float) { ++pairs; });
    EXPECT_EQ(pairs, 0) << N;
  }
}

// A fixed sample across the range: primes near the top, powers of two and
// three, squares, the product of the eight smallest primes, and fractions.
TYPED_TEST(CoreProfileTest, SampleAcrossTheRangeMatchesIntegerFactorisation) {
  std::vector<std::int64_t> whole = {9999991, 9999973, 9999971, 9999937, 9999929, 9699690,
                                     9999999, 9998244, 9991921, 4194304, 4782969, 1000003,
                                     2000006, 720720,  8388607, 8388609, 3,       5};
  for (std::int64_t p = 2; p <= 9999999; p *= 2) {
    whole.push_back(p);
  }
  for (std::int64_t p = 3; p <= 9999999; p *= 3) {
    whole.push_back(p);
  }
  for (std::int64_t n : whole) {
    EXPECT_EQ(runCore<TypeParam>(float(n)), integerRun(n)) << "N = " << n;
  }
  for (float N : {12.5f, 8388607.5f, 1.5f, 2.25f, 6.25f, 1.0000001f, 9999.999f, 4194303.75f}) {
    EXPECT_EQ(runCore<TypeParam>(N), fractionRun()) << "N = " << N;
  }
}

TYPED_TEST(CoreProfileTest, RefusesNumbersOutsideItsRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float N : {0.0f, 0.99999994f, -5.0f, 10000000.0f, nan, inf, -inf}) {
    SCOPED_TRACE(N);
    EXPECT_FALSE(cofactorBound<TypeParam>(N).has_value());
    EXPECT_FALSE(runCore<TypeParam>(N).ok);
  }
  EXPECT_TRUE(runCore<TypeParam>(9999999.0f).ok);
  EXPECT_TRUE(runCore<TypeParam>(1.0f).ok);
}

TEST(FactorTable, NumberingFollowsTheProfile) {
  FactorTable<Factor1Profile> t1;
  FactorTable<Factor2Profile> t2;
  FactorTable<Factor4Profile> t4;
  EXPECT_EQ(t1.firstEntry(), 1);
  EXPECT_EQ(t1.lastEntry(), 3500);
  EXPECT_EQ(t2.firstEntry(), 0);
  EXPECT_EQ(t2.lastEntry(), 3499);
  EXPECT_FALSE(t4.holds(0));
  EXPECT_TRUE(t4.holds(3500));
  EXPECT_FALSE(t4.holds(3501));

  auto t3 = FactorTable<Factor3Profile>::create(3162.0f);
  ASSERT_TRUE(t3.has_value());
  EXPECT_EQ(t3->firstEntry(), 0);
  EXPECT_EQ(t3->lastEntry(), 3162);
  for (int k = 0; k <= 3162; ++k) {
    ASSERT_EQ(t3->prime(k), 0.0f);
    ASSERT_EQ(t3->exponent(k), 0.0f);
  }
  EXPECT_FALSE(FactorTable<Factor3Profile>::create(-1.0f).has_value());
  EXPECT_FALSE(FactorTable<Factor3Profile>::create(2.5f).has_value());
  EXPECT_FALSE(FactorTable<Factor3Profile>::create(std::nanf("")).has_value());
}

// A table too small for the primes of N makes the fill fail instead of writing
// past its columns.
TEST(FactorTable, FillStopsAtTheEndOfTheColumns) {
  auto small = FactorTable<Factor3Profile>::create(2.0f);  // entries 0..2
  ASSERT_TRUE(small.has_value());
  EXPECT_FALSE(fillFactorTable(30.0f, *small).has_value());  // 2, 3, 5 need slot 3
  auto enough = FactorTable<Factor3Profile>::create(3.0f);
  ASSERT_TRUE(enough.has_value());
  EXPECT_EQ(fillFactorTable(30.0f, *enough), 3);
}

TEST(FactorTable, ClearingZeroesEveryEntry) {
  FactorTable<Factor2Profile> t;
  for (int k = t.firstEntry(); k <= t.lastEntry(); ++k) {
    t.prime(k) = float(k + 1);
    t.exponent(k) = 1.0f;
  }
  clearFactorTable(t);
  for (int k = t.firstEntry(); k <= t.lastEntry(); ++k) {
    ASSERT_EQ(t.prime(k), 0.0f) << k;
    ASSERT_EQ(t.exponent(k), 0.0f) << k;
  }
}

TEST(Conversions, TruncateThroughInt64KeepsTheLowHalf) {
  const struct {
    double v;
    std::int32_t expected;
  } cases[] = {
      {0.0, 0},
      {6.9, 6},
      {-6.9, -6},
      {2147483647.0, 2147483647},
      {2147483648.0, -2147483647 - 1},  // 2^31: low half read as signed
      {4294967301.0, 5},                // 2^32 + 5
      {-4294967301.0, -5},
      {1e30, 0},  // beyond 64 bits: integer indefinite
      {-1e30, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncateToInt32ThroughInt64(c.v), c.expected) << c.v;
  }
}

TEST(Conversions, RoundToInt32TiesToEvenAndRefusesWhatDoesNotFit) {
  const struct {
    long double v;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {2.5L, 2},
      {3.5L, 4},
      {-2.5L, -2},
      {2.4999L, 2},
      {2147483647.4L, 2147483647},
      {2147483647.5L, std::nullopt},
      {-2147483648.5L, -2147483647 - 1},
      {-2147483648.6L, std::nullopt},
      {std::numeric_limits<long double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt32(c.v), c.expected) << double(c.v);
  }
}

// The factor4 bound is rounded to nearest: N = 15 gives 4, not 3.
TEST(Bounds, EachProfileRoundsItsOwnWay) {
  EXPECT_EQ(cofactorBound<Factor4Profile>(15.0f), 4);
  EXPECT_EQ(cofactorBound<Factor2Profile>(15.0f), 3);
  EXPECT_EQ(cofactorBound<Factor1Profile>(15.0f), 3.0f);
  EXPECT_EQ(cofactorBound<Factor3Profile>(15.0f), 3.0f);
  EXPECT_EQ(cofactorBound<Factor4Profile>(12.5f), 4);
  EXPECT_EQ(cofactorBound<Factor2Profile>(12.5f), 3);
}

}  // namespace
}  // namespace core
