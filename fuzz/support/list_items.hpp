// factor1's list-directed input as its rules read it, for the oracles of its
// two reads: whole lines, of at most 132 characters each, are taken until one
// holds more than blanks and tabs; its first item (up to a blank, a tab, a
// comma or a slash) is the value, a comma or a slash before any item a null
// value, and an item r*v gives v (r digits; "r*" alone a null value). The
// errors are written as the reports show them: class name, class number and
// error number. A target gives the conversion of the item's text; the check
// of the reader against the rules is the same for both reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/testing/doubles.hpp"
#include "fuzz/support/input.hpp"
#include "fuzz/support/reader_check.hpp"

namespace fuzz {

// The reports' errors of the item search and of the two conversions.
inline constexpr std::string_view kDataFormatNumber = "Data format 000E 1236";
inline constexpr std::string_view kDataFormatAnswer = "Data format 000E 1274";
inline constexpr std::string_view kLineTooLong = "Data format 000E 1273";
inline constexpr std::string_view kListDirected = "List directed 0011 1283";
inline constexpr std::string_view kEndOfInput = "Operation 0003 1298";

// The first item of some lines: its text (the value part, not empty), a null
// value, or an error; and how many lines the search took.
struct ListItem {
  enum class Kind { Text, Null, Failed };
  Kind kind = Kind::Null;
  std::string text;
  std::string_view error;
  std::size_t linesTaken = 0;
};

// The first item of `lines` by the rules above.
inline ListItem firstListItem(const std::vector<std::string>& lines) {
  const std::string_view blanks = " \t";
  const std::string_view separators = " \t,/";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    ListItem item;
    item.linesTaken = i + 1;
    if (line.size() > 132) {
      item.kind = ListItem::Kind::Failed;
      item.error = kLineTooLong;
      return item;
    }
    const std::size_t start = line.find_first_not_of(blanks);
    if (start == std::string_view::npos) {
      continue;
    }
    std::string_view text = line.substr(start, line.find_first_of(separators, start) - start);
    if (text.empty()) {
      return item;  // a comma or a slash first: a null value
    }
    if (const std::size_t star = text.find('*'); star != std::string_view::npos) {
      const std::string_view count = text.substr(0, star);
      if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) {
        item.kind = ListItem::Kind::Failed;
        item.error = kListDirected;
        return item;
      }
      text.remove_prefix(star + 1);
      if (text.empty()) {
        return item;  // "r*": r null values
      }
    }
    item.kind = ListItem::Kind::Text;
    item.text = text;
    return item;
  }
  ListItem ended;
  ended.kind = ListItem::Kind::Failed;
  ended.error = kEndOfInput;
  ended.linesTaken = lines.size();
  return ended;
}

// What a read should give: "Value" (with the value), "Null" or the error as
// its report shows it, and the lines it took.
struct ListExpected {
  std::string outcome;
  long double value = 0.0L;
  std::size_t linesTaken = 0;
};

// The read of `lines` by the rules, `convert` giving the outcome and value of
// the item's text.
template <class Convert>
ListExpected expectedListRead(const std::vector<std::string>& lines, Convert convert) {
  const ListItem item = firstListItem(lines);
  ListExpected e;
  switch (item.kind) {
    case ListItem::Kind::Failed:
      e.outcome = item.error;
      break;
    case ListItem::Kind::Null:
      e.outcome = "Null";
      break;
    case ListItem::Kind::Text:
      e = convert(item.text);
      break;
  }
  e.linesTaken = item.linesTaken;
  return e;
}

// A reader's result in the words of ListExpected.
template <class Read>
ListExpected reportedRead(const Read& r, std::size_t linesTaken) {
  using Outcome = typename Read::Outcome;
  if (r.outcome == Outcome::Value) {
    return {"Value", static_cast<long double>(r.value), linesTaken};
  }
  if (r.outcome == Outcome::Null) {
    return {"Null", 0.0L, linesTaken};
  }
  char number[24];
  std::snprintf(number, sizeof number, " %04X %d", static_cast<unsigned>(r.error.classNumber),
                r.error.errorNumber);
  return {std::string(r.error.className) + number, 0.0L, linesTaken};
}

// Reads the input's lines with `read` and fails unless the result is the one
// the rules give with `convert`.
template <class Read, class Convert>
void checkListRead(const std::uint8_t* data, std::size_t size, Read read, Convert convert) {
  const std::vector<std::string> lines = typedLines(data, size);
  console::testing::ScriptedLines source(lines);
  const auto got = read(source);
  const ListExpected have = reportedRead(got, source.taken());
  const ListExpected want = expectedListRead(lines, convert);
  expectSameRead(asText(data, size), {have.outcome.c_str(), have.value, have.linesTaken},
                 {want.outcome.c_str(), want.value, want.linesTaken});
}

}  // namespace fuzz
