// The search for the shortest fixed text against the standard library's
// to_chars, which the native build has: the same text for every whole number
// up to 2^17, for values with fractions, for the edges of the digit counts,
// for large values written as exact whole numbers, and for random values
// over the whole binary32 range.
#include "dialogue/fixed_float.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>

namespace dialogue {
namespace {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

// Whether the search gives v the standard library's text.
::testing::AssertionResult sameAsToChars(float v) {
  char digits[64];
  const auto r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed);
  const std::string expected(digits, r.ptr);
  const std::string got = shortestFixedBySearch(v);
  if (got == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::hexfloat << v << ": \"" << got << "\", expected \"" << expected << "\"";
}

TEST(ShortestFixed, SearchGivesToCharsTextOnWholeNumbersAndFractions) {
  for (int k = 0; k <= 1 << 17; ++k) {
    ASSERT_TRUE(sameAsToChars(static_cast<float>(k)));
    ASSERT_TRUE(sameAsToChars(static_cast<float>(k) / 16.0f));
    ASSERT_TRUE(sameAsToChars(static_cast<float>(k) / 1000.0f));
  }
  for (const float v : {0.1f, 0.3f, 1e-7f, 1.5e-7f, 9999999.0f, 9999991.0f, 16777217.0f,
                        123456789.0f, 3e10f, 1e20f, 0x1.fffffep127f, 0x1p-149f, 0x1p-126f}) {
    EXPECT_TRUE(sameAsToChars(v));
  }
}

TEST(ShortestFixed, SearchGivesToCharsTextOnRandomValues) {
  std::mt19937 random(12);
  for (int n = 0; n < 200000; ++n) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random() & 0x7FFFFFFFu));
    if (std::isfinite(v)) {
      ASSERT_TRUE(sameAsToChars(v));
    }
  }
}

#endif

// Cases that hold with either conversion, also where only the search exists.
TEST(ShortestFixed, WritesTheTable) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.0f, "0"},
               {12.0f, "12"},
               {9999991.0f, "9999991"},
               {0.5f, "0.5"},
               {0.1f, "0.1"},
               {1.5e-7f, "0.00000015"},
               {3e10f, "30000001024"},
               {1e20f, "100000002004087734272"}};
  for (const auto& c : cases) {
    EXPECT_EQ(shortestFixed(c.value), c.text);
    EXPECT_EQ(shortestFixedBySearch(c.value), c.text);
  }
}

}  // namespace
}  // namespace dialogue
