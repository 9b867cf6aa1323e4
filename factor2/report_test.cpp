// Tests of factor2's list items (truncation of the binary32 values, signs, the
// five-blank separator), of the lengths of whole list lines that decide where
// the console wraps, and of the text-stream line ends.
#include "factor2/report.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/factor_core.hpp"

namespace factor2::report {
namespace {

struct PrimeCase {
  float prime, exponent;
  std::string item;
};

TEST(ReportItems, PrimeItemTruncatesBothValuesToWholeNumbers) {
  const PrimeCase cases[] = {
      {2.0f, 2.0f, "2 ^ 2     "},
      {0.0f, 0.0f, "0 ^ 0     "},
      {9999991.0f, 1.0f, "9999991 ^ 1     "},
      {2.0f, 23.0f, "2 ^ 23     "},
      {2.75f, 1.5f, "2 ^ 1     "},
      {-2.75f, -0.5f, "-2 ^ 0     "},
      // Beyond 32 bits the low half of the 64-bit truncation is written.
      {3.0e9f, 1.0f, "-1294967296 ^ 1     "},
  };
  for (const PrimeCase& c : cases) {
    EXPECT_EQ(primeItem(c.prime, c.exponent), c.item) << c.prime << " " << c.exponent;
  }
}

TEST(ReportItems, PairItemWritesIndexAndTruncatedCofactor) {
  EXPECT_EQ(pairItem(2, 6.0f), "2 * 6     ");
  EXPECT_EQ(pairItem(2, 4849845.0f), "2 * 4849845     ");
  EXPECT_EQ(pairItem(3094, 3135.0f), "3094 * 3135     ");
  EXPECT_EQ(pairItem(32767, 305.9f), "32767 * 305     ");
  EXPECT_EQ(pairItem(-32768, -1.5f), "-32768 * -1     ");
}

// The lines whose lengths decide the console's wrap: 9999999's pair line is
// 80 characters, 9699690's prime line 84 and its pair line 2032.
TEST(ReportItems, ListLinesHaveTheLengthsThatDecideTheWrap) {
  using P = core::Factor2Profile;
  const auto pairLine = [](float N) {
    std::string line;
    core::forEachCofactorPair<P>(N, *core::cofactorBound<P>(N),
                                 [&](std::int16_t i, float q) { line += pairItem(i, q); });
    return line;
  };
  const auto primeLine = [](float N) {
    core::FactorTable<P> table;
    core::clearFactorTable(table);
    const int count = *core::fillFactorTable(N, table);
    std::string line;
    for (int k = 1; k <= count; ++k) {
      line += primeItem(table.prime(k), table.exponent(k));
    }
    return line;
  };
  EXPECT_EQ(pairLine(9999999.0f).size(), 80u);
  EXPECT_EQ(primeLine(9699690.0f).size(), 84u);
  EXPECT_EQ(pairLine(9699690.0f).size(), 2032u);
  EXPECT_EQ(primeLine(9999999.0f), "3 ^ 2     239 ^ 1     4649 ^ 1     ");
}

TEST(ReportTexts, TextStreamTurnsEachLineFeedIntoCarriageReturnLineFeed) {
  EXPECT_EQ(asTextStream("\n"), "\r\n");
  EXPECT_EQ(asTextStream("a\nb\n\n"), "a\r\nb\r\n\r\n");
  EXPECT_EQ(asTextStream("no end"), "no end");
  EXPECT_EQ(asTextStream(kWaitLine).substr(kWaitLine.size - 1), "\r\n");
}

}  // namespace
}  // namespace factor2::report
