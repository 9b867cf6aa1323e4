// The comparison of a reader's result with the expected one, exact to the
// sign of a zero or a NaN.
#include "fuzz/support/reader_check.hpp"

#include <cmath>
#include <cstring>

#include "fuzz/support/check.hpp"
#include "fuzz/support/input.hpp"

namespace fuzz {
namespace {

// Whether a and b are the same value, zeros and NaNs with the same sign.
bool sameValue(long double a, long double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace

void expectSameRead(std::string_view input, const ReaderResult& got, const ReaderResult& want) {
  FUZZ_EXPECT(
      std::strcmp(got.outcome, want.outcome) == 0,
      "input \"" << shown(input) << "\": outcome " << got.outcome << ", expected " << want.outcome);
  FUZZ_EXPECT(sameValue(got.value, want.value), "input \"" << shown(input) << "\": value "
                                                           << std::hexfloat << got.value
                                                           << ", expected " << want.value);
  FUZZ_EXPECT(got.linesTaken == want.linesTaken, "input \"" << shown(input) << "\": took "
                                                            << got.linesTaken << " lines, expected "
                                                            << want.linesTaken);
}

}  // namespace fuzz
