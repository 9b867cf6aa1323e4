// The out-of-line bound rules and tests of the programs' profiles.
#include "core/profiles.hpp"

namespace core {

std::optional<std::int32_t> Factor1Profile::lastPairIndex(Bound S) {
  // Written as a negation so that a NaN is refused too; 2^31 itself lies just past the largest
  // 32-bit integer.
  if (!(S >= -2147483648.0f && S < 2147483648.0f)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(S);
}

std::optional<Factor2Profile::Bound> Factor2Profile::boundRule(float N) {
  const double root = std::trunc(std::sqrt(static_cast<double>(N)));
  // Tested after the truncation, so a root of 32767.9 still fits; a negative N's NaN root fails.
  if (!(root >= -32768.0 && root <= 32767.0)) {
    return std::nullopt;
  }
  return static_cast<Bound>(root);
}

std::optional<Factor4Profile::Bound> Factor4Profile::boundRule(float N) {
  // For N = 15 the root 3.87 gives 4, where factor2's truncation gives 3.
  const std::optional<std::int32_t> rounded = roundToInt32(extendedSquareRoot(N));
  if (!rounded || *rounded < -32768 || *rounded > 32767) {
    return std::nullopt;
  }
  return static_cast<Bound>(*rounded);
}

bool Factor4Profile::wholeTestInWalk(float q) {
  const std::optional<std::int32_t> rounded = roundToInt32(q);
  // 3.75 rounds to 4 and so is not whole; binary64 holds both sides exactly.
  return rounded && static_cast<double>(*rounded) == static_cast<double>(q);
}

}  // namespace core
