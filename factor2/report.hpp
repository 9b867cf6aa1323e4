// What factor2 writes: its texts as CP866 bytes, each ending in its own line
// feed where it closes a line, the list items "%li ^ %li     " and
// "%i * %li     ", the floating-point error report, and the text-stream step
// that turns every line feed into the console's CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text/cp866_text.hpp"
#include "dialogue/texts.hpp"

namespace factor2::report {

// A text followed by a line feed of its own.
template <std::size_t N>
consteval console::Cp866Text<N + 1> withLineFeed(const console::Cp866Text<N>& text) {
  console::Cp866Text<N + 1> out;
  for (std::size_t k = 0; k < text.size; ++k) {
    out.bytes[k] = text.bytes[k];
  }
  out.bytes[text.size] = '\n';
  out.size = text.size + 1;
  return out;
}

inline constexpr auto kPrompt = dialogue::kPrompt;
inline constexpr auto kWaitLine = withLineFeed(dialogue::kWaitLine);
inline constexpr auto kPrimeHeading = withLineFeed(dialogue::kPrimeHeading);
inline constexpr auto kPairHeading = withLineFeed(dialogue::kPairHeading);
inline constexpr auto kEndLine = withLineFeed(dialogue::kEndLine);
inline constexpr std::string_view kListEnd = "\n";

// The error output's report of an invalid floating-point operation, as it
// reaches the console (CR LF line ends).
inline constexpr std::string_view kFloatingPointError =
    "Floating point error: Domain.\r\nAbnormal program termination\r\n";

// The prime item "%li%s%li%s": the prime, " ^ ", the exponent, five blanks;
// both values truncated toward zero to 32 bits as the whole-number test does.
std::string primeItem(float prime, float exponent);

// The pair item "%i%s%li%s": i, " * ", the co-factor q truncated as above, five blanks.
std::string pairItem(std::int16_t i, float q);

// The bytes of a text written to a text stream: every LF becomes CR LF.
std::string asTextStream(std::string_view text);

}  // namespace factor2::report
