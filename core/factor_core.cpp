// The out-of-line parts of the factorisation core: the real-to-integer
// conversions, each range-checked before any cast so that none overflows, and
// the bound rules and tests built on them.
#include "core/factor_core.hpp"

namespace core {

std::int32_t truncateToInt32ThroughInt64(double v) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(v > -kTwoTo63 && v < kTwoTo63)) {
    return 0;  // integer indefinite 2^63: its low 32 bits are 0
  }
  const auto wide = static_cast<std::int64_t>(v);  // truncates toward zero, fits
  // The low 32 bits, read as a signed value (two's complement, defined in C++20).
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

std::optional<std::int32_t> roundToInt32(long double v) {
  const long double r = std::nearbyint(v);  // default rounding: nearest, ties to even
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(r);
}

std::optional<std::int32_t> Factor1Profile::lastPairIndex(Bound S) {
  if (!(S >= -2147483648.0f && S < 2147483648.0f)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(S);
}

std::optional<Factor2Profile::Bound> Factor2Profile::boundRule(float N) {
  const double root = std::trunc(std::sqrt(static_cast<double>(N)));
  if (!(root >= -32768.0 && root <= 32767.0)) {
    return std::nullopt;
  }
  return static_cast<Bound>(root);
}

std::optional<Factor4Profile::Bound> Factor4Profile::boundRule(float N) {
  const std::optional<std::int32_t> rounded = roundToInt32(std::sqrt(static_cast<long double>(N)));
  if (!rounded || *rounded < -32768 || *rounded > 32767) {
    return std::nullopt;
  }
  return static_cast<Bound>(*rounded);
}

bool Factor4Profile::wholeTestInWalk(float q) {
  const std::optional<std::int32_t> rounded = roundToInt32(q);
  return rounded && static_cast<double>(*rounded) == static_cast<double>(q);
}

}  // namespace core
