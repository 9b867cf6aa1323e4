// The fill on every path, each forced and skipped with its reason where the
// machine lacks it, quick enough for every run (an emulator's too): for every
// profile, a generated table of numbers that end a search for quiet divisors
// at every lane of every vector of every path's blocks and at every length of
// the blocks' tails, and a few thousand numbers sampled from each range, all
// against integer factorisation (the slots bit for bit, every other entry +0);
// the search's last divisors before a large co-factor against the
// divisions taken one by one; and the choice of the path the fill takes by
// itself. The whole ranges are compared in fill_path_comparison_test.cpp.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/testing/core_runs.hpp"

namespace core {
namespace {

using testing::FilledTable;
using testing::pathName;
using testing::profileName;

// Whether n is prime, by trial division.
bool isPrime(std::int64_t n) {
  if (n < 2) {
    return false;
  }
  for (std::int64_t p = 2; p * p <= n; ++p) {
    if (n % p == 0) {
      return false;
    }
  }
  return true;
}

// The smallest prime from n on.
std::int64_t primeFrom(std::int64_t n) {
  while (!isPrime(n)) {
    ++n;
  }
  return n;
}

// A number whose fill has a search for quiet divisors that ends `offset`
// divisors after its first one: inside the run (a divisor of the co-factor x
// with divisors below x still to come, which a vector path finds in a lane) or
// at its end (x itself, the last prime, reached through the tail that a
// vector path hands on).
struct PlacedNumber {
  std::int64_t N;
  std::int64_t offset;
  bool atTheEnd;
};

// The number whose search begun after the prime `before` (0: the first
// search) ends `offset` divisors on at the prime p, or nullopt where p is not
// prime or the number is beyond the range. The first search begins at 2; after
// a prime b the fill's own steps take b + 1 (for b = 2 that is 3, which must
// then not divide x) and the search begins at b + 2. Inside the run the
// co-factor is p times the smallest prime from p, at the end p alone.
std::optional<std::int64_t> placedAfter(std::int64_t before, std::int64_t offset, bool atTheEnd) {
  const std::int64_t start = before == 0 ? 2 : before + 2;
  const std::int64_t p = start + offset;
  if (!isPrime(p) || (before == 2 && p == 3)) {
    return std::nullopt;
  }
  const std::int64_t x = atTheEnd ? p : p * primeFrom(p);
  const std::int64_t N = (before == 0 ? 1 : before) * x;
  if (N > 9999999) {
    return std::nullopt;
  }
  // The search from `start` over x ends at `offset`, by integer arithmetic.
  std::int64_t e = start;
  while (e < x && x % e != 0) {
    ++e;
  }
  EXPECT_EQ(e - start, offset) << "N = " << N;
  return N;
}

// For every lane of the widest block (four vectors of sixteen lanes; the
// narrower paths' blocks of 32 and 16 lanes repeat inside it), a search that
// ends there in one of its first eight blocks and one that ends there ten
// blocks or more further on, each inside the run and at its end. The lane is
// the offset modulo 64: the search begins at 2 or 4 (even) or after an odd
// prime (odd) and ends at an odd prime, so an odd offset o needs o + 2 or
// o + 4 prime and is not to be had for every o; the first offset of each lane
// that is had is taken.
std::vector<PlacedNumber> placedNumbers() {
  std::vector<std::int64_t> befores = {0, 2};
  for (std::int64_t b = 3; b < 200; b += 2) {
    if (isPrime(b)) {
      befores.push_back(b);
    }
  }
  std::vector<PlacedNumber> placed;
  for (const bool atTheEnd : {false, true}) {
    for (const auto& [first, blocks] :
         {std::pair<std::int64_t, int>{0, 8}, {atTheEnd ? 6400 : 640, 16}}) {
      for (std::int64_t lane = 0; lane < 64; ++lane) {
        std::optional<std::int64_t> N;
        for (std::int64_t o = first + lane; !N && o < first + 64 * blocks; o += 64) {
          for (const std::int64_t before : befores) {
            if ((N = placedAfter(before, o, atTheEnd))) {
              placed.push_back({*N, o, atTheEnd});
              break;
            }
          }
        }
      }
    }
  }
  return placed;
}

// Up to `count` numbers drawn by `draw`, fixed by the seed.
template <class Draw>
std::vector<float> sample(std::uint64_t seed, int count, Draw&& draw) {
  std::mt19937_64 rng(seed);
  std::vector<float> numbers;
  for (int k = 0; k < count; ++k) {
    numbers.push_back(draw(rng));
  }
  return numbers;
}

class FillPathTables : public testing::EachFillPath {
 protected:
  // Fills N on this test's path with profile P and compares the table with
  // integer factorisation (or, for an N with a fraction, one empty slot); a
  // difference is counted and the first few are reported.
  template <CoreProfile P>
  void expectIntegerTable(float N) {
    auto& table = tables<P>();
    table.fill(N, [&](float v, FactorTable<P>& t) { return fillFactorTable(v, t, GetParam()); });
    const bool whole = std::trunc(N) == N;
    const testing::RunResult want =
        whole ? testing::integerRun(static_cast<std::int64_t>(N)) : testing::fractionRun();
    if (!table.holdsOnly(want) && ++failures_ <= 10) {
      ADD_FAILURE() << profileName<P>() << ", N = " << N << " on the " << pathName(GetParam())
                    << " path: slot count " << table.count().value_or(-1) << " against "
                    << want.slotCount << ", or an entry differs";
    }
  }

  // expectIntegerTable for every profile.
  void expectIntegerTables(float N) {
    expectIntegerTable<Factor1Profile>(N);
    expectIntegerTable<Factor2Profile>(N);
    expectIntegerTable<Factor3Profile>(N);
    expectIntegerTable<Factor4Profile>(N);
  }

  long failures_ = 0;

 private:
  // A table per profile, 28 KB each: kept off the stack and filled again.
  template <CoreProfile P>
  FilledTable<P>& tables() {
    static FilledTable<P> table;
    return table;
  }
};
INSTANTIATE_TEST_SUITE_P(EveryPath, FillPathTables, ::testing::ValuesIn(testing::kFillPaths),
                         testing::PathParamName());

TEST_P(FillPathTables, EveryLaneOfEveryBlockAndEveryTail) {
  const std::vector<PlacedNumber> placed = placedNumbers();
  // Every lane found its numbers: near and further on, inside runs and at
  // their ends.
  std::set<std::tuple<std::int64_t, bool, bool>> lanes;
  for (const PlacedNumber& p : placed) {
    lanes.emplace(p.offset % 64, p.offset >= 640, p.atTheEnd);
  }
  EXPECT_EQ(lanes.size(), 4u * 64u);
  for (const PlacedNumber& p : placed) {
    expectIntegerTables(static_cast<float>(p.N));
  }
  EXPECT_EQ(failures_, 0);
}

// The largest prime factor of n >= 2.
std::int64_t largestPrimeFactor(std::int64_t n) {
  std::int64_t largest = 1;
  for (std::int64_t p = 2; p * p <= n; ++p) {
    while (n % p == 0) {
      largest = p;
      n /= p;
    }
  }
  return n > 1 ? n : largest;
}

// The numbers sampled from the top ten thousand have no prime factor above
// this: the fill's trial divisor runs to the largest one, and a few million
// divisions each would make the scalar path's sample slow under an emulator.
// The runs' lanes and tails are in the generated table, the long searches'
// last divisors before a large prime in SearchEndsBeforeLargeCoFactors.
constexpr std::int64_t kLargestTopFactor = 20000;

// Whole numbers up to 100000 and from the top ten thousand, and numbers with a
// fraction from 1 to 100000, spread evenly over their binary32 values (so
// evenly over each power of two's range, with every length of fraction).
TEST_P(FillPathTables, ThousandsSampledFromEachRange) {
  const auto small = sample(1, 2000, [](std::mt19937_64& rng) {
    return static_cast<float>(std::uniform_int_distribution<int>(1, 100000)(rng));
  });
  const auto top = sample(2, 2000, [](std::mt19937_64& rng) {
    std::uniform_int_distribution<std::int64_t> numbers(9990000, 9999999);
    std::int64_t n = 0;
    do {
      n = numbers(rng);
    } while (largestPrimeFactor(n) > kLargestTopFactor);
    return static_cast<float>(n);
  });
  const auto fractions = sample(3, 2000, [](std::mt19937_64& rng) {
    std::uniform_int_distribution<std::uint32_t> bits(std::bit_cast<std::uint32_t>(1.0f),
                                                      std::bit_cast<std::uint32_t>(100000.0f));
    float N = 0.0f;
    do {
      N = std::bit_cast<float>(bits(rng));
    } while (std::trunc(N) == N);
    return N;
  });
  for (const auto* numbers : {&small, &top, &fractions}) {
    for (const float N : *numbers) {
      expectIntegerTables(N);
    }
  }
  EXPECT_EQ(failures_, 0);
}

// The quiet divisors from d on for x, divided one by one and judged by
// trunc(q) == q; the search's contract: x below 2^24, d whole and at least 2.
std::int32_t quietDivisorsOneByOne(float x, float d) {
  std::int32_t count = 0;
  for (float e = d; e < x && !hasNoFraction(x / e); e = e + 1.0f) {
    ++count;
  }
  return count;
}

// The search's last divisors before a large co-factor, where the quotients
// come close to 1 and the blocks give way to their tails: primes and a
// composite near the top, the values with a fraction just below 2^23 and 2^22,
// and just below large squares; every start from the co-factor's whole part
// back to 130 divisors before it.
TEST_P(FillPathTables, SearchEndsBeforeLargeCoFactors) {
  const float cofactors[] = {9999991.0f,
                             9999973.0f,
                             9999999.0f,
                             std::nextafter(8388608.0f, 0.0f),
                             std::nextafter(8388607.0f, 0.0f),
                             std::nextafter(4194304.0f, 0.0f),
                             std::nextafter(2896.0f * 2896.0f, 0.0f),
                             std::nextafter(2047.0f * 2047.0f, 0.0f)};
  long failures = 0;
  for (const float x : cofactors) {
    for (int k = 0; k <= 130; ++k) {
      const float d = std::floor(x) - static_cast<float>(k);
      const std::int32_t want = quietDivisorsOneByOne(x, d);
      const std::int32_t got = quietDivisorCount(x, d, GetParam());
      if (got != want && ++failures <= 10) {
        ADD_FAILURE() << "x = " << x << ", d = " << d << ": " << got << " against " << want;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The fill's own choice is the widest path this machine runs: a list of paths
// in another order would give every program a slower path than it has, and
// no result would show it.
TEST(FillPathChoice, TheFastestIsTheWidestPathThisMachineRuns) {
  FillPath widest = FillPath::Scalar;
  for (const FillPath p : {FillPath::Avx512, FillPath::Avx2, FillPath::Sse2, FillPath::Neon,
                           FillPath::Vsx, FillPath::Simd128}) {
    if (hasFillPath(p)) {
      widest = p;
      break;
    }
  }
  EXPECT_EQ(pathName(fastestFillPath()), std::string(pathName(widest)));
}

// On x86-64 the wider paths run where the system says the processor has
// their instructions and keeps their registers: the flags the kernel lists
// in /proc/cpuinfo (it leaves out what it does not save). A path the run-time
// check wrongly denies is skipped by every test above and never chosen.
TEST(FillPathChoice, TheWiderX86PathsRunWhereTheSystemListsTheirInstructions) {
#if defined(__x86_64__) && defined(__linux__)
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      for (std::string w; words >> w;) {
        flags.insert(w);
      }
      break;
    }
  }
  if (flags.empty()) {
    GTEST_SKIP() << "/proc/cpuinfo lists no flags here";
  }
  EXPECT_TRUE(hasFillPath(FillPath::Sse2));
  EXPECT_EQ(hasFillPath(FillPath::Avx2), flags.count("avx2") == 1);
  EXPECT_EQ(hasFillPath(FillPath::Avx512), flags.count("avx2") == 1 && flags.count("avx512f") == 1);
#else
  GTEST_SKIP() << "the wider paths are x86-64's, and their flags are read from Linux's /proc";
#endif
}

}  // namespace
}  // namespace core
