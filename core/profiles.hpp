// The four programs' numeric choices as CoreProfile types: the format of the
// trial divisor, the bound rule and the pair index, the whole-number tests,
// the stop test, the upper limit and the table's layout. Within
// 1 <= N <= 9999999 the profiles differ in mechanism, never in result.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>

#include "core/binary32.hpp"

namespace core {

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
  static std::optional<Bound> boundRule(float N) {
    return std::trunc(roundToBinary32(std::sqrt(N)));
  }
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

// Whether N meets the core's precondition 1 <= N <= upperLimit (so not a NaN).
template <CoreProfile P>
bool inCoreRange(float N) {
  return N >= 1.0f && N <= P::upperLimit;
}

}  // namespace core
