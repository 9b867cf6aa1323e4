// Every profile's fill and pair walk against integer factorisation for every N
// from 1 to 100000: the binary32 trial division must never err.
#include <gtest/gtest.h>

#include "core/core_test_support.hpp"

namespace core {
namespace {

template <class P>
class CoreExhaustiveTest : public ::testing::Test {};
using Profiles = ::testing::Types<Factor1Profile, Factor2Profile, Factor3Profile, Factor4Profile>;
TYPED_TEST_SUITE(CoreExhaustiveTest, Profiles);

TYPED_TEST(CoreExhaustiveTest, EveryNumberUpToOneHundredThousand) {
  long failures = 0;
  for (std::int64_t n = 1; n <= 100000; ++n) {
    const testing::RunResult got = testing::runCore<TypeParam>(float(n));
    const testing::RunResult want = testing::integerRun(n);
    if (!(got == want) && ++failures <= 5) {
      ADD_FAILURE() << "N = " << n << ": got " << ::testing::PrintToString(got) << ", want "
                    << ::testing::PrintToString(want);
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace core
