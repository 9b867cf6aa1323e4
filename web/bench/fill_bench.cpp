// The fill of 9999991 (the largest prime the programs accept, so the longest
// search) on each fill path this build runs: the median time of a number of
// fills, natively and, built to WebAssembly, under node. A benchmark for the
// pages' figures, not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/factor_core.hpp"

namespace {

struct PathName {
  core::FillPath path;
  const char* name;
};

constexpr PathName kPaths[] = {
    {core::FillPath::Scalar, "scalar"},  {core::FillPath::Sse2, "sse2"},
    {core::FillPath::Avx2, "avx2"},      {core::FillPath::Avx512, "avx512"},
    {core::FillPath::Neon, "neon"},      {core::FillPath::Vsx, "vsx"},
    {core::FillPath::Simd128, "simd128"}};

// The median time of `runs` fills of N on `path`, in milliseconds.
double medianFillMs(float N, core::FillPath path, int runs) {
  static core::FactorTable<core::Factor2Profile> table;
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    core::clearFactorTable(table);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> slots = core::fillFactorTable(N, table, path);
    const auto stop = std::chrono::steady_clock::now();
    if (!slots || *slots != 1) {
      std::printf("fill_bench: the fill of %.0f gave no single slot\n", static_cast<double>(N));
    }
    times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  constexpr float N = 9999991.0f;
  for (const PathName& p : kPaths) {
    if (core::hasFillPath(p.path)) {
      std::printf("fill of 9999991, %s path: %.2f ms\n", p.name, medianFillMs(N, p.path, 15));
    }
  }
  return 0;
}
