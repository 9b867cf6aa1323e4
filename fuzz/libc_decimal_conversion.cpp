// Fuzz target of the C library's decimal conversions, which readers call for
// their correctly rounded results: strtof, strtod and strtold on a decimal
// number built from the input (up to 800 digits, a point anywhere, a power of
// ten within +-5000) must each give the exact rounding of its digits to
// binary32, binary64 and extended precision, to nearest with ties to even,
// an infinity where the rounding passes the largest value. It holds the
// readers' reference to the same account.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz/support/check.hpp"
#include "fuzz/support/exact_binary.hpp"
#include "fuzz/support/input.hpp"

namespace {

constexpr fuzz::Format kBinary64{53, -1074, 1023};

// The exact roundings of digits * 10^power10 to binary32, binary64 and
// extended precision, as long doubles (every value of the three is one).
struct Exact {
  long double single, binary64, extended;
};

Exact reference(const std::string& digits, std::int64_t power10) {
  constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    return {0.0L, 0.0L, 0.0L};
  }
  const std::string significant = digits.substr(first);
  // The value lies in [10^d, 10^(d+1)): 10^4933 is beyond every format's
  // range and 10^-4952 below half of every smallest step.
  const std::int64_t d = static_cast<std::int64_t>(significant.size()) - 1 + power10;
  if (d >= 4933) {
    return {kInfinity, kInfinity, kInfinity};
  }
  if (d < -4952) {
    return {0.0L, 0.0L, 0.0L};
  }
  const fuzz::Quotient q = fuzz::decimalValue(significant, power10);
  const auto rounded = [&](const fuzz::Format& format) {
    const fuzz::Rounded r =
        fuzz::roundQuotient(q.numerator, q.denominator, format, fuzz::Mode::NearestEven);
    return r.overflow ? kInfinity : fuzz::toLongDouble(r);
  };
  return {rounded(fuzz::kBinary32), rounded(kBinary64), rounded(fuzz::kExtended)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteStream bytes(data, size);
  const auto pointAt = static_cast<std::size_t>(bytes.next() | bytes.next() << 8);
  const int power = static_cast<std::int16_t>(bytes.next() | bytes.next() << 8) % 5000;
  std::string digits;
  while (!bytes.empty() && digits.size() < 800) {
    digits += static_cast<char>('0' + bytes.next() % 10);
  }
  if (digits.empty()) {
    digits = "0";
  }
  const std::size_t point = pointAt % (digits.size() + 1);
  const std::string text =
      digits.substr(0, point) + "." + digits.substr(point) + "e" + std::to_string(power);
  const std::int64_t power10 = power - static_cast<std::int64_t>(digits.size() - point);

  const float f = std::strtof(text.c_str(), nullptr);
  const double g = std::strtod(text.c_str(), nullptr);
  const long double e = std::strtold(text.c_str(), nullptr);
  const Exact want = reference(digits, power10);
  FUZZ_EXPECT(static_cast<long double>(f) == want.single,
              text << ": strtof " << std::hexfloat << f << ", exact " << want.single);
  FUZZ_EXPECT(static_cast<long double>(g) == want.binary64,
              text << ": strtod " << std::hexfloat << g << ", exact " << want.binary64);
  FUZZ_EXPECT(e == want.extended,
              text << ": strtold " << std::hexfloat << e << ", exact " << want.extended);
  return 0;
}
