// Times one fill per profile for the slowest kinds of input: a prime near the
// top, the product of the eight smallest primes, and a number with a fraction.
#include <benchmark/benchmark.h>

#include <string>

#include "core/factor_core.hpp"

namespace {

template <class P>
void BM_Fill(benchmark::State& state, float N) {
  const auto S = core::cofactorBound<P>(N);
  for (auto _ : state) {
    if constexpr (core::FactorTable<P>::kSizedByBound) {
      auto table = core::FactorTable<P>::create(*S);
      benchmark::DoNotOptimize(core::fillFactorTable(N, *table));
    } else {
      static core::FactorTable<P> table;
      core::clearFactorTable(table);
      benchmark::DoNotOptimize(core::fillFactorTable(N, table));
    }
  }
}

// Registers the three inputs for one profile.
template <class P>
void registerProfile(const char* name) {
  const struct {
    const char* label;
    float N;
  } inputs[] = {{"prime_9999991", 9999991.0f},
                {"primorial_9699690", 9699690.0f},
                {"fraction_8388607.5", 8388607.5f}};
  for (const auto& in : inputs) {
    benchmark::RegisterBenchmark((std::string(name) + "/" + in.label).c_str(), BM_Fill<P>, in.N)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerProfile<core::Factor1Profile>("factor1");
  registerProfile<core::Factor2Profile>("factor2");
  registerProfile<core::Factor3Profile>("factor3");
  registerProfile<core::Factor4Profile>("factor4");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
