// The factorisation core shared by the four programs: a FactorTable of primes
// and exponents, its fill by trial division, the walk over co-factor pairs, and
// the four programs' numeric choices as CoreProfile types. Everything runs in
// binary32 (`float`), rounded per operation; the profiles differ in mechanism
// (integer or real divisor, which whole-number test, which square-root bound)
// and, within 1 <= N <= 9999999, never in result. The core writes and reads
// nothing, keeps no state, and allocates only factor3's bound-sized columns.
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

namespace core {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "workReal is IEEE 754 binary32");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "the factor2 bound widens N to IEEE 754 binary64");
static_assert(std::numeric_limits<long double>::digits == 64,
              "extended precision has a 64-bit significand (x86-64 long double)");
static_assert(FLT_EVAL_METHOD == 0, "float expressions are evaluated and rounded as float");

// Why most expressions are computed directly in float: the programs evaluate
// with a 64-bit significand and round to binary32 when storing. For a single
// division, addition, subtraction or square root of binary32 operands, the
// exact result rounded to 64 bits and then to 24 bits equals the exact result
// rounded to 24 bits once (64 >= 2 * 24 + 2), so `float` arithmetic gives the
// same stored value. Where an expression is more than one operation before it
// is stored, it is computed in long double.

// Truncates toward zero to a signed 32-bit integer through a 64-bit integer,
// keeping the low 32 bits, as the x87 conversion does; a value outside the
// 64-bit range gives the 64-bit "integer indefinite" 2^63, whose low half is 0.
std::int32_t truncateToInt32ThroughInt64(double v);

// Rounds to the nearest signed 32-bit integer, ties to even; nullopt when the
// result does not fit (or v is not a number).
std::optional<std::int32_t> roundToInt32(long double v);

// Layout of one program's table columns.
struct Capacity {
  int firstEntry;      // lowest entry number of a column
  int lastEntry;       // highest entry number (for a bound-sized table: set per run)
  bool sizedByBound;   // columns of S + 1 entries, created zero-filled per run
  bool checkedAccess;  // every access is tested against first..last
};

// The factor1 choices: real values in binary32, but the trial divisor, the slot
// number and the pair index are 32-bit integers; S is the binary32 square root
// truncated toward zero, kept as binary32; the walk runs to S as an integer.
struct Factor1Profile {
  using TrialDivisor = std::int32_t;
  using Bound = float;
  using PairIndex = std::int32_t;
  static constexpr float upperLimit = 9999999.0f;
  static constexpr Capacity capacity{1, 3500, false, false};

  // S = trunc(sqrt(N) rounded to binary32), kept as binary32.
  static std::optional<Bound> boundRule(float N) { return std::trunc(std::sqrt(N)); }
  // The walk's last index M: S converted to a 32-bit integer.
  static std::optional<std::int32_t> lastPairIndex(Bound S);
  // q is whole when its truncation (kept in binary32) equals it.
  static bool wholeTest(float q) { return std::trunc(q) == q; }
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
  static constexpr float upperLimit = 9999999.0f;
  static constexpr Capacity capacity{0, 3499, false, false};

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
  static constexpr float upperLimit = 9999999.0f;
  static constexpr Capacity capacity{0, -1, true, false};

  static std::optional<Bound> boundRule(float N) {
    return static_cast<float>(std::floor(std::sqrt(static_cast<long double>(N))));
  }
  static bool wholeTest(float q) { return std::floor(q) == q; }
  static bool wholeTestInWalk(float q) { return wholeTest(q); }
  // The fill goes on while 1 < q.
  static bool fillStops(float q) { return !(1.0f < q); }
};

// The factor4 choices: all values binary32 but S and the slot number, signed
// 16-bit; S = extended square root rounded to nearest (ties to even); every
// entry access is checked against 1..3500.
struct Factor4Profile {
  using TrialDivisor = float;
  using Bound = std::int16_t;
  using PairIndex = std::int16_t;
  static constexpr float upperLimit = 9999999.0f;
  static constexpr Capacity capacity{1, 3500, false, true};

  static std::optional<Bound> boundRule(float N);
  static std::optional<std::int32_t> lastPairIndex(Bound S) { return S; }
  // Fill: q is whole when its integer part equals it.
  static bool wholeTest(float q) { return std::trunc(q) == q; }
  // Pair walk: q is whole when q rounded to a 32-bit integer equals it.
  static bool wholeTestInWalk(float q);
  static bool fillStops(float q) { return 1.0f > q; }
};

// What every program's profile provides.
template <class P>
concept CoreProfile = requires(float v) {
  typename P::TrialDivisor;
  typename P::Bound;
  typename P::PairIndex;
  { P::upperLimit } -> std::convertible_to<float>;
  { P::capacity } -> std::convertible_to<Capacity>;
  { P::boundRule(v) } -> std::same_as<std::optional<typename P::Bound>>;
  { P::wholeTest(v) } -> std::same_as<bool>;
  { P::wholeTestInWalk(v) } -> std::same_as<bool>;
  { P::fillStops(v) } -> std::same_as<bool>;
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

// Fills a cleared table by trial division and gives the slot count (at least
// 1); nullopt when N is outside 1..upperLimit or a slot number falls outside
// the columns (neither happens for a number the programs let through).
template <CoreProfile P>
std::optional<int> fillFactorTable(float N, FactorTable<P>& table) {
  if (!inCoreRange<P>(N)) {
    return std::nullopt;
  }
  using Divisor = typename P::TrialDivisor;
  float x = N;
  Divisor d = 1;
  // The slot number is an int in every profile; factor3 keeps it as binary32,
  // which holds these small whole numbers exactly.
  int j = 1;
  float q = 0.0f;
  // A divisor below 2^24 converts exactly, so an integer divisor and a real
  // one give the same quotients; N <= upperLimit keeps d far below that.
  do {
    d = d + 1;
    if (!table.holds(j)) {
      return std::nullopt;
    }
    if (table.prime(j) != 0.0f) {
      j = j + 1;
      if (!table.holds(j)) {
        return std::nullopt;
      }
    }
    q = x;
    for (;;) {
      q = q / static_cast<float>(d);
      if (!P::wholeTest(q)) {
        break;
      }
      table.prime(j) = static_cast<float>(d);
      table.exponent(j) = table.exponent(j) + 1.0f;
      x = q;
    }
  } while (!P::fillStops(q));
  return j;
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
