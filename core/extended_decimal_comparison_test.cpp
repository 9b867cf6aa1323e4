// The conversion through extended precision against the x87 itself, on a
// machine whose `long double` is the x87 extended format: glibc's strtold
// rounds correctly to it (range and subnormals included), and the cast to
// float rounds that value once more, so both together are the reference. The
// inputs are generated: decimals just off every kind of binary32 halfway
// point and off the extended halfway points beside them, on both sides and at
// many lengths (up to 64 digits), the range edges of both formats, and random
// decimals over the whole exponent range the readers let through. The inputs
// are shared out among kShards tests, each its own test entry, so that they
// run side by side. The project's own exact conversion (extended_exact.hpp)
// is held to the same reference on a share of them. Elsewhere the test says
// why it cannot run.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "core/extended_decimal.hpp"
#include "core/extended_exact.hpp"

namespace core {
namespace {

using Outcome = ExtendedDecimal::Outcome;

constexpr bool kX87LongDouble = std::numeric_limits<long double>::digits == 64 &&
                                std::numeric_limits<long double>::max_exponent == 16384 &&
                                std::numeric_limits<long double>::has_denorm == std::denorm_present;

// One input: the decimal digits and the power of ten they are scaled by.
struct Decimal {
  std::string digits;
  long exponent10;
};

// The decimal as text for the C library.
std::string textOf(const Decimal& d) {
  return (d.digits.empty() ? "0" : d.digits) + "e" + std::to_string(d.exponent10);
}

// The reference: strtold to the x87 format, then the cast to binary32.
ExtendedDecimal byX87(const Decimal& d) {
  const std::string text = textOf(d);
  const long double v = std::strtold(text.c_str(), nullptr);
  if (std::isinf(v)) {
    return {Outcome::BeyondExtended, 0.0f};
  }
  // 0x1.ffffffp127, halfway between FLT_MAX and 2^128, exact in binary64.
  if (v >= static_cast<long double>(0x1.ffffffp127)) {
    return {Outcome::BeyondSingle, 0.0f};
  }
  return {Outcome::Single, static_cast<float>(v)};
}

// A number wide enough to hold every point the inputs are taken around exactly.
class Exact {
 public:
  Exact() { mpfr_init2(v_, 256); }
  ~Exact() { mpfr_clear(v_); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

// The decimal of x (positive) with n significant digits, rounded as `rnd` says.
Decimal decimalOf(mpfr_ptr x, int n, mpfr_rnd_t rnd) {
  mpfr_exp_t e = 0;
  char* s = mpfr_get_str(nullptr, &e, 10, static_cast<std::size_t>(n), x, rnd);
  Decimal d{s, static_cast<long>(e) - n};
  mpfr_free_str(s);
  return d;
}

// The number of tests the inputs are shared out among.
constexpr int kShards = 8;

// Compares each generated input of its shard with the reference as it comes,
// and counts.
class Inputs {
 public:
  explicit Inputs(int shard) : shard_(shard) {}

  // Whether the next unit of the generation (one point and the decimals
  // around it) is this shard's: every kShards-th, from the shard's number on.
  bool mine() { return unit_++ % kShards == shard_; }

  // One decimal, compared at once.
  void add(const Decimal& d) {
    const ExtendedDecimal want = byX87(d);
    const ExtendedDecimal got = decimalThroughExtended(d.digits, d.exponent10);
    ++compared;
    beyondSingle += want.outcome == Outcome::BeyondSingle;
    beyondExtended += want.outcome == Outcome::BeyondExtended;
    // A double-rounding case: one rounding straight to binary32 differs.
    doubleRounded +=
        want.outcome == Outcome::Single && std::strtof(textOf(d).c_str(), nullptr) != want.value;
    expectSame(d, got, want, "MPFR");
    // The project's own conversion (the pages'), some 25 times slower than
    // MPFR's, on every kOwnEvery-th decimal, which reaches every kind.
    if (compared % kOwnEvery == 0) {
      ++comparedOwn;
      expectSame(d, decimalThroughExtendedExact(d.digits, d.exponent10), want, "own");
    }
  }

  // Counts and reports a result that is not the x87's.
  void expectSame(const Decimal& d, const ExtendedDecimal& got, const ExtendedDecimal& want,
                  const char* by) {
    const bool same = got.outcome == want.outcome && std::bit_cast<std::uint32_t>(got.value) ==
                                                         std::bit_cast<std::uint32_t>(want.value);
    if (!same && ++differences <= 10) {
      ADD_FAILURE() << d.digits << "e" << d.exponent10 << ": " << by << " " << std::hexfloat
                    << got.value << " (" << static_cast<int>(got.outcome) << "), x87 " << want.value
                    << " (" << static_cast<int>(want.outcome) << ")";
    }
  }

  // Decimals at many lengths on both sides of the point p / 2^k (p exact).
  void around(mpfr_ptr point) {
    for (const int n : {9, 12, 17, 18, 19, 20, 21, 22, 24, 28, 33, 40, 50, 60, 64}) {
      for (const mpfr_rnd_t rnd : {MPFR_RNDD, MPFR_RNDU, MPFR_RNDN}) {
        add(decimalOf(point, n, rnd));
      }
    }
  }

  // Around the binary32 value f, the halfway points on both sides of it, and
  // the extended halfway points on both sides of those.
  void aroundSingle(float f) {
    Exact x;
    mpfr_set_flt(x.get(), f, MPFR_RNDN);
    around(x.get());
    for (const float g : {std::nextafter(f, 0.0f), std::nextafter(f, INFINITY)}) {
      if (!(g > 0.0f) || std::isinf(g)) {
        continue;
      }
      // The binary32 halfway point, exact as a long double (25 bits).
      const long double mid = (static_cast<long double>(f) + static_cast<long double>(g)) / 2;
      mpfr_set_ld(x.get(), mid, MPFR_RNDN);
      around(x.get());
      aroundExtendedHalfways(mid);
    }
  }

  // The extended halfway points on both sides of the long double v.
  void aroundExtendedHalfways(long double v) {
    Exact x;
    Exact y;
    for (const long double w : {std::nextafter(v, 0.0L), std::nextafter(v, INFINITY)}) {
      mpfr_set_ld(x.get(), v, MPFR_RNDN);
      mpfr_set_ld(y.get(), w, MPFR_RNDN);
      mpfr_add(x.get(), x.get(), y.get(), MPFR_RNDN);  // exact: 256 bits
      mpfr_div_2ui(x.get(), x.get(), 1, MPFR_RNDN);
      if (mpfr_number_p(x.get()) && mpfr_sgn(x.get()) > 0) {
        around(x.get());
      }
    }
  }

  static constexpr long kOwnEvery = 8;
  long compared = 0;
  long comparedOwn = 0;
  long differences = 0;
  long beyondSingle = 0;
  long beyondExtended = 0;
  long doubleRounded = 0;

 private:
  int shard_;
  long unit_ = 0;
};

// A random float with bits uniform in [lo, hi] (both positive).
float randomSingle(std::mt19937_64& rng, float lo, float hi) {
  std::uniform_int_distribution<std::uint32_t> bits(std::bit_cast<std::uint32_t>(lo),
                                                    std::bit_cast<std::uint32_t>(hi));
  return std::bit_cast<float>(bits(rng));
}

// Generates the inputs of the shard of `in` into it, which compares them.
void generateInputs(Inputs& in, int shard) {
  std::mt19937_64 rng(20261224);
  // Halfway points of the programs' range, of every binade, of the
  // subnormals, and at the top of binary32.
  // Every shard draws every number, so that each unit is the same in every
  // shard, and takes its own units.
  const auto aroundSingle = [&](float f) {
    if (in.mine()) {
      in.aroundSingle(f);
    }
  };
  for (int k = 0; k < 30000; ++k) {
    aroundSingle(randomSingle(rng, 1.0f, 9999999.0f));
  }
  for (int k = 0; k < 20000; ++k) {
    aroundSingle(randomSingle(rng, std::numeric_limits<float>::denorm_min(), FLT_MAX));
  }
  for (int k = 0; k < 5000; ++k) {
    aroundSingle(randomSingle(rng, std::numeric_limits<float>::denorm_min(), FLT_MIN));
  }
  for (float f = 9999990.0f; f <= 10000001.0f; f += 1.0f) {
    aroundSingle(f);
  }
  for (float f = FLT_MAX; f > 0x1.fffff0p127f; f = std::nextafter(f, 0.0f)) {
    aroundSingle(f);
  }
  aroundSingle(1.0f);
  aroundSingle(FLT_MIN);
  aroundSingle(std::numeric_limits<float>::denorm_min());
  // The edges of the extended range: its largest value and the halfway point
  // above it, its smallest normal value, and its subnormals.
  // These few points are the first shard's.
  const long double maxExtended = std::numeric_limits<long double>::max();
  if (shard == 0) {
    in.aroundExtendedHalfways(maxExtended);
    in.aroundExtendedHalfways(std::nextafter(maxExtended, 0.0L));
    Exact top;
    mpfr_set_ld(top.get(), maxExtended, MPFR_RNDN);
    in.around(top.get());
    mpfr_set_ui_2exp(top.get(), 1, 16384, MPFR_RNDN);  // 2^16384
    in.around(top.get());
    for (const long double v :
         {std::numeric_limits<long double>::min(), std::numeric_limits<long double>::denorm_min(),
          2 * std::numeric_limits<long double>::denorm_min(),
          std::nextafter(std::numeric_limits<long double>::min(), 0.0L)}) {
      Exact x;
      mpfr_set_ld(x.get(), v, MPFR_RNDN);
      in.around(x.get());
      in.aroundExtendedHalfways(v);
    }
  }
  // Random decimals of 1 to 64 digits, exponents over the readers' whole
  // range and gathered where something happens: each shard draws its share
  // from a generator of its own.
  static_assert(3000000 % kShards == 0);
  std::mt19937_64 own(20261225 + static_cast<std::uint64_t>(shard));
  std::uniform_int_distribution<int> length(1, 64);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<long> anyExponent(-4998 - 64, 4998);
  std::uniform_int_distribution<long> near(-30, 30);
  std::uniform_int_distribution<int> where(0, 5);
  for (int k = 0; k < 3000000 / kShards; ++k) {
    Decimal d;
    const int n = length(own);
    for (int i = 0; i < n; ++i) {
      d.digits += static_cast<char>('0' + digit(own));
    }
    const long centres[] = {0, 0, 38, -38, 4932, -4950};
    const int w = where(own);
    d.exponent10 = (w == 0 ? anyExponent(own) : centres[w] + near(own)) - (n - 1);
    in.add(d);
  }
}

// One shard of the inputs; together the shards compare them all.
class DecimalThroughExtendedAgainstX87 : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Shard, DecimalThroughExtendedAgainstX87, ::testing::Range(0, kShards));

TEST_P(DecimalThroughExtendedAgainstX87, MillionsOfDecimalsRoundAsStrtoldAndTheCastDo) {
  if constexpr (!kX87LongDouble) {
    GTEST_SKIP() << "long double is not the x87 extended format here, so strtold cannot be "
                    "the reference; the readers' tables hold the expected values instead";
  } else {
    Inputs in(GetParam());
    generateInputs(in, GetParam());
    EXPECT_EQ(in.differences, 0);
    // Over all shards: more than 20 million decimals, with the double-rounding
    // cases and both range edges reached; each shard has its share of each.
    EXPECT_GT(in.compared, 20000000 / kShards);
    EXPECT_GT(in.comparedOwn, 20000000 / kShards / Inputs::kOwnEvery);
    EXPECT_GT(in.doubleRounded, 100000 / kShards);
    EXPECT_GT(in.beyondSingle, 1000 / kShards);
    EXPECT_GT(in.beyondExtended, 1000 / kShards);
    std::printf(
        "shard %d of %d: compared %ld decimals: %ld double-rounding cases, %ld beyond binary32, "
        "%ld beyond extended\n",
        GetParam(), kShards, in.compared, in.doubleRounded, in.beyondSingle, in.beyondExtended);
  }
}

}  // namespace
}  // namespace core
