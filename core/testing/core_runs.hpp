// Test support for the core: one whole run of a profile (table, bound, fill,
// pair walk) collected into plain vectors, the integer factorisation the runs
// are compared with, the fill's steps taken literally (every divisor judged by
// the profile's own tests) as the reference for the fill's paths, and a filled
// table kept whole so that two fills can be compared bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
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

// Every path of the fill, the scalar one first; the tests run each one and
// skip, with missingPathReason, those this machine lacks.
inline constexpr FillPath kFillPaths[] = {FillPath::Scalar, FillPath::Sse2, FillPath::Avx2,
                                          FillPath::Avx512, FillPath::Neon, FillPath::Vsx,
                                          FillPath::Simd128};

// The path's name for test names and failure messages.
inline const char* pathName(FillPath p) {
  switch (p) {
    case FillPath::Scalar:
      return "scalar";
    case FillPath::Sse2:
      return "SSE2";
    case FillPath::Avx2:
      return "AVX2";
    case FillPath::Avx512:
      return "AVX512";
    case FillPath::Neon:
      return "NEON";
    case FillPath::Vsx:
      return "VSX";
    case FillPath::Simd128:
      return "SIMD128";
  }
  return "?";
}

// Why this machine cannot run `p`, for a test's skip message; empty when it can.
inline std::string missingPathReason(FillPath p) {
  if (hasFillPath(p)) {
    return {};
  }
  switch (p) {
    case FillPath::Sse2:
      return "the SSE2 path runs on x86-64 only";
    case FillPath::Avx2:
      return "the AVX2 path needs an x86-64 processor with AVX2 and a system that keeps its "
             "registers";
    case FillPath::Avx512:
      return "the AVX-512 path needs an x86-64 processor with AVX512F (and AVX2) and a system "
             "that keeps its registers";
    case FillPath::Neon:
      return "the AdvSIMD (NEON) path runs on arm64 only";
    case FillPath::Vsx:
      return "the VSX path runs on ppc64el only";
    case FillPath::Simd128:
      return "the SIMD128 path runs in a WebAssembly build made with SIMD128 only";
    case FillPath::Scalar:
      break;
  }
  return "this machine lacks the path";
}

// The base of a test that runs on each fill path, forced: a path this machine
// lacks is skipped with its reason.
class EachFillPath : public ::testing::TestWithParam<FillPath> {
 protected:
  void SetUp() override {
    if (const std::string reason = missingPathReason(GetParam()); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
  }
};

// The program whose profile P is, for test names and failure messages.
template <CoreProfile P>
const char* profileName() {
  if constexpr (std::is_same_v<P, Factor1Profile>) {
    return "factor1";
  } else if constexpr (std::is_same_v<P, Factor2Profile>) {
    return "factor2";
  } else if constexpr (std::is_same_v<P, Factor3Profile>) {
    return "factor3";
  } else {
    return "factor4";
  }
}

// A gtest name generator for a parameter of type FillPath.
struct PathParamName {
  std::string operator()(const ::testing::TestParamInfo<FillPath>& info) const {
    return pathName(info.param);
  }
};

// Runs the core on N with profile P the way the programs call it, the fill on
// `path`.
template <CoreProfile P>
RunResult runCore(float N, FillPath path = fastestFillPath()) {
  RunResult r;
  const auto S = cofactorBound<P>(N);
  if (!S) {
    return r;
  }
  auto runWith = [&](FactorTable<P>& table) {
    clearFactorTable(table);
    const std::optional<int> count = fillFactorTable(N, table, path);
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

// The fill's steps as they are stated, one divisor at a time, each quotient
// judged by the profile's own whole test and stop test, every entry number
// tested before its access; nullopt where N is outside the range or an entry
// number outside the columns.
template <CoreProfile P>
std::optional<int> stepByStepFill(float N, FactorTable<P>& table) {
  if (!inCoreRange<P>(N)) {
    return std::nullopt;
  }
  float x = N;
  typename P::TrialDivisor d = 1;
  int j = 1;
  float q = 0.0f;
  do {
    d = d + 1;
    if (!table.holds(j)) {
      return std::nullopt;
    }
    if (table.prime(j) != 0.0f) {
      j = j + 1;
    }
    q = x;
    for (;;) {
      q = q / static_cast<float>(d);
      if (!P::wholeTest(q)) {
        break;
      }
      if (!table.holds(j)) {
        return std::nullopt;
      }
      table.prime(j) = static_cast<float>(d);
      table.exponent(j) = table.exponent(j) + 1.0f;
      x = q;
    }
  } while (!P::fillStops(q));
  return j;
}

// One fill of N kept whole: its result and a table of its own.
template <CoreProfile P>
class FilledTable {
 public:
  // Clears the table (for factor3: creates it for N's bound) and fills it
  // with `fill`, called as fill(N, table).
  template <class Fill>
  void fill(float N, Fill&& fill) {
    if constexpr (FactorTable<P>::kSizedByBound) {
      table_ = FactorTable<P>::create(static_cast<float>(*cofactorBound<P>(N)));
    } else if (!table_) {
      table_.emplace();
    }
    clearFactorTable(*table_);
    count_ = fill(N, *table_);
  }

  // Whether both give the same result and hold the same bits in every entry
  // of both columns.
  friend bool operator==(const FilledTable& a, const FilledTable& b) {
    return a.count_ == b.count_ && sameColumns(*a.table_, *b.table_);
  }

  std::optional<int> count() const { return count_; }

  // Whether the fill gave the slot count and the slots of `want`, bit for
  // bit, and left every other entry of both columns +0, as cleared.
  bool holdsOnly(const RunResult& want) const {
    if (count_ != want.slotCount || static_cast<int>(want.slots.size()) != want.slotCount) {
      return false;
    }
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (int k = table_->firstEntry(); k <= table_->lastEntry(); ++k) {
      const bool slot = k >= 1 && k <= *count_;
      const auto [p, e] =
          slot ? want.slots[static_cast<std::size_t>(k - 1)] : std::pair{0.0f, 0.0f};
      if (bits(table_->prime(k)) != bits(p) || bits(table_->exponent(k)) != bits(e)) {
        return false;
      }
    }
    return true;
  }

  // (prime, exponent) of slots 1 to the count; empty without a count.
  std::vector<std::pair<float, float>> slots() const {
    std::vector<std::pair<float, float>> s;
    for (int k = 1; k <= count_.value_or(0); ++k) {
      s.emplace_back(table_->prime(k), table_->exponent(k));
    }
    return s;
  }

 private:
  static bool sameColumns(const FactorTable<P>& a, const FactorTable<P>& b) {
    if (a.lastEntry() != b.lastEntry()) {
      return false;
    }
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (int k = a.firstEntry(); k <= a.lastEntry(); ++k) {
      if (bits(a.prime(k)) != bits(b.prime(k)) || bits(a.exponent(k)) != bits(b.exponent(k))) {
        return false;
      }
    }
    return true;
  }

  std::optional<FactorTable<P>> table_;
  std::optional<int> count_;
};

}  // namespace core::testing
