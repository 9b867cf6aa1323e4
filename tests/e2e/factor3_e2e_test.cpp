// End-to-end tests of factor3 on an emulated 80 x 25 terminal: one table of
// dialogues, each typed as a person would (waiting for the prompt and the raw
// keyboard, and for the program to read between pieces of typing), compared
// row by row with the screen the program must leave, blanks it wrote
// included; every cell of all 25 rows must be light grey on black, the
// cursor visible again at column 0 below the last row, the exit status as
// told and the terminal's settings as before. Then the text cursor during
// the run, a key pressed during the computation, scrolling inside rows 0 to
// 23, erasing across a row edge, a taller window, keys typed ahead, and runs
// without a terminal, byte for byte.
#include <gtest/gtest.h>

#include <csignal>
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

// A piece of typing: bytes typed as they are, or a key the emulator encodes.
struct Typing {
  std::string typed;
  VTermKey pressed = VTERM_KEY_NONE;
};
using Key = Typing;

struct Dialogue {
  const char* name;
  std::vector<Typing> typed;  // typed in turn, each once the program reads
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
      {"N = 1: slot 1 written as zeros, no pair", typing({"1\r"}), Key{"\r"},
       completeRun("1", kNoFactor, kNoPair), 0},
      {"N = 7, a prime", typing({"7\r"}), Key{" "}, completeRun("7", {" 7  ^ 1       "}, kNoPair),
       0},
      {"N = 49, a square", typing({"49\r"}), Key{"x"},
       completeRun("49", {" 7  ^ 2       "}, {" 7  * 7       "}), 0},
      {"N = 36, four pairs on one row", typing({"36\r"}), Key{"a"},
       completeRun("36", {" 2  ^ 2        3  ^ 2       "},
                   {" 2  * 18       3  * 12       4  * 9        6  * 6       "}),
       0},
      {"N = 9999999: pair entries of 14 characters leave a zone empty", typing({"9999999\r"}),
       Key{"a"}, completeRun("9999999", k9999999Primes, k9999999Pairs), 0},
      {"N = 9699690 scrolls rows 0 to 23, row 24 stays blank", typing({"9699690\r"}), Key{"a"},
       lastRows(allRowsOf9699690(), 24), 0},
      // The further cases told as behaviour.
      {"12.5 has no factor and no pair", typing({"12.5\r"}), Key{"a"},
       completeRun("12.5", kNoFactor, kNoPair), 0},
      {"10000000 is out of range", typing({"10000000\r"}), std::nullopt,
       endedAtTheRangeTest("10000000"), 0},
      {"0 is out of range", typing({"0\r"}), std::nullopt, endedAtTheRangeTest("0"), 0},
      {"-12 is out of range", typing({"-12\r"}), std::nullopt, endedAtTheRangeTest("-12"), 0},
      {"abc reads as 0", typing({"abc\r"}), std::nullopt, endedAtTheRangeTest("abc"), 0},
      {"9999999.5 rounds to 10000000", typing({"9999999.5\r"}), std::nullopt,
       endedAtTheRangeTest("9999999.5"), 0},
      {"an empty line reads as 0", typing({"\r"}), std::nullopt, endedAtTheRangeTest(""), 0},
      {"9999999.4 is factorised as 9999999", typing({"9999999.4\r"}), Key{"a"},
       completeRun("9999999.4", k9999999Primes, k9999999Pairs), 0},
      {"12abc with blanks before it", typing({"  12abc\r"}), Key{"a"},
       completeRun("  12abc", k12Primes, k12Pairs), 0},
      {"12,34 reads as 12", typing({"12,34\r"}), Key{"a"},
       completeRun("12,34", k12Primes, k12Pairs), 0},
      {"1.2E1 reads as 12", typing({"1.2E1\r"}), Key{"a"},
       completeRun("1.2E1", k12Primes, k12Pairs), 0},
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
      {"typing beyond 255 characters changes nothing", typing({typed255.c_str(), "34567", "\r"}),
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
      {"Esc erases the whole echo", typing({"999", "\x1b", "12\r"}), Key{"a"},
       completeRun("12 ", k12Primes, k12Pairs), 0},
      {"Backspace on an empty line does nothing", typing({"\x7f\x7f", "12\r"}), Key{"a"},
       completeRun("12", k12Primes, k12Pairs), 0},
      {"Backspace erases the last character",
       typing({"13\x7f"
               "2\r"}),
       Key{"a"}, completeRun("12", k12Primes, k12Pairs), 0},
      {"Left Arrow erases the last character",
       {Typing{"13"}, Typing{"", VTERM_KEY_LEFT}, Typing{"2\r"}},
       Key{"a"},
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Ctrl-C, Ctrl-Z, Ctrl-\\, Tab and Ctrl-B are ignored while typing",
       typing({"1\x03\x1a\x1c\t\x02"
               "2\r"}),
       Key{"a"}, completeRun("12", k12Primes, k12Pairs), 0},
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
      if (c.foreground != kLightGrey || c.background != kBlack || c.blink || c.reverse || c.bold) {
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
void typeIn(TerminalSession& s, const Typing& piece) {
  if (piece.pressed != VTERM_KEY_NONE) {
    s.press(piece.pressed);
  } else {
    s.type(piece.typed);
  }
}

class Factor3Dialogue : public ::testing::TestWithParam<Dialogue> {};

TEST_P(Factor3Dialogue, ScreenRowsColoursAndExitStatus) {
  const Dialogue& d = GetParam();
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  for (const Typing& piece : d.typed) {
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    typeIn(s, piece);
  }
  if (d.key) {
    ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    typeIn(s, *d.key);
  }
  EXPECT_EQ(s.waitExit(), d.status) << s.dump();
  expectScreen(s, d.screen);
}

INSTANTIATE_TEST_SUITE_P(Factor3, Factor3Dialogue, ::testing::ValuesIn(dialogues()),
                         [](const ::testing::TestParamInfo<Dialogue>& info) {
                           return "case" + std::to_string(info.index);
                         });

// The text cursor is shown while the number is typed, at the place of the
// next character, and hidden from the line's end on: during the computation
// and at the final wait. At the end it is visible again, in the shape it had
// (here an underline, set before the program started).
TEST(Factor3Cursor, HiddenForTheRunExceptWhileTyping) {
  TerminalSession s({"/bin/sh", "-c", "printf '\\033[4 q'; exec \"$0\"", PROGRAM_PATH},
                    SessionOptions{});
  startTyping(s);
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursor(), (std::pair{0, 43}));
  s.type("9999991");
  ASSERT_TRUE(s.waitForCursor(0, 50)) << s.dump();
  EXPECT_TRUE(s.cursorVisible());
  s.type("\r");
  ASSERT_TRUE(s.waitForText(kWait)) << s.dump();
  EXPECT_FALSE(s.cursorVisible()) << "during the computation";
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  EXPECT_FALSE(s.cursorVisible()) << "at the final wait";
  s.type("a");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  expectScreen(s, completeRun("9999991", {" 9999991  ^ 1               "}, kNoPair));
}

// A key pressed while the wait line is on the screen waits unseen and ends
// the final wait at once. The program is held from outside once the wait line
// is on the screen, before it writes the prime heading, and the key is typed
// then.
TEST(Factor3KeyWait, AKeyPressedDuringTheComputationEndsTheWait) {
  E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD();
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  ASSERT_TRUE(s.typeAndHoldOnceShown("9999991\r", kWait)) << s.dump();
  s.type("x");
  EXPECT_FALSE(s.showsNow(kPrimes)) << s.dump();
  s.letGo();
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, completeRun("9999991", {" 9999991  ^ 1               "}, kNoPair));
}

// Rows that scroll leave the text area at the top; row 24 is never written
// and stays blank. The rows N = 9699690 writes beyond the 24 are exactly the
// ones that scrolled off, in order.
TEST(Factor3Scrolling, RowsScrollInsideRows0To23) {
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  EXPECT_EQ(s.writtenRow(24), "");
  s.type("a");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  const std::vector<std::string> all = allRowsOf9699690();
  std::vector<std::string> off(all.begin(), all.end() - 24);
  for (std::string& row : off) {
    row = trimmed(row);
  }
  EXPECT_EQ(s.scrolledOff(), off);
  expectScreen(s, lastRows(all, 24));
}

// N = 720720: pair entries of 13 characters stand five to a row. Its first
// rows, scrolled off by the 24 pair rows, are those of the transcript.
TEST(Factor3Scrolling, FiveEntriesOf13CharactersToARow) {
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  s.type("720720\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  const std::vector<std::string> first = {
      kPrompt + "720720",
      kWait,
      kPrimes,
      " 2  ^ 4        3  ^ 2        5  ^ 1        7  ^ 1        11  ^ 1",
      " 13  ^ 1",
      kPairs,
      " 2  * 360360   3  * 240240   4  * 180180   5  * 144144   6  * 120120"};
  const std::vector<std::string>& off = s.scrolledOff();
  ASSERT_GE(off.size(), first.size()) << s.dump();
  EXPECT_EQ(std::vector<std::string>(off.begin(), off.begin() + 7), first);
  EXPECT_EQ(s.row(22), kEnd) << s.dump();
  EXPECT_EQ(s.cursor(), (std::pair{23, 0}));
  expectLightGreyOnBlack(s);
}

// An erase at column 0 goes to column 79 of the row above, blanks the
// character there and stands on it; Backspace and Left Arrow alike.
TEST(Factor3LineInput, ErasingAcrossARowEdge) {
  // 37 characters reach column 79 of the prompt's row; "9" stands there.
  const std::string firstRow = "12" + std::string(34, ' ') + "9";
  for (const VTermKey erase : {VTERM_KEY_BACKSPACE, VTERM_KEY_LEFT}) {
    TerminalSession s(PROGRAM_PATH);
    startTyping(s);
    s.type(firstRow + "876");
    ASSERT_TRUE(s.waitForCursor(1, 3)) << s.dump();
    EXPECT_EQ(s.writtenRow(1), "876");
    for (int k = 0; k < 3; ++k) {
      s.press(erase);
    }
    ASSERT_TRUE(s.waitForCursor(1, 0)) << s.dump();
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    EXPECT_EQ(s.row(1), "") << s.dump();
    s.press(erase);
    ASSERT_TRUE(s.waitForCursor(0, 79)) << s.dump();
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    EXPECT_EQ(s.cell(0, 79).text, " ");
    EXPECT_TRUE(s.cursorVisible());
    s.type("\r");
    ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
    s.type("a");
    EXPECT_EQ(s.waitExit(), 0) << s.dump();
    // The erased cells stay written as blanks; the wait line covers row 1's.
    expectScreen(s, completeRun("12" + std::string(35, ' '), k12Primes, k12Pairs));
  }
}

// On a window taller than 25 rows the program clears and scrolls its own 25
// rows only; what stood below them is still there, in its own colours.
TEST(Factor3TallerWindow, TheRowsBelowThe25AreUntouched) {
  SessionOptions options;
  options.rows = 30;
  TerminalSession s(expected::afterAnOldColouredScreen(PROGRAM_PATH), options);
  startTyping(s);
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  const std::vector<std::string> all = allRowsOf9699690();
  expectScreen(s, lastRows(all, 24));
  // The 30 old rows scrolled the window once, so rows 25 to 28 hold the last
  // four of them and row 29 the blinking red "X".
  for (int r = 25; r < 29; ++r) {
    EXPECT_EQ(s.row(r), "old row " + std::to_string(r + 1)) << s.dump();
    EXPECT_TRUE(s.cell(r, 0).defaultForeground && s.cell(r, 0).defaultBackground) << r;
  }
  EXPECT_EQ(s.row(29), "X");
  EXPECT_EQ(s.cell(29, 0).background, 1);
  EXPECT_TRUE(s.cell(29, 0).blink);
}

// Stopped from outside (the keyboard's Ctrl-Z is only a key), the program
// gives the terminal back as it was, cursor shown; continued, it draws its
// screen again in light grey on black with the cursor hidden, and the final
// wait goes on.
TEST(Factor3JobControl, StopFromOutsideAndContinue) {
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  s.sendSignal(SIGTSTP);
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  EXPECT_TRUE(s.cursorVisible());
  s.resume();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  EXPECT_FALSE(s.cursorVisible());
  expectLightGreyOnBlack(s);
  s.type("a");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  const std::vector<std::string> screen = completeRun("12", k12Primes, k12Pairs);
  for (std::size_t r = 0; r < screen.size(); ++r) {
    EXPECT_EQ(s.row(static_cast<int>(r)), trimmed(screen[r])) << r;
  }
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// A terminating signal at the final wait ends the run by that signal, with
// the terminal's settings, colours and cursor given back.
TEST(Factor3Signals, SigtermAtTheFinalWaitRestoresTheTerminal) {
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  s.sendSignal(SIGTERM);
  EXPECT_EQ(s.waitExit(), 128 + SIGTERM) << s.dump();
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// Keys typed before the program starts (the shell takes the first line and
// leaves the rest waiting) are read by the line input and echoed after the
// prompt; a key typed ahead of the report ends the final wait.
TEST(Factor3TypeAhead, KeysTypedBeforeTheStartCount) {
  TerminalSession s({"/bin/sh", "-c", "read -r first; exec \"$0\"", PROGRAM_PATH},
                    SessionOptions{});
  s.type("go\r12\rx");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, completeRun("12", k12Primes, k12Pairs));
}

// As `factor3 < in.txt > out.txt` from a shell: the dialogue goes straight to
// the terminal and the keys come from it; standard input is never read and
// nothing reaches standard output.
TEST(Factor3BesideATerminal, ScreenAndKeysAreTheTerminal) {
  SessionOptions options;
  options.standardInput = "abc\r";
  options.captureOutput = true;
  TerminalSession s({PROGRAM_PATH}, options);
  startTyping(s);
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, completeRun("12", k12Primes, k12Pairs));
  EXPECT_EQ(s.capturedOutput(), "");
}

using expected::kEnd866;
using expected::kPairs866;
using expected::kPrimes866;
using expected::kPrompt866;
using expected::kWait866;

// The output's "#" stands for the digits of an error report's place.
using expected::RedirectedCase;

class Factor3Redirected : public ::testing::TestWithParam<RedirectedCase> {};

// Without a terminal the screen is standard output, byte for byte: the
// prompt, the echo of the typed line, the report with the blanks of its
// zone steps, CR LF line ends, nothing added. The keys come from standard
// input; its end ends the line, and the final wait does not wait for it.
TEST_P(Factor3Redirected, WritesExactlyTheCp866Bytes) {
  const RedirectedCase& c = GetParam();
  const RedirectedResult r = runRedirected({PROGRAM_PATH}, c.input);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(rowMatches(r.output, c.output)) << r.output;
  EXPECT_EQ(r.errors, c.errors);
}

const std::string kRunOf12 = kPrompt866 + "12\r\n" + kWait866 + kPrimes866 +
                             " 2  ^ 2        3  ^ 1       \r\n" + kPairs866 +
                             " 2  * 6        3  * 4       \r\n" + kEnd866;

INSTANTIATE_TEST_SUITE_P(
    Factor3, Factor3Redirected,
    ::testing::Values(RedirectedCase{"12, then the end of input", "12\n", kRunOf12, "", 0},
                      RedirectedCase{"12 and a key", "12\ra", kRunOf12, "", 0},
                      RedirectedCase{"12 without a line end", "12", kRunOf12, "", 0},
                      RedirectedCase{"an erase in the line",
                                     "13\x7f"
                                     "2\n",
                                     kPrompt866 + "13\b \b2\r\n" + kWait866 + kPrimes866 +
                                         " 2  ^ 2        3  ^ 1       \r\n" + kPairs866 +
                                         " 2  * 6        3  * 4       \r\n" + kEnd866,
                                     "", 0},
                      RedirectedCase{"N = 1: the empty pair row", "1\n",
                                     kPrompt866 + "1\r\n" + kWait866 + kPrimes866 +
                                         " 0  ^ 0       \r\n" + kPairs866 + "\r\n" + kEnd866,
                                     "", 0},
                      RedirectedCase{"no input at all", "", kPrompt866 + "\r\n", "", 0},
                      RedirectedCase{"out of range", "0\n", kPrompt866 + "0\r\n", "", 0},
                      RedirectedCase{"too large: the run-time error report", "4E38\n",
                                     kPrompt866 + "4E38\r\n\r\nError 6  at pgm-ctr: # ", "", 6}),
    [](const ::testing::TestParamInfo<RedirectedCase>& info) {
      return "case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace e2e
