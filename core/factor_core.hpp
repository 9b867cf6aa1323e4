// The factorisation core shared by the four programs, the one header they
// include: the four operations on a FactorTable (clear it, take the bound S,
// fill it by trial division, walk the co-factor pairs) for a program's
// CoreProfile. Everything runs in binary32 (`float`), rounded per operation;
// the core writes and reads nothing, keeps no state, and allocates only
// factor3's columns. The fill passes the long runs of divisors that divide
// nothing on the fastest path this machine has (fill_path.hpp), bit for bit as
// the scalar steps would.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "core/binary32.hpp"
#include "core/factor_table.hpp"
#include "core/fill_path.hpp"
#include "core/profiles.hpp"

namespace core {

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
