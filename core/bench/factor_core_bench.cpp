// Times one fill per profile and per path for the slowest kinds of input (a
// prime near the top, the product of the eight smallest primes, a number with
// a fraction) beside a plain scalar binary32 loop of the same steps, and the
// divider alone: independent binary32 divisions in each vector width the
// machine has, as many as it can issue. Every fill counts the trial divisions
// of its input as items, so its divisions per second stand beside the
// divider's (on the x87, the scalar path's beside the x87's divider at the
// precision the fill sets). A summary after the table gives each fill's time
// as a fraction of the plain loop's and its division rate as a share of its
// divider's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/factor_core.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#elif defined(__powerpc64__) && defined(__VSX__)
#include <altivec.h>
// The header's short names would take `vector`, `bool` and `pixel` from C++.
#undef vector
#undef bool
#undef pixel
#endif

namespace {

struct Input {
  const char* label;
  float N;
};
constexpr Input kInputs[] = {{"prime_9999991", 9999991.0f},
                             {"primorial_9699690", 9699690.0f},
                             {"fraction_8388607.5", 8388607.5f}};

// Each path's name in the benchmarks' names, and the divider benchmark that
// runs its vector width.
struct PathInfo {
  core::FillPath path;
  const char* label;
  const char* divider;  // nullptr: no vector divider
};
#if defined(__i386__) && FLT_EVAL_METHOD == 2
constexpr bool kX87 = true;  // float arithmetic runs on the x87
#else
constexpr bool kX87 = false;
#endif
constexpr PathInfo kPaths[] = {{core::FillPath::Scalar, "scalar", kX87 ? "divider/x87" : nullptr},
                               {core::FillPath::Sse2, "sse2", "divider/xmm"},
                               {core::FillPath::Avx2, "avx2", "divider/ymm"},
                               {core::FillPath::Avx512, "avx512", "divider/zmm"},
                               {core::FillPath::Neon, "neon", "divider/neon"},
                               {core::FillPath::Vsx, "vsx", "divider/vsx"}};

// The divisions one iteration of each benchmark makes, by name.
std::map<std::string, double>& divisionsPerIteration() {
  static std::map<std::string, double> divisions;
  return divisions;
}

// Registers one benchmark in microseconds, making `divisions` divisions per
// iteration, with the fastest of its repetitions as an extra statistic
// ("_min"): on a shared machine the least disturbed run is the one to compare
// (run with --benchmark_repetitions=N).
template <class... Args>
void add(const std::string& name, std::int64_t divisions, Args&&... args) {
  divisionsPerIteration()[name] = static_cast<double>(divisions);
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
      });
}

// The fill's steps as a plain loop over a plain array: binary32 divisor and
// quotient, a whole test by conversion to a 32-bit integer and back (every
// quotient of the range lies below 2^23, so the conversion fits), no checks.
// Adds the number of divisions it makes to `divisions`.
int plainFill(float N, std::array<float, 3500>& prime, std::array<float, 3500>& exponent,
              std::int64_t& divisions) {
  float x = N;
  float d = 1.0f;
  int j = 1;
  float q = 0.0f;
  std::int64_t count = 0;
  do {
    d = d + 1.0f;
    if (prime[j] != 0.0f) {
      j = j + 1;
    }
    q = x;
    for (;;) {
      q = q / d;
      ++count;
      if (static_cast<float>(static_cast<std::int32_t>(q)) != q) {
        break;
      }
      prime[j] = d;
      exponent[j] = exponent[j] + 1.0f;
      x = q;
    }
  } while (!(q < 1.0f));
  divisions += count;
  return j;
}

// The number of trial divisions in the fill of N.
std::int64_t divisionsOf(float N) {
  static std::array<float, 3500> prime;
  static std::array<float, 3500> exponent;
  prime.fill(0.0f);
  exponent.fill(0.0f);
  std::int64_t divisions = 0;
  plainFill(N, prime, exponent, divisions);
  return divisions;
}

void BM_PlainLoop(benchmark::State& state, float N) {
  static std::array<float, 3500> prime;
  static std::array<float, 3500> exponent;
  std::int64_t divisions = 0;
  for (auto _ : state) {
    prime.fill(0.0f);
    exponent.fill(0.0f);
    benchmark::DoNotOptimize(plainFill(N, prime, exponent, divisions));
  }
  state.SetItemsProcessed(divisions);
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
  state.SetItemsProcessed(state.iterations() * divisionsOf(N));
}

// The divider micro-loops: kVectors independent vector divisions per round,
// each divisor register hidden from the compiler by an empty asm statement
// so that every round divides anew, and each quotient kept by another; no
// other instruction but the loop's count. Divisors lie where the fill's do.
constexpr int kVectors = 8;
constexpr std::int64_t kRounds = 4096;  // per benchmark iteration
constexpr float kDividend = 9999991.0f;
constexpr float kFirstDivisor = 5000000.0f;

// The divisions of one iteration of a divider loop with `lanes` lanes.
constexpr std::int64_t dividerDivisions(int lanes) {
  return kRounds * kVectors * lanes;
}

// Records the divisions of a divider loop as items.
void countDivisions(benchmark::State& state, int lanes) {
  state.SetItemsProcessed(state.iterations() * dividerDivisions(lanes));
}

#if defined(__x86_64__)

void BM_DividerXmm(benchmark::State& state) {
  const __m128 x = _mm_set1_ps(kDividend);
  __m128 d[kVectors];
  for (int k = 0; k < kVectors; ++k) {
    d[k] = _mm_set1_ps(kFirstDivisor + static_cast<float>(4 * k));
  }
  for (auto _ : state) {
    for (std::int64_t r = 0; r < kRounds; ++r) {
      for (__m128& dk : d) {
        asm volatile("" : "+x"(dk));
        const __m128 q = _mm_div_ps(x, dk);
        asm volatile("" : : "x"(q));
      }
    }
  }
  countDivisions(state, 4);
}

__attribute__((target("avx2"))) void BM_DividerYmm(benchmark::State& state) {
  const __m256 x = _mm256_set1_ps(kDividend);
  __m256 d[kVectors];
  for (int k = 0; k < kVectors; ++k) {
    d[k] = _mm256_set1_ps(kFirstDivisor + static_cast<float>(8 * k));
  }
  for (auto _ : state) {
    for (std::int64_t r = 0; r < kRounds; ++r) {
      for (__m256& dk : d) {
        asm volatile("" : "+x"(dk));
        const __m256 q = _mm256_div_ps(x, dk);
        asm volatile("" : : "x"(q));
      }
    }
  }
  countDivisions(state, 8);
}

__attribute__((target("avx512f"))) void BM_DividerZmm(benchmark::State& state) {
  const __m512 x = _mm512_set1_ps(kDividend);
  __m512 d[kVectors];
  for (int k = 0; k < kVectors; ++k) {
    d[k] = _mm512_set1_ps(kFirstDivisor + static_cast<float>(16 * k));
  }
  for (auto _ : state) {
    for (std::int64_t r = 0; r < kRounds; ++r) {
      for (__m512& dk : d) {
        asm volatile("" : "+v"(dk));
        const __m512 q = _mm512_div_ps(x, dk);
        asm volatile("" : : "v"(q));
      }
    }
  }
  countDivisions(state, 16);
}

#elif defined(__aarch64__) && defined(__ARM_NEON)

void BM_DividerNeon(benchmark::State& state) {
  const float32x4_t x = vdupq_n_f32(kDividend);
  float32x4_t d[kVectors];
  for (int k = 0; k < kVectors; ++k) {
    d[k] = vdupq_n_f32(kFirstDivisor + static_cast<float>(4 * k));
  }
  for (auto _ : state) {
    for (std::int64_t r = 0; r < kRounds; ++r) {
      for (float32x4_t& dk : d) {
        asm volatile("" : "+w"(dk));
        const float32x4_t q = vdivq_f32(x, dk);
        asm volatile("" : : "w"(q));
      }
    }
  }
  countDivisions(state, 4);
}

#elif defined(__powerpc64__) && defined(__VSX__)

void BM_DividerVsx(benchmark::State& state) {
  const __vector float x = vec_splats(kDividend);
  __vector float d[kVectors];
  for (int k = 0; k < kVectors; ++k) {
    d[k] = vec_splats(kFirstDivisor + static_cast<float>(4 * k));
  }
  for (auto _ : state) {
    for (std::int64_t r = 0; r < kRounds; ++r) {
      for (__vector float& dk : d) {
        asm volatile("" : "+wa"(dk));
        const __vector float q = vec_div(x, dk);
        asm volatile("" : : "wa"(q));
      }
    }
  }
  countDivisions(state, 4);
}

#elif defined(__i386__) && FLT_EVAL_METHOD == 2

// The x87's divider at the precision the fill's scalar search sets, 24 bits,
// the control word given back after the loop. Each divisor passes through
// the top of the register stack; the ones not in use wait in registers or
// memory.
void BM_DividerX87(benchmark::State& state) {
  std::uint16_t saved = 0;
  asm volatile("fnstcw %0" : "=m"(saved));
  const auto single = static_cast<std::uint16_t>(saved & ~0x0300);
  asm volatile("fldcw %0" : : "m"(single) : "memory");
  float d[kVectors];
  for (int k = 0; k < kVectors; ++k) {
    d[k] = kFirstDivisor + static_cast<float>(k);
  }
  for (auto _ : state) {
    for (std::int64_t r = 0; r < kRounds; ++r) {
      for (float& dk : d) {
        asm volatile("" : "+t"(dk));
        const float q = kDividend / dk;
        asm volatile("" : : "t"(q));
      }
    }
  }
  asm volatile("fldcw %0" : : "m"(saved) : "memory");
  countDivisions(state, 1);
}

#endif

// Registers the divider loop of every vector width this machine runs.
void registerDividers() {
#if defined(__x86_64__)
  add("divider/xmm", dividerDivisions(4), BM_DividerXmm);
  if (core::hasFillPath(core::FillPath::Avx2)) {
    add("divider/ymm", dividerDivisions(8), BM_DividerYmm);
  }
  if (core::hasFillPath(core::FillPath::Avx512)) {
    add("divider/zmm", dividerDivisions(16), BM_DividerZmm);
  }
#elif defined(__aarch64__) && defined(__ARM_NEON)
  add("divider/neon", dividerDivisions(4), BM_DividerNeon);
#elif defined(__powerpc64__) && defined(__VSX__)
  add("divider/vsx", dividerDivisions(4), BM_DividerVsx);
#elif defined(__i386__) && FLT_EVAL_METHOD == 2
  add("divider/x87", dividerDivisions(1), BM_DividerX87);
#endif
}

// Registers the three inputs for one profile on every path this machine runs.
template <class P>
void registerProfile(const char* name) {
  for (const auto& in : kInputs) {
    for (const PathInfo& p : kPaths) {
      if (core::hasFillPath(p.path)) {
        add(std::string(name) + "/" + p.label + "/" + in.label, divisionsOf(in.N), BM_Fill<P>, in.N,
            p.path);
      }
    }
  }
}

// The console table, then a summary: for the prime and the fraction, each
// fill's time as a fraction of the plain loop's, and its trial divisions per
// second as a share of the divider's rate in the path's vector width. Each
// benchmark counts with its fastest run (or its "_min" repetition).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool min = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.run_type == Run::RT_Iteration || min) {
        const std::string name = r.run_name.str();
        const double perItem = r.GetAdjustedRealTime() / divisionsPerIteration()[name];
        const auto [it, fresh] = best_.try_emplace(name, r.GetAdjustedRealTime(), perItem);
        if (!fresh && r.GetAdjustedRealTime() < it->second.first) {
          it->second = {r.GetAdjustedRealTime(), perItem};
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSummary (fastest runs):\n");
    for (const auto& [name, timeAndPerItem] : best_) {
      if (name.rfind("divider/", 0) == 0) {
        std::printf("  %-14s %8.2f G binary32 divisions per second\n", name.c_str(),
                    1e-3 / timeAndPerItem.second);
      }
    }
    for (const Input& in : {kInputs[0], kInputs[2]}) {
      const auto plain = best_.find(std::string("plain_loop/") + in.label);
      if (plain == best_.end()) {
        continue;
      }
      std::printf("  %s: plain loop %.0f us\n", in.label, plain->second.first);
      for (const auto& [name, timeAndPerItem] : best_) {
        const std::string suffix = std::string("/") + in.label;
        if (name.rfind("factor", 0) != 0 || !name.ends_with(suffix)) {
          continue;
        }
        std::printf("    %-26s %8.0f us %7.3f x plain", name.c_str(), timeAndPerItem.first,
                    timeAndPerItem.first / plain->second.first);
        const auto divider = best_.find(dividerOf(name));
        if (divider != best_.end()) {
          std::printf("  %5.1f %% of %s", 100.0 * divider->second.second / timeAndPerItem.second,
                      divider->first.c_str());
        }
        std::printf("\n");
      }
    }
  }

 private:
  // The divider benchmark of a fill benchmark's path ("factor2/avx512/...").
  static std::string dividerOf(const std::string& fill) {
    for (const PathInfo& p : kPaths) {
      if (p.divider != nullptr &&
          fill.find(std::string("/") + p.label + "/") != std::string::npos) {
        return p.divider;
      }
    }
    return {};
  }

  std::map<std::string, std::pair<double, double>> best_;  // time and time per item, in us
};

}  // namespace

int main(int argc, char** argv) {
  registerDividers();
  for (const auto& in : kInputs) {
    add(std::string("plain_loop/") + in.label, divisionsOf(in.N), BM_PlainLoop, in.N);
  }
  registerProfile<core::Factor1Profile>("factor1");
  registerProfile<core::Factor2Profile>("factor2");
  registerProfile<core::Factor3Profile>("factor3");
  registerProfile<core::Factor4Profile>("factor4");
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
