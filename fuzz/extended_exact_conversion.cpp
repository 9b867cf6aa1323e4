// Fuzz target of the project's own exact decimal conversions (the pages'):
// for a decimal built from the input (up to 800 digits, a power of ten within
// +-5000), decimalThroughExtendedExact must give GNU MPFR's result
// (decimalThroughExtended) bit for bit, outcome included, and decimalToSingle
// the exact rounding to binary32 to nearest and toward zero where the decimal
// is within binary32's reach.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "core/extended_decimal.hpp"
#include "core/extended_exact.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/exact_binary.hpp"
#include "fuzz/support/input.hpp"

namespace {

// Whether two binary32 values have the same bits.
bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteStream bytes(data, size);
  const long power = static_cast<std::int16_t>(bytes.next() | bytes.next() << 8) % 5000;
  std::string digits;
  while (!bytes.empty() && digits.size() < 800) {
    digits += static_cast<char>('0' + bytes.next() % 10);
  }
  const std::string text = digits + "e" + std::to_string(power);

  const core::ExtendedDecimal want = core::decimalThroughExtended(digits, power);
  const core::ExtendedDecimal got = core::decimalThroughExtendedExact(digits, power);
  FUZZ_EXPECT(got.outcome == want.outcome && sameBits(got.value, want.value),
              text << ": own " << static_cast<int>(got.outcome) << " " << std::hexfloat << got.value
                   << ", MPFR " << static_cast<int>(want.outcome) << " " << want.value);

  // The one-step roundings, where the decimal is within reach of binary32
  // (10^-46 to 10^39); beyond, the result is zero or the overflow value.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    FUZZ_EXPECT(
        core::decimalToSingle(digits, power, core::SingleRounding::NearestEven).value == 0.0f,
        text << ": zero");
    return 0;
  }
  const long magnitude = static_cast<long>(digits.size() - first) - 1 + power;
  if (magnitude < -50 || magnitude > 40) {
    return 0;
  }
  const fuzz::Quotient q = fuzz::decimalValue(digits.substr(first), power);
  for (const auto& [mode, rounding] :
       {std::pair{fuzz::Mode::NearestEven, core::SingleRounding::NearestEven},
        std::pair{fuzz::Mode::TowardZero, core::SingleRounding::TowardZero}}) {
    const fuzz::Rounded r = fuzz::roundQuotient(q.numerator, q.denominator, fuzz::kBinary32, mode);
    const float exact =
        r.overflow ? (mode == fuzz::Mode::NearestEven ? std::numeric_limits<float>::infinity()
                                                      : std::numeric_limits<float>::max())
                   : static_cast<float>(fuzz::toLongDouble(r));
    const core::DecimalSingle own = core::decimalToSingle(digits, power, rounding);
    FUZZ_EXPECT(sameBits(own.value, exact),
                text << ": decimalToSingle " << std::hexfloat << own.value << ", exact " << exact);
  }
  return 0;
}
