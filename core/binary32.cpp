// The out-of-line conversion of the core's number formats.
#include "core/binary32.hpp"

namespace core {

std::optional<std::int32_t> roundToInt32(double v) {
  const double r = std::nearbyint(v);  // default rounding: nearest, ties to even
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(r);
}

}  // namespace core
