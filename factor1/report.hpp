// What factor1 writes: its own texts as CP866 bytes, the fixed-width number
// fields and the two kinds of list entry, the writer that defers every line
// end until the next output or the next read, the list line that drops the
// leading blank of its first entry, and the four-line error report of a read
// that gave no value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text/cp866_text.hpp"
#include "console/text_screen.hpp"
#include "factor1/reader.hpp"

namespace factor1 {

inline constexpr auto kClosingQuestion = console::cp866("Введите любую цифру...");
inline constexpr auto kStopLine = console::cp866("Stop - Program terminated.");
inline constexpr std::string_view kPrimeSeparator = " ^ ";
inline constexpr std::string_view kPairSeparator = " * ";

// A real value in a field of `width` (1 to 18): the digits of its whole part
// and a decimal point ("0." for a value below 1), right-aligned; `width`
// asterisks when the text is longer, or the value is not finite.
std::string realField(float v, int width);

// A whole number in a field of `width`, right-aligned; `width` asterisks when
// its digits (and sign) are longer.
std::string wholeField(std::int32_t v, int width);

// The prime entry (19 characters): the prime in a real field of 7, " ^ ", the
// exponent in a real field of 5, four blanks.
std::string primeEntry(float prime, float exponent);

// The pair entry (20 characters): i in a whole field of 6, " * ", the
// co-factor q in a real field of 8, three blanks.
std::string pairEntry(std::int32_t i, float q);

// The console writer's one piece of state: whether a finished line still owes
// its line end. A line's end is written only when the next line begins or
// the program next reads; the Enter of a typed line ends that line itself.
class LineWriter {
 public:
  explicit LineWriter(console::TextScreen& screen) : screen_(screen) {}

  // Begins a new line with `cp866` (the owed line end first); its own end is owed.
  void line(std::string_view cp866);
  // A new line that stays empty: the owed line end now, and one owed for it.
  void emptyLine() { line({}); }
  // Writes `cp866` at the end of the current line, which still owes its end.
  void append(std::string_view cp866);
  // Begins a new line with `cp866` and leaves it open: the cursor waits
  // after it, and no line end is owed (the prompt).
  void open(std::string_view cp866);
  // Before a read: the owed line end, so the typing starts on a line of its
  // own. The Enter that ends the typed line moves to the next line, so after
  // the read nothing is owed.
  void beforeRead() { payLineEnd(); }
  // At the end of the run: the owed line end.
  void finish() { payLineEnd(); }

 private:
  void payLineEnd();

  console::TextScreen& screen_;
  bool owed_ = false;
};

// One list as one line: the first entry begins the line without its first
// character when that is a blank (an entry that starts with a digit or an
// asterisk, that of a prime of 100000 or more, is written whole); later
// entries follow it whole. The list ends with one blank after its entries,
// or, without any entry, is an empty line.
class ListLine {
 public:
  explicit ListLine(LineWriter& out) : out_(out) {}
  // Writes one entry at once.
  void entry(std::string_view text);
  // Writes the list's end.
  void end();

 private:
  LineWriter& out_;
  bool anyEntry_ = false;
};

// Where a failing read stands, for the report's fourth line: the offset of
// "PC =" is the number of the dialogue step that reads (2 for N, 10 for the
// closing answer); there is no segment or stack to show, so the rest is 0.
struct ReadLocation {
  std::uint16_t codeSegment = 0;
  std::uint16_t codeOffset = 0;
  std::uint16_t stackSegment = 0;
  std::uint16_t framePointer = 0;
  std::uint16_t stackPointer = 0;
};

namespace locations {
inline constexpr ReadLocation kReadOfN{0, 0x0002, 0, 0, 0};
inline constexpr ReadLocation kReadOfAnswer{0, 0x000A, 0, 0, 0};
}  // namespace locations

// The report's three text lines, without line ends: "? Error: ...", the
// "  Error Code" line and the locating line.
std::string errorLine(const ReadError& error);
std::string errorCodeLine(const ReadError& error);
std::string locationLine(const ReadLocation& location);

// Writes the error report: a line end, then the three lines, each ended.
void writeErrorReport(LineWriter& out, const ReadError& error, const ReadLocation& location);

}  // namespace factor1
