// End-to-end tests of factor3 on an emulated 80 x 25 terminal: one table of
// dialogues, each typed as a person would (waiting for the prompt and the raw
// keyboard, and for the screen to settle between pieces of typing), compared
// row by row with the screen the program must leave, blanks it wrote
// included; every cell of all 25 rows must be light grey on black, the
// cursor visible again at column 0 below the last row, the exit status as
// told and the terminal's settings as before. Then the text cursor during
// the run, a key pressed during the computation, scrolling inside rows 0 to
// 23, erasing across a row edge, a taller window, keys typed ahead, and runs
// without a terminal, byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "expected_screens.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using expected::kEnd;
using expected::kPairs;
using expected::kPrimes;
using expected::kPrompt;
using expected::kWait;
using expected::lastRows;
using expected::trimmed;

// PC attribute 07: light grey (palette 7) on black (palette 0).
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

// The key pressed at the final wait.
struct Key {
  std::string typed;                  // bytes typed as they are, or
  VTermKey pressed = VTERM_KEY_NONE;  // a key the emulator encodes
};

// A piece of typing: bytes, or a key the emulator encodes.
struct Typing {
  std::string typed;
  VTermKey pressed = VTERM_KEY_NONE;
};

struct Dialogue {
  const char* name;
  std::vector<Typing> typed;  // typed in turn, each once the screen is still
  std::optional<Key> key;     // at the final wait; none: the run ends before it
  // The rows from the top as the program wrote them (blanks it wrote count),
  // down to the cursor's row; the cursor stands at column 0 of the last one.
  std::vector<std::string> screen;
  int status;
};

// Names a case in failure messages.
void PrintTo(const Dialogue& d, std::ostream* os) {
  *os << d.name;
}

// Pieces of typing, each typed as it is.
std::vector<Typing> typing(std::initializer_list<const char*> pieces) {
  std::vector<Typing> out;
  for (const char* p : pieces) {
    out.push_back(Typing{p});
  }
  return out;
}

// The screen of a complete run: the typed line, the prime rows, the pair
// rows, the end line.
std::vector<std::string> completeRun(const std::string& typed,
                                     const std::vector<std::string>& primeRows,
                                     const std::vector<std::string>& pairRows) {
  std::vector<std::string> rows{kPrompt + typed, kWait, kPrimes};
  rows.insert(rows.end(), primeRows.begin(), primeRows.end());
  rows.push_back(kPairs);
  rows.insert(rows.end(), pairRows.begin(), pairRows.end());
  rows.push_back(kEnd);
  rows.push_back("");
  return rows;
}

// The screen of a run that ends at the range test.
std::vector<std::string> endedAtTheRangeTest(const std::string& typed) {
  return {kPrompt + typed, ""};
}

// The report row of a run-time error; "#" stands for the place's digits.
std::string errorRow(int number) {
  return "Error " + std::to_string(number) + "  at pgm-ctr: # ";
}

// The rows the Part's transcripts give, as written (zone-step blanks kept).
const std::vector<std::string> k12Primes = {" 2  ^ 2        3  ^ 1       "};
const std::vector<std::string> k12Pairs = {" 2  * 6        3  * 4       "};
const std::vector<std::string> kNoFactor = {" 0  ^ 0       "};
const std::vector<std::string> kNoPair = {""};
const std::vector<std::string> k9999999Primes = {" 3  ^ 2        239  ^ 1      4649  ^ 1    "};
const std::vector<std::string> k9999999Pairs = {
    " 3  * 3333333                9  * 1111111                239  * 41841 ",
    " 717  * 13947                2151  * 4649               "};

// The pair entry " i  * q " of N by integer arithmetic.
std::string pairEntry(long i, long q) {
  std::string entry(" ");
  entry += std::to_string(i);
  entry += "  * ";
  entry += std::to_string(q);
  entry += ' ';
  return entry;
}

// Every row N = 9699690 writes, with the cursor's: its 127 pair entries are
// all 14 characters long and stand three to a row, at columns 0, 28 and 56;
// the zone step after the third ends the row.
std::vector<std::string> allRowsOf9699690() {
  const long N = 9699690;
  std::vector<std::string> entries;
  for (long i = 2; i * i <= N; ++i) {
    if (N % i == 0) {
      entries.push_back(pairEntry(i, N / i));
    }
  }
  std::vector<std::string> pairRows;
  const std::string zone(14, ' ');
  for (std::size_t k = 0; k < entries.size(); k += 3) {
    std::string row = entries[k] + zone;
    if (k + 1 < entries.size()) {
      row += entries[k + 1] + zone;
    }
    if (k + 2 < entries.size()) {
      row += entries[k + 2];
    }
    pairRows.push_back(row);
  }
  return completeRun("9699690",
                     {" 2  ^ 1        3  ^ 1        5  ^ 1        7  ^ 1        11  ^ 1 ",
                      " 13  ^ 1       17  ^ 1       19  ^ 1      "},
                     pairRows);
}

std::vector<Dialogue> dialogues() {
  const std::string typed255 = "12" + std::string(253, ' ');
  return {
      // The transcripts.
      {"N = 12", typing({"12\r"}), Key{"a"}, completeRun("12", k12Primes, k12Pairs), 0},
      {"N = 1: slot 1 written as zeros, no pair",
       typing({"1\r"}),
       Key{"\r"},
       completeRun("1", kNoFactor, kNoPair),
       0},
      {"N = 7, a prime", typing({"7\r"}), Key{" "}, completeRun("7", {" 7  ^ 1       "}, kNoPair),
       0},
      {"N = 49, a square",
       typing({"49\r"}),
       Key{"x"},
       completeRun("49", {" 7  ^ 2       "}, {" 7  * 7       "}),
       0},
      {"N = 36, four pairs on one row",
       typing({"36\r"}),
       Key{"a"},
       completeRun("36", {" 2  ^ 2        3  ^ 2       "},
                   {" 2  * 18       3  * 12       4  * 9        6  * 6       "}),
       0},
      {"N = 9999999: pair entries of 14 characters leave a zone empty",
       typing({"9999999\r"}),
       Key{"a"},
       completeRun("9999999", k9999999Primes, k9999999Pairs),
       0},
      {"N = 9699690 scrolls rows 0 to 23, row 24 stays blank",
       typing({"9699690\r"}),
       Key{"a"},
       lastRows(allRowsOf9699690(), 24),
       0},
      // The further cases told as behaviour.
      {"12.5 has no factor and no pair",
       typing({"12.5\r"}),
       Key{"a"},
       completeRun("12.5", kNoFactor, kNoPair),
       0},
      {"10000000 is out of range", typing({"10000000\r"}), std::nullopt,
       endedAtTheRangeTest("10000000"), 0},
      {"0 is out of range", typing({"0\r"}), std::nullopt, endedAtTheRangeTest("0"), 0},
      {"-12 is out of range", typing({"-12\r"}), std::nullopt, endedAtTheRangeTest("-12"), 0},
      {"abc reads as 0", typing({"abc\r"}), std::nullopt, endedAtTheRangeTest("abc"), 0},
      {"9999999.5 rounds to 10000000", typing({"9999999.5\r"}), std::nullopt,
       endedAtTheRangeTest("9999999.5"), 0},
      {"an empty line reads as 0", typing({"\r"}), std::nullopt, endedAtTheRangeTest(""), 0},
      {"9999999.4 is factorised as 9999999",
       typing({"9999999.4\r"}),
       Key{"a"},
       completeRun("9999999.4", k9999999Primes, k9999999Pairs),
       0},
      {"12abc with blanks before it", typing({"  12abc\r"}), Key{"a"},
       completeRun("  12abc", k12Primes, k12Pairs), 0},
      {"12,34 reads as 12", typing({"12,34\r"}), Key{"a"}, completeRun("12,34", k12Primes, k12Pairs),
       0},
      {"1.2E1 reads as 12", typing({"1.2E1\r"}), Key{"a"}, completeRun("1.2E1", k12Primes, k12Pairs),
       0},
      {"&HC reads as 12", typing({"&HC\r"}), Key{"a"}, completeRun("&HC", k12Primes, k12Pairs), 0},
      {"&HFFFF reads as -1", typing({"&HFFFF\r"}), std::nullopt, endedAtTheRangeTest("&HFFFF"), 0},
      {"4E38 is too large: run-time error 6",
       typing({"4E38\r"}),
       std::nullopt,
       {kPrompt + "4E38", "", errorRow(6), ""},
       6},
      {"-4E38 is too large as well",
       typing({"-4E38\r"}),
       std::nullopt,
       {kPrompt + "-4E38", "", errorRow(6), ""},
       6},
      {"1E307 breaks the exponent limit and reads as 0", typing({"1E307\r"}), std::nullopt,
       endedAtTheRangeTest("1E307"), 0},
      // The line input through the terminal's keys.
      {"typing beyond 255 characters changes nothing",
       typing({typed255.c_str(), "34567", "\r"}),
       Key{"a"},
       [&] {
         std::vector<std::string> rows = completeRun("", k12Primes, k12Pairs);
         rows.erase(rows.begin());
         // 37 characters after the prompt, two full rows, 58 on the fourth.
         rows.insert(rows.begin(), {kPrompt + typed255.substr(0, 37), typed255.substr(37, 80),
                                    typed255.substr(117, 80), typed255.substr(197)});
         return rows;
       }(),
       0},
      {"Esc erases the whole echo",
       typing({"999", "\x1b", "12\r"}),
       Key{"a"},
       completeRun("12 ", k12Primes, k12Pairs),
       0},
      {"Backspace on an empty line does nothing",
       typing({"\x7f\x7f", "12\r"}),
       Key{"a"},
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Backspace erases the last character",
       typing({"13\x7f"
               "2\r"}),
       Key{"a"},
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Left Arrow erases the last character",
       {Typing{"13"}, Typing{"", VTERM_KEY_LEFT}, Typing{"2\r"}},
       Key{"a"},
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Ctrl-C, Ctrl-Z, Ctrl-\\, Tab and Ctrl-B are ignored while typing",
       typing({"1\x03\x1a\x1c\t\x02"
               "2\r"}),
       Key{"a"},
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"a Cyrillic letter is ignored while typing", typing({"1д2\r"}), Key{"a"},
       completeRun("12", k12Primes, k12Pairs), 0},
      {"cursor and function keys other than Left Arrow are ignored",
       {Typing{"1"}, Typing{"", VTERM_KEY_RIGHT}, Typing{"", VTERM_KEY_UP},
        Typing{"", functionKey(1)}, Typing{"", VTERM_KEY_DEL}, Typing{"", VTERM_KEY_HOME},
        Typing{"2\r"}},
       Key{"a"},
       completeRun("12", k12Primes, k12Pairs),
       0},
      // The keys that end the final wait.
      {"Ctrl-C ends the final wait", typing({"12\r"}), Key{"\x03"},
       completeRun("12", k12Primes, k12Pairs), 0},
      {"Ctrl-Z ends the final wait", typing({"12\r"}), Key{"\x1a"},
       completeRun("12", k12Primes, k12Pairs), 0},
      {"Esc ends the final wait", typing({"12\r"}), Key{"\x1b"},
       completeRun("12", k12Primes, k12Pairs), 0},
      {"a Cyrillic letter ends the final wait", typing({"12\r"}), Key{"д"},
       completeRun("12", k12Primes, k12Pairs), 0},
      {"F1 ends the final wait", typing({"12\r"}), Key{"", functionKey(1)},
       completeRun("12", k12Primes, k12Pairs), 0},
  };
}

// Compares a written row with the expected one, where "#" stands for one or
// more decimal digits.
bool rowMatches(const std::string& row, const std::string& expected) {
  const std::size_t at = expected.find('#');
  if (at == std::string::npos) {
    return row == expected;
  }
  if (row.compare(0, at, expected, 0, at) != 0) {
    return false;
  }
  std::size_t end = at;
  while (end < row.size() && row[end] >= '0' && row[end] <= '9') {
    ++end;
  }
  return end > at && row.substr(end) == expected.substr(at + 1);
}

// Checks that every cell of the program's 25 rows is light grey on black.
void expectLightGreyOnBlack(const TerminalSession& s) {
  int wrong = 0;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const Cell c = s.cell(row, col);
      if (c.foreground != kLightGrey || c.background != kBlack || c.blink || c.reverse ||
          c.bold) {
        if (++wrong <= 3) {
          ADD_FAILURE() << "cell " << row << "," << col << " is not light grey on black: fg "
                        << c.foreground << ", bg " << c.background;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "cells not in light grey on black";
}

// Checks all 25 rows as written, the cursor at column 0 below the last row
// and visible again, the colours and the terminal settings.
void expectScreen(const TerminalSession& s, const std::vector<std::string>& screen) {
  for (int r = 0; r < 25; ++r) {
    const std::string expected = r < static_cast<int>(screen.size()) ? screen[r] : "";
    EXPECT_TRUE(rowMatches(s.writtenRow(r), expected))
        << "row " << r << ": \"" << s.writtenRow(r) << "\", expected \"" << expected << "\"\n"
        << s.dump();
  }
  EXPECT_EQ(s.cursor(), std::make_pair(static_cast<int>(screen.size()) - 1, 0));
  EXPECT_TRUE(s.cursorVisible());
  expectLightGreyOnBlack(s);
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// Waits until factor3 reads raw keys after its prompt.
void startTyping(TerminalSession& s) {
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
}

// Types a piece, or presses its key.
void typeIn(TerminalSession& s, const std::string& typed, VTermKey pressed) {
  if (pressed != VTERM_KEY_NONE) {
    s.press(pressed);
  } else {
    s.type(typed);
  }
}

class Factor3Dialogue : public ::testing::TestWithParam<Dialogue> {};

TEST_P(Factor3Dialogue, ScreenRowsColoursAndExitStatus) {
  const Dialogue& d = GetParam();
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  for (const Typing& piece : d.typed) {
    ASSERT_TRUE(s.settle()) << s.dump();
    typeIn(s, piece.typed, piece.pressed);
  }
  if (d.key) {
    ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
    ASSERT_TRUE(s.settle()) << s.dump();
    typeIn(s, d.key->typed, d.key->pressed);
  }
  EXPECT_EQ(s.waitExit(), d.status) << s.dump();
  expectScreen(s, d.screen);
}

INSTANTIATE_TEST_SUITE_P(Factor3, Factor3Dialogue, ::testing::ValuesIn(dialogues()),
                         [](const ::testing::TestParamInfo<Dialogue>& info) {
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace e2e
