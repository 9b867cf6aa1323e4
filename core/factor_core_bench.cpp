// Times one fill per profile and per path for the slowest kinds of input (a
// prime near the top, the product of the eight smallest primes, a number with
// a fraction) beside a plain scalar binary32 loop of the same steps, so that
// each path's ratio to the plain loop is read from one table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/factor_core.hpp"

namespace {

struct Input {
  const char* label;
  float N;
};
constexpr Input kInputs[] = {{"prime_9999991", 9999991.0f},
                             {"primorial_9699690", 9699690.0f},
                             {"fraction_8388607.5", 8388607.5f}};

// Registers one benchmark in microseconds with the fastest of its repetitions
// as an extra statistic ("_min"): on a shared machine the least disturbed run
// is the one to compare (run with --benchmark_repetitions=N).
template <class... Args>
void add(const std::string& name, Args&&... args) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
      });
}

// The fill's steps as a plain loop over a plain array: binary32 divisor and
// quotient, a whole test by conversion to a 32-bit integer and back (every
// quotient of the range lies below 2^23, so the conversion fits), no checks.
int plainFill(float N, std::array<float, 3500>& prime, std::array<float, 3500>& exponent) {
  float x = N;
  float d = 1.0f;
  int j = 1;
  float q = 0.0f;
  do {
    d = d + 1.0f;
    if (prime[j] != 0.0f) {
      j = j + 1;
    }
    q = x;
    for (;;) {
      q = q / d;
      if (static_cast<float>(static_cast<std::int32_t>(q)) != q) {
        break;
      }
      prime[j] = d;
      exponent[j] = exponent[j] + 1.0f;
      x = q;
    }
  } while (!(q < 1.0f));
  return j;
}

void BM_PlainLoop(benchmark::State& state, float N) {
  static std::array<float, 3500> prime;
  static std::array<float, 3500> exponent;
  for (auto _ : state) {
    prime.fill(0.0f);
    exponent.fill(0.0f);
    benchmark::DoNotOptimize(plainFill(N, prime, exponent));
  }
}

template <class P>
void BM_Fill(benchmark::State& state, float N, core::FillPath path) {
  const auto S = core::cofactorBound<P>(N);
  for (auto _ : state) {
    if constexpr (core::FactorTable<P>::kSizedByBound) {
      auto table = core::FactorTable<P>::create(*S);
      benchmark::DoNotOptimize(core::fillFactorTable(N, *table, path));
    } else {
      static core::FactorTable<P> table;
      core::clearFactorTable(table);
      benchmark::DoNotOptimize(core::fillFactorTable(N, table, path));
    }
  }
}

// Registers the three inputs for one profile on every path this machine runs.
template <class P>
void registerProfile(const char* name) {
  const struct {
    const char* label;
    core::FillPath path;
  } paths[] = {{"scalar", core::FillPath::Scalar},
               {"sse2", core::FillPath::Sse2},
               {"avx2", core::FillPath::Avx2}};
  for (const auto& in : kInputs) {
    for (const auto& p : paths) {
      if (p.path > core::fastestFillPath()) {
        continue;
      }
      add(std::string(name) + "/" + p.label + "/" + in.label, BM_Fill<P>, in.N, p.path);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& in : kInputs) {
    add(std::string("plain_loop/") + in.label, BM_PlainLoop, in.N);
  }
  registerProfile<core::Factor1Profile>("factor1");
  registerProfile<core::Factor2Profile>("factor2");
  registerProfile<core::Factor3Profile>("factor3");
  registerProfile<core::Factor4Profile>("factor4");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
