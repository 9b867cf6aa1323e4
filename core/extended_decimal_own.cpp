// decimalThroughExtended by the project's own exact conversion, for builds
// without GNU MPFR (FACTOR_OWN_EXTENDED_DECIMAL).
#include "core/extended_decimal.hpp"
#include "core/extended_exact.hpp"

namespace core {

ExtendedDecimal decimalThroughExtended(std::string_view digits, long exponent10) {
  return decimalThroughExtendedExact(digits, exponent10);
}

}  // namespace core
