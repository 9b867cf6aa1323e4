// factor2's list items and the text-stream conversion of its texts.
#include "factor2/report.hpp"

#include "core/factor_core.hpp"
#include "dialogue/decimal.hpp"

namespace factor2::report {
namespace {

using dialogue::decimal;

constexpr std::string_view kFiveBlanks = "     ";

// "%li" of a binary32 value: truncated toward zero to a signed 32-bit number.
std::string wholePart(float v) {
  return decimal(core::truncateToInt32ThroughInt64(v));
}

}  // namespace

std::string primeItem(float prime, float exponent) {
  return wholePart(prime) + " ^ " + wholePart(exponent) + std::string(kFiveBlanks);
}

std::string pairItem(std::int16_t i, float q) {
  return decimal(i) + " * " + wholePart(q) + std::string(kFiveBlanks);
}

std::string asTextStream(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\n') {
      bytes.push_back('\r');
    }
    bytes.push_back(c);
  }
  return bytes;
}

}  // namespace factor2::report
