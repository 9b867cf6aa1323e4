// The core's behaviour for every program's profile: the table of known runs on
// every fill path, the bounds against an integer square root over the whole
// range, the conversions' and whole tests' edge values, the search for quiet
// divisors on every path, and the table's numbering and checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/testing/core_runs.hpp"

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

// Each fill path, forced; a path this machine lacks is skipped with its reason.
class OnFillPath : public testing::EachFillPath {};
INSTANTIATE_TEST_SUITE_P(EveryPath, OnFillPath, ::testing::ValuesIn(testing::kFillPaths),
                         testing::PathParamName());

// The known runs of profile P with the fill on `path`.
template <class P>
void expectKnownRuns(FillPath path) {
  for (const KnownRun& k : kKnownRuns) {
    SCOPED_TRACE(::testing::Message() << "N = " << k.N << ", " << testing::pathName(path));
    const RunResult r = runCore<P>(k.N, path);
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

TEST_P(OnFillPath, KnownRunsOfEveryProfile) {
  expectKnownRuns<Factor1Profile>(GetParam());
  expectKnownRuns<Factor2Profile>(GetParam());
  expectKnownRuns<Factor3Profile>(GetParam());
  expectKnownRuns<Factor4Profile>(GetParam());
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

TEST(Conversions, TruncateToInt64GivesTheIndefiniteValueBeyondItsRange) {
  constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
  const struct {
    double v;
    std::int64_t expected;
  } cases[] = {
      {0.0, 0},
      {-0.5, 0},
      {6.9, 6},
      {-6.9, -6},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {-9223372036854775808.0, kIndefinite},         // -2^63 itself
      {9223372036854775808.0, kIndefinite},          // 2^63
      {1e300, kIndefinite},
      {-std::numeric_limits<double>::infinity(), kIndefinite},
      {std::numeric_limits<double>::quiet_NaN(), kIndefinite},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncateToInt64OrIndefinite(c.v), c.expected) << c.v;
    if (static_cast<double>(static_cast<float>(c.v)) == c.v || std::isnan(c.v)) {
      EXPECT_EQ(truncateToInt64OrIndefinite(static_cast<float>(c.v)), c.expected) << c.v;
    }
  }
}

// Each profile's whole test gives what its own rule (trunc, floor, or the
// conversion through a 32-bit integer) gives, for values of every kind.
TEST(WholeTests, AgreeWithTheirRulesForEveryKindOfValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f,
                          -0.0f,
                          0.5f,
                          1.0f,
                          1.5f,
                          -1.0f,
                          -2.5f,
                          4849845.0f,
                          4849845.5f,
                          8388607.5f,
                          8388608.0f,
                          16777216.0f,
                          2147483520.0f,
                          2147483648.0f,
                          4294967296.0f,
                          4294967808.0f,
                          -2147483648.0f,
                          9.2233715e18f,
                          -9.2233715e18f,
                          1e30f,
                          -1e30f,
                          inf,
                          -inf,
                          std::nanf(""),
                          std::numeric_limits<float>::denorm_min(),
                          1.0000001f,
                          0.99999994f};
  for (const float q : values) {
    SCOPED_TRACE(q);
    EXPECT_EQ(Factor1Profile::wholeTest(q), std::trunc(q) == q);
    EXPECT_EQ(Factor3Profile::wholeTest(q), std::floor(q) == q);
    EXPECT_EQ(Factor4Profile::wholeTest(q), std::trunc(q) == q);
    // factor2: through a 64-bit integer, the low 32 bits read back; beyond
    // 2^31 only values whose low 32 bits equal themselves count (none here
    // but -2^31), and beyond 2^63 the indefinite value's low half is 0.
    const bool fits = q > -9.2233720e18f && q < 9.2233720e18f;
    const double low = fits ? static_cast<double>(static_cast<std::int32_t>(
                                  static_cast<std::uint32_t>(static_cast<std::int64_t>(q))))
                            : 0.0;
    EXPECT_EQ(Factor2Profile::wholeTest(q), low == static_cast<double>(q));
  }
}

// The search for quiet divisors on every path: it passes divisors below x
// whose quotient has a fraction and stops at the first other one, wherever it
// lies in a vector block; it refuses what is outside its contract.
TEST_P(OnFillPath, QuietDivisorsStopAtTheFirstDivisorThatIsNotQuiet) {
  struct Case {
    float x;
    float d;
    std::int32_t expected;
  };
  std::vector<Case> cases = {
      {30.0f, 2.0f, 0},                // 30 / 2 is whole
      {35.0f, 2.0f, 3},                // 2, 3, 4; 5 divides
      {12.5f, 2.0f, 11},               // 2 to 12; 13 is not below x
      {101.0f, 2.0f, 99},              // a prime: every divisor below it
      {9999991.0f, 2.0f, 9999989},     // the largest prime of the range
      {9990109.0f, 9902.0f, 9980207},  // 1009 * 9901: past both factors
      {8388607.5f, 2.0f, 8388606},     // up to 8388607
      {7.0f, 7.0f, 0},                 // d not below x
      {3.0f, 2.0f, 1},                 // 3 / 2
      {16777216.0f, 3.0f, 0},          // x not below 2^24
      {101.0f, 1.0f, 0},               // d below 2
      {101.0f, 2.5f, 0},               // d not whole
  };
  // 1009 * 9901 from 1009 - k: exactly k quiet divisors, the first whole
  // quotient at every position of the vector blocks (up to 64 divisors) and
  // of their tails.
  for (int k = 0; k <= 140; ++k) {
    cases.push_back({9990109.0f, static_cast<float>(1009 - k), k});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(quietDivisorCount(c.x, c.d, GetParam()), c.expected)
        << "x = " << c.x << ", d = " << c.d;
  }
}

TEST(Conversions, RoundToInt32TiesToEvenAndRefusesWhatDoesNotFit) {
  const struct {
    double v;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {2.4999, 2},
      {2147483647.4, 2147483647},
      {2147483647.5, std::nullopt},
      {-2147483648.5, -2147483647 - 1},
      {-2147483648.6, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt32(c.v), c.expected) << c.v;
  }
}

// The largest whole r with r * r <= N (exact: r * r is below 2^24).
std::int64_t floorRoot(float N) {
  auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(N)));
  while (static_cast<double>(r * r) > static_cast<double>(N)) {
    --r;
  }
  while (static_cast<double>((r + 1) * (r + 1)) <= static_cast<double>(N)) {
    ++r;
  }
  return r;
}

// The whole number nearest to the root of N, ties to even: beside r =
// floorRoot(N), (r + 1/2)^2 = r * r + r + 1/4 is exact in binary64.
std::int64_t nearestRoot(float N) {
  const std::int64_t r = floorRoot(N);
  const double half = static_cast<double>(r * r + r) + 0.25;
  const double n = N;
  return n > half || (n == half && r % 2 != 0) ? r + 1 : r;
}

// The root of N rounded to binary32 once. The guess from binary64 is stored
// through a volatile, so that it is a binary32 value wherever float
// expressions are evaluated wider, and then moved to the neighbour on the
// root's side of each midpoint: a midpoint between binary32 values has 25
// bits, its square 50, so both are exact in binary64, and no binary32 N is
// the square of one.
float rootRoundedToBinary32(float N) {
  const volatile float guess = static_cast<float>(std::sqrt(static_cast<double>(N)));
  float s = guess;
  const auto midSquare = [](float a, float b) {
    const double mid = (static_cast<double>(a) + static_cast<double>(b)) / 2;
    return mid * mid;
  };
  const double n = N;
  while (midSquare(s, std::nextafter(s, INFINITY)) < n) {
    s = std::nextafter(s, INFINITY);
  }
  while (midSquare(std::nextafter(s, 0.0f), s) > n) {
    s = std::nextafter(s, 0.0f);
  }
  return s;
}

// Each profile's bound for N just below, at and just above every square r * r
// of the range, whole (r * r - 1, r * r, r * r + 1) and with a fraction (the
// binary32 neighbours of r * r, below 2^23), against its rule computed
// exactly: factor1's from the root rounded to binary32 once and truncated,
// factor2's and factor3's the floor of the exact root, factor4's the nearest
// whole number. A root kept wider than binary32 before factor1 truncates it
// (as a machine that evaluates float expressions on the x87 would keep it)
// gives one less just below a square.
TEST(Bounds, BesideEverySquareAsEachRuleGivesThem) {
  long failures = 0;
  const auto expect = [&](const char* profile, float N, std::int64_t got, std::int64_t want) {
    if (got != want && ++failures <= 10) {
      ADD_FAILURE() << profile << ", N = " << std::hexfloat << N << std::defaultfloat << " (" << N
                    << "): S = " << got << ", its rule gives " << want;
    }
  };
  for (std::int64_t r = 1; r * r <= 9999999; ++r) {
    const auto square = static_cast<float>(r * r);
    std::vector<float> numbers = {square, std::nextafter(square, INFINITY)};
    if (r > 1) {
      numbers.push_back(std::nextafter(square, 0.0f));
      numbers.push_back(square - 1.0f);
    }
    if (r * r < 9999999) {
      numbers.push_back(square + 1.0f);
    }
    for (const float N : numbers) {
      if (N > 9999999.0f) {
        continue;
      }
      expect("factor1", N, static_cast<std::int64_t>(*cofactorBound<Factor1Profile>(N)),
             static_cast<std::int64_t>(std::trunc(rootRoundedToBinary32(N))));
      expect("factor2", N, *cofactorBound<Factor2Profile>(N), floorRoot(N));
      expect("factor3", N, static_cast<std::int64_t>(*cofactorBound<Factor3Profile>(N)),
             floorRoot(N));
      expect("factor4", N, *cofactorBound<Factor4Profile>(N), nearestRoot(N));
    }
  }
  EXPECT_EQ(failures, 0);
}

// The fill gives the x87 control word back as it found it, whatever its
// precision, where float arithmetic runs on the x87 (its search sets the
// precision to 24 bits) as where it does not.
TEST(FillPath, LeavesTheX87ControlWordAsItFoundIt) {
#if defined(__i386__) || defined(__x86_64__)
  const auto read = [] {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
  };
  const auto write = [](std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); };
  const std::uint16_t original = read();
  // The precision control (bits 8 and 9) at 64 bits, at 53, as found.
  for (const std::uint16_t word :
       {static_cast<std::uint16_t>(original | 0x0300),
        static_cast<std::uint16_t>((original & ~0x0300) | 0x0200), original}) {
    write(word);
    const RunResult run = runCore<Factor2Profile>(9999991.0f, FillPath::Scalar);
    const std::uint16_t after = read();
    write(original);
    EXPECT_EQ(after, word);
    EXPECT_EQ(run, integerRun(9999991));
  }
#else
  GTEST_SKIP() << "this machine has no x87";
#endif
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
