// factor1's fields, entries, deferred line ends and error report.
#include "factor1/report.hpp"

#include <cmath>
#include <cstdio>

#include "dialogue/decimal.hpp"

namespace factor1 {
namespace {

// `text` right-aligned in a field of `width`, or `width` asterisks when longer.
std::string inField(std::string_view text, int width) {
  // The width must not be negative, since the cast would turn it into a huge count.
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) {
    return std::string(w, '*');
  }
  return std::string(w - text.size(), ' ') + std::string(text);
}

}  // namespace

std::string realField(float v, int width) {
  // Past 10^18 no whole part fits a field of at most 18 characters; below it
  // the truncation to 64 bits cannot overflow.
  if (!(std::abs(v) < 1e18f)) {
    // NaN lands here too: its comparison is false and the test is negated.
    return std::string(static_cast<std::size_t>(width), '*');
  }
  // The point counts in the width: 9999 fills a field of 5 as "9999.", while 10000 needs six
  // characters and gives "*****".
  return inField(dialogue::decimal(static_cast<std::int64_t>(std::trunc(v))) + ".", width);
}

std::string wholeField(std::int32_t v, int width) {
  return inField(dialogue::decimal(v), width);
}

// An overlong number becomes asterisks of the same width, so later columns do not shift.
std::string primeEntry(float prime, float exponent) {
  return realField(prime, 7) + std::string(kPrimeSeparator) + realField(exponent, 5) + "    ";
}

std::string pairEntry(std::int32_t i, float q) {
  return wholeField(i, 6) + std::string(kPairSeparator) + realField(q, 8) + "   ";
}

void LineWriter::line(std::string_view cp866) {
  // The old line's end must go out before the new text, or it would break the line after that
  // text.
  payLineEnd();
  screen_.write(cp866);
  owed_ = true;
}

// Leaves owed_ as it is, so a line end owed before the call is still owed once, now after the
// added text.
void LineWriter::append(std::string_view cp866) {
  screen_.write(cp866);
}

void LineWriter::open(std::string_view cp866) {
  payLineEnd();
  screen_.write(cp866);
}

void LineWriter::payLineEnd() {
  if (owed_) {
    screen_.lineEnd();
    // Clearing the flag lets beforeRead() and finish() follow each other without a second line
    // end.
    owed_ = false;
  }
}

void ListLine::entry(std::string_view text) {
  if (anyEntry_) {
    out_.append(text);
    return;
  }
  anyEntry_ = true;
  // The empty check comes first because front() needs at least one character.
  if (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  // Through line() the heading above gets its end, and this list's own end becomes owed.
  out_.line(text);
}

// anyEntry_ is not reset, so each list needs its own ListLine.
void ListLine::end() {
  if (anyEntry_) {
    out_.append(" ");
  } else {
    out_.emptyLine();
  }
}

std::string errorLine(const ReadError& error) {
  return "? Error: " + std::string(error.className) + " error in file USER";
}

std::string errorCodeLine(const ReadError& error) {
  // One blank, four digits and the closing zero take six of the eight bytes; the mask keeps the
  // number to four digits.
  char status[8];
  std::snprintf(status, sizeof status, " %04X", static_cast<unsigned>(error.classNumber & 0xFFFF));
  return "  Error Code" + inField(dialogue::decimal(error.errorNumber), 5) + ", Status " + status;
}

std::string locationLine(const ReadLocation& location) {
  // The fields are 16 bits wide, so the text is 48 characters at most and fits.
  char text[64];
  std::snprintf(
      text, sizeof text, "PC = %04X: %04X; SS = %04X, FP = %04X, SP = %04X",
      static_cast<unsigned>(location.codeSegment), static_cast<unsigned>(location.codeOffset),
      static_cast<unsigned>(location.stackSegment), static_cast<unsigned>(location.framePointer),
      static_cast<unsigned>(location.stackPointer));
  return text;
}

void writeErrorReport(LineWriter& out, const ReadError& error, const ReadLocation& location) {
  out.emptyLine();
  out.line(errorLine(error));
  out.line(errorCodeLine(error));
  out.line(locationLine(location));
  // Pays the end of the third line, so the writer owes nothing after the report.
  out.finish();
}

}  // namespace factor1
