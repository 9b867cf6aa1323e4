// Test support for the core: one whole run of a profile (table, bound, fill,
// pair walk) collected into plain vectors, and the integer factorisation the
// runs are compared with.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "core/factor_core.hpp"

namespace core::testing {

struct RunResult {
  bool ok = false;  // bound and fill gave values
  int slotCount = 0;
  std::vector<std::pair<float, float>> slots;  // (prime, exponent) of slots 1..count
  std::vector<std::pair<long, float>> pairs;   // (i, q) in the order handed over
};

// Runs the core on N with profile P the way the programs call it.
template <CoreProfile P>
RunResult runCore(float N) {
  RunResult r;
  const auto S = cofactorBound<P>(N);
  if (!S) {
    return r;
  }
  auto runWith = [&](FactorTable<P>& table) {
    clearFactorTable(table);
    const std::optional<int> count = fillFactorTable(N, table);
    if (!count) {
      return;
    }
    r.ok = true;
    r.slotCount = *count;
    for (int k = 1; k <= *count; ++k) {
      r.slots.emplace_back(table.prime(k), table.exponent(k));
    }
    forEachCofactorPair<P>(N, *S, [&](auto i, float q) { r.pairs.emplace_back(long(i), q); });
  };
  if constexpr (FactorTable<P>::kSizedByBound) {
    auto table = FactorTable<P>::create(*S);
    if (table) {
      runWith(*table);
    }
  } else {
    static FactorTable<P> table;  // 28 KB: kept off the stack
    runWith(table);
  }
  return r;
}

// The expected run for a whole n >= 1, by integer arithmetic: the distinct
// primes with exponents (slot 1 empty for n = 1) and every divisor pair.
inline RunResult integerRun(std::int64_t n) {
  RunResult r;
  r.ok = true;
  std::int64_t x = n;
  for (std::int64_t p = 2; p * p <= x; ++p) {
    int e = 0;
    while (x % p == 0) {
      x /= p;
      ++e;
    }
    if (e > 0) {
      r.slots.emplace_back(float(p), float(e));
    }
  }
  if (x > 1) {
    r.slots.emplace_back(float(x), 1.0f);
  }
  if (r.slots.empty()) {
    r.slots.emplace_back(0.0f, 0.0f);
  }
  r.slotCount = int(r.slots.size());
  for (std::int64_t i = 2; i * i <= n; ++i) {
    if (n % i == 0) {
      r.pairs.emplace_back(long(i), float(n / i));
    }
  }
  return r;
}

// The expected run for an N with a fraction: one empty slot and no pair.
inline RunResult fractionRun() {
  RunResult r;
  r.ok = true;
  r.slotCount = 1;
  r.slots.emplace_back(0.0f, 0.0f);
  return r;
}

inline bool operator==(const RunResult& a, const RunResult& b) {
  return a.ok == b.ok && a.slotCount == b.slotCount && a.slots == b.slots && a.pairs == b.pairs;
}

// Prints a run in gtest's failure messages.
inline void PrintTo(const RunResult& r, std::ostream* os) {
  *os << (r.ok ? "" : "(failed) ") << r.slotCount << " slots:";
  for (const auto& [p, e] : r.slots) {
    *os << " (" << p << ", " << e << ")";
  }
  *os << "; " << r.pairs.size() << " pairs:";
  for (const auto& [i, q] : r.pairs) {
    *os << " (" << i << ", " << q << ")";
  }
}

}  // namespace core::testing
