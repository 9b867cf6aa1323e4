// What factor3 writes after the range test, as print items: the prime
// entries ("p ^ e" of slots 1 to d) and the pair entries ("i * q" as the
// core's pair walk hands them over), each followed by a zone step, and the
// one-row run-time error report. Also factor3's own texts.
#pragma once

#include <optional>

#include "console/text/cp866_text.hpp"
#include "core/factor_core.hpp"
#include "factor3/print_items.hpp"

namespace factor3 {

using Profile = core::Factor3Profile;
using Table = core::FactorTable<Profile>;

inline constexpr auto kPrimeSeparator = console::cp866(" ^");
inline constexpr auto kPairSeparator = console::cp866(" *");
inline constexpr auto kErrorWord = console::cp866("Error");
inline constexpr auto kErrorPlace = console::cp866(" at pgm-ctr:");

// A run-time error: its number (also the exit status) and the place in the
// program where it arose, a whole number of the program's choosing: the
// number of the step that raised it.
struct RunTimeError {
  int number = 0;
  int place = 0;
};

namespace errors {
// Storing the typed number as N: a magnitude beyond binary32 (overflow).
inline constexpr RunTimeError kNumberTooLarge{.number = 6, .place = 4};
// Creating the two table columns: no memory for them.
inline constexpr RunTimeError kNoMemoryForTables{.number = 7, .place = 8};
// The fill reaching an entry outside the columns, which the steps rule out
// (at most 8 slots, never more than S): subscript out of range.
inline constexpr RunTimeError kFillOutsideTable{.number = 9, .place = 9};
// A slot number of the prime list that does not convert to a 16-bit entry
// number (overflow), or names no entry; the steps rule out both.
inline constexpr RunTimeError kEntryNumberOverflow{.number = 6, .place = 12};
inline constexpr RunTimeError kEntryOutsideTable{.number = 9, .place = 12};
}  // namespace errors

// The entry number of a binary32 slot number: rounded to the nearest 16-bit
// integer (ties to even); nullopt when it does not fit 16 bits.
std::optional<int> entryNumber(float j);

// For j from 1 to d (limit and step taken once): number item prime[j], " ^",
// number item exponent[j], zone step. The error when an entry cannot be had.
std::optional<RunTimeError> writePrimeEntries(PrintItems& items, const Table& table, float d);

// For every pair (j, q) of the walk from 2 to S: number item j, " *", number
// item q, zone step.
void writePairEntries(PrintItems& items, float N, float S);

// The run-time error report: a line end, "Error", the number as a number
// item, " at pgm-ctr:", the place as a number item.
void writeRunTimeError(PrintItems& items, const RunTimeError& error);

}  // namespace factor3
