// The output of factor4: the whole-number writer, the two lists of the
// report (prime factors and co-factor pairs) as runs of entries, and the text
// of the fatal error report. Every write statement goes to the TextScreen as
// one write, so that it is shown when it is complete and the program can act
// on Ctrl-Break after each one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_screen.hpp"
#include "core/factor_core.hpp"

namespace factor4 {

using Table = core::FactorTable<core::Factor4Profile>;

// A fatal error: the code (also the exit status) and the place it stands for.
struct FatalError {
  int code = 0;
  std::string_view location;  // "hhhh:hhhh"
};

// The fatal errors, one fixed location per place in the program.
namespace fatal {
inline constexpr FatalError kMalformedNumber{106, "0000:01A6"};
inline constexpr FatalError kNumberTooLarge{205, "0000:01C3"};
inline constexpr FatalError kBoundOutOfRange{201, "0000:0262"};
inline constexpr FatalError kSlotOutOfRange{201, "0000:02E4"};
inline constexpr FatalError kSlotCountOutOfRange{201, "0000:0319"};
inline constexpr FatalError kPrimeRounding{207, "0000:0388"};
inline constexpr FatalError kPairRounding{207, "0000:0455"};
}  // namespace fatal

// A text with CR LF after it, as one write statement.
std::string withLineEnd(std::string_view cp866);

// The report line: "Runtime error NNN at hhhh:hhhh." and CR LF.
std::string fatalReportText(const FatalError& error);

// v rounded to the nearest 32-bit integer (ties to even) in decimal, with no
// leading blank or zero and a minus sign only when negative; nullopt when the
// rounded value does not fit 32 bits (or v is not a number). Every value the
// lists hand it is a binary32 value or a 16-bit index, exact in binary64.
std::optional<std::string> wholeNumber(double v);

// A rounded value stored as a 16-bit whole number (the slot count); nullopt
// when it lies outside -32768..32767.
std::optional<std::int16_t> roundedToInt16(float v);

// Writes the prime heading, the entries "p ^ e" + five blanks of slots 1 to
// `slots`, and the list end; the error when a slot number is outside the
// table or a value does not round to 32 bits.
std::optional<FatalError> writePrimeList(console::TextScreen& out, const Table& table,
                                         std::int16_t slots);

// Writes the pair heading, the entries "i * q" + five blanks as the pair walk
// of N up to S hands them over, and the list end; the error when a co-factor
// does not round to 32 bits (no further entry is written then).
std::optional<FatalError> writePairList(console::TextScreen& out, float N, std::int16_t S);

}  // namespace factor4
