// The fill on every path (scalar, SSE2, AVX2, AVX-512, AdvSIMD, VSX), bit for bit
// (the result and every entry of both columns), for every profile, over
// whole ranges: against the fill's steps taken literally, computed once per
// number and held against every path this machine has, for every N from 1 to
// 100000 and for numbers with a fraction (a few hundred just below 2^23 and
// just below squares); against integer factorisation (the slots, and +0 in
// every other entry) for every N from 9990000 to 9999999, where the literal
// steps would take most of the time, each path forced and skipped with its
// reason where the machine lacks it. Slow: label "slow_fill_paths"; the quick
// sample of every path is fill_path_test.cpp.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/testing/core_runs.hpp"

namespace core {
namespace {

using testing::FilledTable;
using testing::pathName;
using testing::profileName;
using testing::stepByStepFill;

// One profile and one path of the fill.
template <CoreProfile P, FillPath kPath>
struct OnPath {
  using Profile = P;
  static constexpr FillPath path = kPath;
};

// Each profile's fill on one path against integer factorisation.
template <class Case>
class FillPathsTest : public ::testing::Test {
 protected:
  using P = typename Case::Profile;

  void SetUp() override {
    if (const std::string reason = testing::missingPathReason(Case::path); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
  }

  // Fills the whole number n on the path and compares the table with integer
  // factorisation: the slots bit for bit, every other entry +0.
  void compareWithIntegers(std::int64_t n) {
    const auto N = static_cast<float>(n);
    onPath_->fill(N, [](float v, FactorTable<P>& t) { return fillFactorTable(v, t, Case::path); });
    if (!onPath_->holdsOnly(testing::integerRun(n)) && ++failures_ <= 5) {
      ADD_FAILURE() << "N = " << N << " on the " << pathName(Case::path) << " path: slot count "
                    << onPath_->count().value_or(-1)
                    << ", or an entry differs from integer factorisation";
    }
  }

  long failures_ = 0;

 private:
  // 28 KB: kept off the stack.
  std::unique_ptr<FilledTable<P>> onPath_ = std::make_unique<FilledTable<P>>();
};

// Every profile on every path.
using Cases = ::testing::Types<
    OnPath<Factor1Profile, FillPath::Scalar>, OnPath<Factor2Profile, FillPath::Scalar>,
    OnPath<Factor3Profile, FillPath::Scalar>, OnPath<Factor4Profile, FillPath::Scalar>,
    OnPath<Factor1Profile, FillPath::Sse2>, OnPath<Factor2Profile, FillPath::Sse2>,
    OnPath<Factor3Profile, FillPath::Sse2>, OnPath<Factor4Profile, FillPath::Sse2>,
    OnPath<Factor1Profile, FillPath::Avx2>, OnPath<Factor2Profile, FillPath::Avx2>,
    OnPath<Factor3Profile, FillPath::Avx2>, OnPath<Factor4Profile, FillPath::Avx2>,
    OnPath<Factor1Profile, FillPath::Avx512>, OnPath<Factor2Profile, FillPath::Avx512>,
    OnPath<Factor3Profile, FillPath::Avx512>, OnPath<Factor4Profile, FillPath::Avx512>,
    OnPath<Factor1Profile, FillPath::Neon>, OnPath<Factor2Profile, FillPath::Neon>,
    OnPath<Factor3Profile, FillPath::Neon>, OnPath<Factor4Profile, FillPath::Neon>,
    OnPath<Factor1Profile, FillPath::Vsx>, OnPath<Factor2Profile, FillPath::Vsx>,
    OnPath<Factor3Profile, FillPath::Vsx>, OnPath<Factor4Profile, FillPath::Vsx>,
    OnPath<Factor1Profile, FillPath::Simd128>, OnPath<Factor2Profile, FillPath::Simd128>,
    OnPath<Factor3Profile, FillPath::Simd128>, OnPath<Factor4Profile, FillPath::Simd128>>;

// Test names as factor2_AVX512: the program whose profile it is and the path.
struct CaseName {
  template <class Case>
  static std::string GetName(int) {
    return std::string(profileName<typename Case::Profile>()) + "_" + pathName(Case::path);
  }
};
TYPED_TEST_SUITE(FillPathsTest, Cases, CaseName);

TYPED_TEST(FillPathsTest, EveryNumberOfTheTopTenThousand) {
  for (std::int64_t n = 9990000; n <= 9999999; ++n) {
    this->compareWithIntegers(n);
  }
  EXPECT_EQ(this->failures_, 0);
}

// Each profile's fill on every path this machine has against the literal
// steps, taken once for each number.
template <CoreProfile P>
class LiteralStepsTest : public ::testing::Test {
 protected:
  // Fills N by the literal steps, then on every path this machine has; a
  // difference is counted, and the first few of each path are reported.
  void compare(float N) {
    reference_->fill(N, [](float n, FactorTable<P>& t) { return stepByStepFill(n, t); });
    if (!reference_->count()) {
      ADD_FAILURE() << "N = " << N << ": the reference fill refuses it";
      return;
    }
    for (std::size_t k = 0; k < std::size(testing::kFillPaths); ++k) {
      const FillPath path = testing::kFillPaths[k];
      if (!hasFillPath(path)) {
        continue;
      }
      onPath_->fill(N, [path](float n, FactorTable<P>& t) { return fillFactorTable(n, t, path); });
      if (!(*onPath_ == *reference_) && ++failures_[k] <= 5) {
        ADD_FAILURE() << "N = " << N << " on the " << pathName(path) << " path: slot count "
                      << onPath_->count().value_or(-1) << " against "
                      << reference_->count().value_or(-1) << ", or a column entry differs";
      }
    }
  }

  // Says which paths were compared and why the others were not; expects no
  // difference on any path.
  void expectNoDifference() {
    for (std::size_t k = 0; k < std::size(testing::kFillPaths); ++k) {
      const FillPath path = testing::kFillPaths[k];
      if (const std::string reason = testing::missingPathReason(path); !reason.empty()) {
        std::printf("not compared on the %s path: %s\n", pathName(path), reason.c_str());
      } else {
        EXPECT_EQ(failures_[k], 0) << "on the " << pathName(path) << " path";
        std::printf("compared on the %s path\n", pathName(path));
      }
    }
  }

 private:
  std::array<long, std::size(testing::kFillPaths)> failures_{};
  // 28 KB each: kept off the stack.
  std::unique_ptr<FilledTable<P>> reference_ = std::make_unique<FilledTable<P>>();
  std::unique_ptr<FilledTable<P>> onPath_ = std::make_unique<FilledTable<P>>();
};

using Profiles = ::testing::Types<Factor1Profile, Factor2Profile, Factor3Profile, Factor4Profile>;

// Test names as factor2: the program whose profile it is.
struct ProfileName {
  template <class P>
  static std::string GetName(int) {
    return profileName<P>();
  }
};
TYPED_TEST_SUITE(LiteralStepsTest, Profiles, ProfileName);

TYPED_TEST(LiteralStepsTest, EveryNumberUpToOneHundredThousand) {
  for (int n = 1; n <= 100000; ++n) {
    this->compare(static_cast<float>(n));
  }
  this->expectNoDifference();
}

// Below 2^23 a binary32 value may carry a fraction: the fill then runs to the
// whole part + 1 and ends where the quotient falls below 1, next to the end of
// the vector blocks; below a square r * r the bound and the last divisor meet.
TYPED_TEST(LiteralStepsTest, NumbersWithAFraction) {
  std::vector<float> fractions = {12.5f, 1.5f, 2.5f, 8388607.5f};
  float below = 8388608.0f;
  for (int k = 0; k < 300; ++k) {
    below = std::nextafter(below, 0.0f);  // 8388607.5, 8388607, 8388606.5, ...
    fractions.push_back(below);
  }
  for (int r = 2; r * r <= 8388608; ++r) {
    if (r <= 200 || r * r > 8388608 - 200 * 5800) {
      fractions.push_back(std::nextafter(static_cast<float>(r * r), 0.0f));
    }
  }
  for (const float N : fractions) {
    this->compare(N);
  }
  this->expectNoDifference();
}

}  // namespace
}  // namespace core
