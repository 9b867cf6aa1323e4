// The factorisation core shared by the four programs: a FactorTable of primes
// and exponents, its fill by trial division, the walk over co-factor pairs, and
// the four programs' numeric choices as CoreProfile types. Everything runs in
// binary32 (`float`), rounded per operation; the profiles differ in mechanism
// (integer or real divisor, which whole-number test, which square-root bound)
// and, within 1 <= N <= 9999999, never in result. The fill passes the long
// runs of divisors that divide nothing with the vector division the machine
// has (SSE2, AVX2 or AVX-512 on x86-64, chosen at run time; AdvSIMD on arm64),
// bit for bit as the scalar steps would. The core writes and reads nothing,
// keeps no state, and allocates only factor3's columns.
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace core {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "workReal is IEEE 754 binary32");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "the bounds take the square root of N in IEEE 754 binary64");
static_assert(FLT_EVAL_METHOD == 0, "float expressions are evaluated and rounded as float");

// Why most expressions are computed directly in float: the programs evaluate
// with a 64-bit significand and round to binary32 when storing. For a single
// division, addition, subtraction or square root of binary32 operands, the
// exact result rounded to 64 bits and then to 24 bits equals the exact result
// rounded to 24 bits once (64 >= 2 * 24 + 2), so `float` arithmetic gives the
// same stored value. The one other place a 64-bit significand enters, the
// square root of factor3's and factor4's bound, is shown below to give the same
// S from binary64 (see extendedSquareRoot); nothing rests on what the
// machine's `long double` is.

// binary32 or binary64, the formats the processor converts to integers directly.
template <class T>
concept SingleOrDouble = std::same_as<T, float> || std::same_as<T, double>;

// The truncation of v toward zero as a 64-bit integer, or the "integer
// indefinite" -2^63 when v is not a number or its truncation does not fit (as
// the x87 and SSE conversions give; -2^63 itself also converts to it).
template <SingleOrDouble Real>
std::int64_t truncateToInt64OrIndefinite(Real v) {
#if defined(__x86_64__)
  // The processor's conversion yields the indefinite value itself: no range
  // test is needed before it, and no value makes it undefined.
  if constexpr (std::is_same_v<Real, float>) {
    return _mm_cvttss_si64(_mm_set_ss(v));
  } else {
    return _mm_cvttsd_si64(_mm_set_sd(v));
  }
#else
  constexpr Real kTwoTo63 = 9223372036854775808.0;
  if (!(v >= -kTwoTo63 && v < kTwoTo63)) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(v);
#endif
}

// Truncates toward zero to a signed 32-bit integer through a 64-bit integer,
// keeping the low 32 bits, as the x87 conversion does; a value outside the
// 64-bit range gives the indefinite 2^63, whose low half is 0.
template <SingleOrDouble Real>
std::int32_t truncateToInt32ThroughInt64(Real v) {
  // The low 32 bits, read as a signed value (two's complement, defined in C++20).
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncateToInt64OrIndefinite(v))));
}

// Whether q has no fractional part, that is trunc(q) == q, which is also
// floor(q) == q: both hold exactly for the whole numbers and the infinities.
// One conversion decides it: a truncation that fits 64 bits converts back to
// binary32 exactly (from 2^23 up every value is whole and is its own truncation).
inline bool hasNoFraction(float q) {
  const std::int64_t t = truncateToInt64OrIndefinite(q);
  if (t == std::numeric_limits<std::int64_t>::min()) {
    return !std::isnan(q);  // -2^63, beyond 64 bits or infinite: whole
  }
  return static_cast<float>(t) == q;
}

// Rounds to the nearest signed 32-bit integer, ties to even; nullopt when the
// result does not fit (or v is not a number).
std::optional<std::int32_t> roundToInt32(double v);

// The square root of N for a bound taken with a 64-bit significand (factor3
// floors it, factor4 rounds it to nearest), computed in binary64: for every
// binary32 N from 1 to 9999999 it floors and rounds to the same whole numbers.
//
// Why. Let r be the exact root and t an integer or a half-integer (the points
// where the floor or the nearest whole number changes) with |r - t| < 1. A
// binary32 N >= 1 is a multiple of 2^-23 and t * t one of 2^-2, so N != t * t
// means |N - t * t| >= 2^-23, and |r - t| = |N - t * t| / (r + t) > 2^-23 / 2^13
// = 2^-36 (r < 3162.3, t < 3163.3, so r + t < 6326 < 2^13); with r < 2^12 that
// is more than 2^-48 * r. A correctly rounded root with a p-bit significand is
// within 2^-p * r of r, so for p = 53 as for p = 64 (any p >= 49) it lies on
// the same side of t as r and never on t: both roots floor and round like r
// itself. Where N = t * t the root t (at most 13 bits) is exact in both, and a
// half-integer tie is then the same tie, broken to even alike.
inline double extendedSquareRoot(float N) {
  return std::sqrt(static_cast<double>(N));
}

// Layout of one program's table columns. Every profile's fill tests the slot
// number against the columns each time it moves on (factor4's rule, and a
// guard against writing past a bound-sized table for the others).
struct Capacity {
  int firstEntry;     // lowest entry number of a column
  int lastEntry;      // highest entry number (for a bound-sized table: set per run)
  bool sizedByBound;  // columns of S + 1 entries, created zero-filled per run
};

// The largest N that every program lets through, each profile's `upperLimit`:
// a whole binary32 value, so a comparison with it is exact in any format.
inline constexpr float kUpperLimit = 9999999.0f;
static_assert(static_cast<std::int32_t>(kUpperLimit) == 9999999);

// The factor1 choices: real values in binary32, but the trial divisor, the slot
// number and the pair index are 32-bit integers; S is the binary32 square root
// truncated toward zero, kept as binary32; the walk runs to S as an integer.
struct Factor1Profile {
  using TrialDivisor = std::int32_t;
  using Bound = float;
  using PairIndex = std::int32_t;
  static constexpr float upperLimit = kUpperLimit;
  static constexpr Capacity capacity{.firstEntry = 1, .lastEntry = 3500, .sizedByBound = false};

  // S = trunc(sqrt(N) rounded to binary32), kept as binary32.
  static std::optional<Bound> boundRule(float N) { return std::trunc(std::sqrt(N)); }
  // The walk's last index M: S converted to a 32-bit integer.
  static std::optional<std::int32_t> lastPairIndex(Bound S);
  // q is whole when its truncation (kept in binary32) equals it.
  static bool wholeTest(float q) { return hasNoFraction(q); }
  static bool wholeTestInWalk(float q) { return wholeTest(q); }
  // The fill stops when R = q - 1 (rounded to binary32) is not above 0.
  static bool fillStops(float q) {
    const float R = q - 1.0f;
    return !(R > 0.0f);
  }
};

// The factor2 choices: all values binary32; S = sqrt(N widened to binary64)
// truncated to a signed 16-bit integer; whole test through a 32-bit integer.
struct Factor2Profile {
  using TrialDivisor = float;
  using Bound = std::int16_t;
  using PairIndex = std::int16_t;
  static constexpr float upperLimit = kUpperLimit;
  static constexpr Capacity capacity{.firstEntry = 0, .lastEntry = 3499, .sizedByBound = false};

  static std::optional<Bound> boundRule(float N);
  static std::optional<std::int32_t> lastPairIndex(Bound S) { return S; }
  // q is whole when its truncation to a 32-bit integer, converted back exactly, equals q.
  static bool wholeTest(float q) {
    return static_cast<double>(truncateToInt32ThroughInt64(q)) == static_cast<double>(q);
  }
  static bool wholeTestInWalk(float q) { return wholeTest(q); }
  static bool fillStops(float q) { return q < 1.0f; }
};

// The factor3 choices: all values binary32, including the slot number and the
// pair index; S = floor of the extended square root, kept as binary32; the
// columns hold S + 1 entries created per run.
struct Factor3Profile {
  using TrialDivisor = float;
  using Bound = float;
  using PairIndex = float;
  static constexpr float upperLimit = kUpperLimit;
  static constexpr Capacity capacity{.firstEntry = 0, .lastEntry = -1, .sizedByBound = true};

  static std::optional<Bound> boundRule(float N) {
    return static_cast<float>(std::floor(extendedSquareRoot(N)));
  }
  // q is whole when its floor equals it.
  static bool wholeTest(float q) { return hasNoFraction(q); }
  static bool wholeTestInWalk(float q) { return wholeTest(q); }
  // The fill goes on while 1 < q.
  static bool fillStops(float q) { return !(1.0f < q); }
};

// The factor4 choices: all values binary32 but S and the slot number, signed
// 16-bit; S = extended square root rounded to nearest (ties to even); every
// entry access is checked against 1..3500 (the fill tests the slot number
// whenever it changes, so every access it makes is covered).
struct Factor4Profile {
  using TrialDivisor = float;
  using Bound = std::int16_t;
  using PairIndex = std::int16_t;
  static constexpr float upperLimit = kUpperLimit;
  static constexpr Capacity capacity{.firstEntry = 1, .lastEntry = 3500, .sizedByBound = false};

  static std::optional<Bound> boundRule(float N);
  static std::optional<std::int32_t> lastPairIndex(Bound S) { return S; }
  // Fill: q is whole when its integer part equals it.
  static bool wholeTest(float q) { return hasNoFraction(q); }
  // Pair walk: q is whole when q rounded to a 32-bit integer equals it.
  static bool wholeTestInWalk(float q);
  static bool fillStops(float q) { return 1.0f > q; }
};

// What every program's profile provides: the types and constants of the
// table, the fill and the walk, the bound rule and the tests. A profile whose
// pair index is an integer also says how its bound becomes the last index; a
// real index runs up to the bound itself, which is then a real value too.
template <class P>
concept CoreProfile = requires(float v, typename P::Bound S) {
  typename P::TrialDivisor;
  typename P::Bound;
  typename P::PairIndex;
  { P::upperLimit } -> std::convertible_to<float>;
  { P::capacity } -> std::convertible_to<Capacity>;
  { P::boundRule(v) } -> std::same_as<std::optional<typename P::Bound>>;
  { P::wholeTest(v) } -> std::same_as<bool>;
  { P::wholeTestInWalk(v) } -> std::same_as<bool>;
  { P::fillStops(v) } -> std::same_as<bool>;
  requires std::same_as<typename P::TrialDivisor, float> ||
      std::same_as<typename P::TrialDivisor, std::int32_t>;
  requires(std::floating_point<typename P::PairIndex> &&
           std::same_as<typename P::Bound, typename P::PairIndex>) ||
      (std::signed_integral<typename P::PairIndex> && requires {
        { P::lastPairIndex(S) } -> std::same_as<std::optional<std::int32_t>>;
      });
};

// Two parallel columns of binary32 values, `prime` and `exponent`, numbered as
// the profile's capacity says; 0 in `prime` marks an empty slot.
template <CoreProfile P>
class FactorTable {
 public:
  static constexpr bool kSizedByBound = P::capacity.sizedByBound;

  // A fixed-size table, every entry 0.
  FactorTable() requires(!kSizedByBound) : last_(P::capacity.lastEntry) {}

  // A table of S + 1 zero entries (0 to S); nullopt when S is not a whole
  // number from 0 to 65535 or the memory cannot be had.
  static std::optional<FactorTable> create(float S) requires kSizedByBound {
    if (!(S >= 0.0f && S <= 65535.0f) || std::trunc(S) != S) {
      return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(S) + 1;
    std::unique_ptr<float[]> prime(new (std::nothrow) float[count]());
    std::unique_ptr<float[]> exponent(new (std::nothrow) float[count]());
    if (!prime || !exponent) {
      return std::nullopt;
    }
    return FactorTable(static_cast<int>(count) - 1, std::move(prime), std::move(exponent));
  }

  int firstEntry() const { return P::capacity.firstEntry; }
  int lastEntry() const { return last_; }
  // Whether j names an entry of the columns.
  bool holds(long j) const { return j >= firstEntry() && j <= last_; }

  // Entry j of a column; precondition: holds(j).
  float& prime(int j) { return column(prime_)[j - firstEntry()]; }
  float& exponent(int j) { return column(exponent_)[j - firstEntry()]; }
  float prime(int j) const { return column(prime_)[j - firstEntry()]; }
  float exponent(int j) const { return column(exponent_)[j - firstEntry()]; }

 private:
  static constexpr std::size_t kFixedEntries =
      kSizedByBound ? 1
                    : static_cast<std::size_t>(P::capacity.lastEntry - P::capacity.firstEntry + 1);
  using Storage =
      std::conditional_t<kSizedByBound, std::unique_ptr<float[]>, std::array<float, kFixedEntries>>;

  FactorTable(int last, std::unique_ptr<float[]> prime,
              std::unique_ptr<float[]> exponent) requires kSizedByBound
      : last_(last),
        prime_(std::move(prime)),
        exponent_(std::move(exponent)) {}

  static float* column(Storage& s) {
    if constexpr (kSizedByBound) {
      return s.get();
    } else {
      return s.data();
    }
  }
  static const float* column(const Storage& s) {
    if constexpr (kSizedByBound) {
      return s.get();
    } else {
      return s.data();
    }
  }

  int last_;
  Storage prime_{};
  Storage exponent_{};
};

// Whether N meets the core's precondition 1 <= N <= upperLimit (so not a NaN).
template <CoreProfile P>
bool inCoreRange(float N) {
  return N >= 1.0f && N <= P::upperLimit;
}

// Sets every entry of both columns to zero, `prime` then `exponent` of each
// entry in turn, from the first entry to the last.
template <CoreProfile P>
void clearFactorTable(FactorTable<P>& table) {
  for (int k = table.firstEntry(); k <= table.lastEntry(); ++k) {
    table.prime(k) = 0.0f;
    table.exponent(k) = 0.0f;
  }
}

// S, the last index of the pair walk, by the profile's bound rule; nullopt when
// N is outside 1..upperLimit or the bound does not fit its type.
template <CoreProfile P>
std::optional<typename P::Bound> cofactorBound(float N) {
  if (!inCoreRange<P>(N)) {
    return std::nullopt;
  }
  return P::boundRule(N);
}

// How the fill gets past the divisors in which nothing happens: one at a time,
// or many at once with a vector division: SSE2 (every x86-64 machine), AVX2
// and AVX-512 (x86-64 processors that have them), AdvSIMD (every arm64
// machine). Every path gives the same quotients, so the same results.
enum class FillPath { Scalar, Sse2, Avx2, Avx512, Neon };

// Whether this machine runs `path`: the processor has its instructions and
// the system keeps their registers (Scalar runs everywhere).
bool hasFillPath(FillPath path);

// The fastest path this machine runs: AVX-512 (AVX512F), else AVX2, else SSE2
// on x86-64; AdvSIMD on arm64; Scalar elsewhere.
FillPath fastestFillPath();

// The number of quiet divisors from d on for the co-factor x, found on `path`:
// each is a whole number below x whose quotient x / divisor has a fraction.
// It stops at the first divisor that is not quiet or not below x; 0 unless x
// is below 2^24 and d is a whole number of at least 2. A path the machine
// lacks gives way to the fastest one it has.
std::int32_t quietDivisorCount(float x, float d, FillPath path);

// Fills a cleared table by trial division and gives the slot count (at least
// 1); nullopt when N is outside 1..upperLimit or a slot number falls outside
// the columns (neither happens for a number the programs let through). The
// result is the same on every path; `path` only says how fast it comes.
template <CoreProfile P>
std::optional<int> fillFactorTable(float N, FactorTable<P>& table, FillPath path) {
  static_assert(P::upperLimit < 16777216.0f, "every divisor and co-factor is exact in binary32");
  if (!inCoreRange<P>(N)) {
    return std::nullopt;
  }
  using Divisor = typename P::TrialDivisor;
  float x = N;
  Divisor d = 1;
  // The slot number is an int in every profile; factor3 keeps it as binary32,
  // which holds these small whole numbers exactly. It is tested against the
  // columns whenever it changes; `prime` and `exponent` point at slot j, and
  // `filled` holds prime[j] != 0 between the fill's own writes.
  int j = 1;
  if (!table.holds(j)) {
    return std::nullopt;
  }
  float* prime = &table.prime(j);
  float* exponent = &table.exponent(j);
  bool filled = *prime != 0.0f;
  float q = 0.0f;
  // A divisor below 2^24 converts exactly, so an integer divisor and a real
  // one give the same quotients; N <= upperLimit keeps d far below that.
  do {
    if (!filled) {
      // While the slot is empty a quiet divisor changes nothing but d: its
      // quotient is not whole and does not stop the fill by any profile's
      // tests (see quietDivisorCount). The first other divisor takes the steps.
      d = d + static_cast<Divisor>(quietDivisorCount(x, static_cast<float>(d + 1), path));
    }
    // Steps 2 and 3: the next divisor, and a fresh slot after a filled one.
    d = d + 1;
    if (filled) {
      j = j + 1;
      if (!table.holds(j)) {
        return std::nullopt;
      }
      prime = &table.prime(j);
      exponent = &table.exponent(j);
      filled = *prime != 0.0f;
    }
    // Steps 4 to 7: divide again and again while the quotient is whole.
    q = x / static_cast<float>(d);
    while (P::wholeTest(q)) {
      *prime = static_cast<float>(d);
      *exponent = *exponent + 1.0f;
      filled = true;  // d is at least 2
      x = q;
      q = q / static_cast<float>(d);
    }
    // Step 8.
  } while (!P::fillStops(q));
  return j;
}

// The fill on the fastest path this machine has.
template <CoreProfile P>
std::optional<int> fillFactorTable(float N, FactorTable<P>& table) {
  return fillFactorTable(N, table, fastestFillPath());
}

// Hands (i, q = N / i) to `receiver` for every i from 2 to S, in increasing
// order, whose quotient is whole by the profile's walk test.
template <CoreProfile P, class Receiver>
void forEachCofactorPair(float N, typename P::Bound S, Receiver&& receiver) {
  using Index = typename P::PairIndex;
  if (!inCoreRange<P>(N)) {
    return;
  }
  if constexpr (std::is_floating_point_v<Index>) {
    // A real index counts up by adding 1, as the program's loop does; a bound
    // beyond any square root of the range would never be reached by it.
    if (!(S <= 65535.0f)) {
      return;
    }
    for (Index i = 2.0f; i <= S; i = 1.0f + i) {
      const float q = N / i;
      if (P::wholeTestInWalk(q)) {
        receiver(i, q);
      }
    }
  } else {
    const std::optional<std::int32_t> last = P::lastPairIndex(S);
    if (!last) {
      return;
    }
    // The count runs in 64 bits so that no last index can overflow it.
    const std::int64_t M = std::min<std::int64_t>(*last, std::numeric_limits<Index>::max());
    for (std::int64_t i = 2; i <= M; ++i) {
      const float q = N / static_cast<float>(i);
      if (P::wholeTestInWalk(q)) {
        receiver(static_cast<Index>(i), q);
      }
    }
  }
}

}  // namespace core
