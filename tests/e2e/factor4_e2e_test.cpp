// End-to-end tests of factor4 on an emulated 80 x 25 terminal: one table of
// dialogues, each typed as a person would (waiting for the prompt and the raw
// keyboard, and for the program to read between pieces of typing), compared
// row by row, written blanks included, with the screen the program must
// leave, the cursor's place and the exit status; the terminal's settings must
// be as before every run. Then Ctrl-Break during the search and at the key
// wait, the scrolled-off rows of a long run, and runs without a terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using expected::afterAnOldColouredScreen;
using expected::allRowsOf9699690;
using expected::completeRun;
using expected::expectRedirectedRun;
using expected::firstRowsTrimmed;
using expected::kEnd;
using expected::kPairs;
using expected::kPrimes;
using expected::kPrompt;
using expected::kWait;
using expected::matchesWithLocation;
using expected::pairRun;
using expected::RedirectedCase;
using expected::screenRows;
using expected::trimmed;

// A fatal error report row: the location's digits are the program's choice.
std::string report(int code) {
  return "Runtime error " + std::to_string(code) + " at hhhh:hhhh.";
}

struct Dialogue {
  const char* name;
  std::vector<std::string> typed;  // pieces typed in turn, each once the program reads
  std::optional<std::string> key;  // typed at the key wait; none: the run ends before it
  // The rows from the top as the program wrote them (blanks it wrote count),
  // down to the cursor's row; the cursor stands at column 0 of the last one.
  std::vector<std::string> screen;
  int status;
};

// Names a case in failure messages.
void PrintTo(const Dialogue& d, std::ostream* os) {
  *os << d.name;
}

// The screen of a run that ends at the range check.
std::vector<std::string> outOfRange(const std::string& typed) {
  return {kPrompt + typed, ""};
}

// The screen of a run that ends with a fatal error report.
std::vector<std::string> fatalRun(const std::string& typed, int code) {
  return {kPrompt + typed, report(code), ""};
}

const std::string k12Primes = "2 ^ 2     3 ^ 1     ";
const std::string k12Pairs = "2 * 6     3 * 4     ";
const std::string kNoFactor = "0 ^ 0     ";
const std::vector<std::string> kRunOf9999999Tail = {
    kWait,
    kPrimes,
    "3 ^ 2     239 ^ 1     4649 ^ 1     ",
    kPairs,
    "3 * 3333333     9 * 1111111     239 * 41841     717 * 13947     2151 * 4649     ",
    "",
    kEnd,
    ""};

std::vector<std::string> runOf9999999(const std::string& typed) {
  std::vector<std::string> rows{kPrompt + typed};
  rows.insert(rows.end(), kRunOf9999999Tail.begin(), kRunOf9999999Tail.end());
  return rows;
}

std::vector<Dialogue> dialogues() {
  const std::vector<std::string> all9699690 = allRowsOf9699690();
  return {
      {"N = 12", {"12\r"}, "a", completeRun("12", k12Primes, k12Pairs), 0},
      {"N = 1: slot 1 written as zeros, no pair",
       {"1\r"},
       "\r",
       completeRun("1", kNoFactor, ""),
       0},
      {"N = 7, a prime", {"7\r"}, " ", completeRun("7", "7 ^ 1     ", ""), 0},
      {"N = 49, a square", {"49\r"}, "x", completeRun("49", "7 ^ 2     ", "7 * 7     "), 0},
      {"N = 15: S is 4, one pair",
       {"15\r"},
       "q",
       completeRun("15", "3 ^ 1     5 ^ 1     ", "3 * 5     "),
       0},
      {"12.5 has no whole quotient", {"12.5\r"}, "a", completeRun("12.5", kNoFactor, ""), 0},
      {"6.25 has no whole quotient", {"6.25\r"}, "a", completeRun("6.25", kNoFactor, ""), 0},
      {"2.5 has no whole quotient", {"2.5\r"}, "a", completeRun("2.5", kNoFactor, ""), 0},
      {"10000000 is out of range", {"10000000\r"}, std::nullopt, outOfRange("10000000"), 0},
      {"0 is out of range", {"0\r"}, std::nullopt, outOfRange("0"), 0},
      {"-5 is out of range", {"-5\r"}, std::nullopt, outOfRange("-5"), 0},
      {"9999999.5 rounds to 10000000", {"9999999.5\r"}, std::nullopt, outOfRange("9999999.5"), 0},
      {"1E$A is 1e10, out of range", {"1E$A\r"}, std::nullopt, outOfRange("1E$A"), 0},
      {"1e-$1 is 0.1, out of range", {"1e-$1\r"}, std::nullopt, outOfRange("1e-$1"), 0},
      {"N = 9999999: an 80-character pair run leaves an empty row",
       {"9999999\r"},
       "a",
       runOf9999999("9999999"),
       0},
      {"9999999.4 rounds to 9999999", {"9999999.4\r"}, "a", runOf9999999("9999999.4"), 0},
      {"N = 1000 typed as 1e3: the last blanks go to the next row",
       {"1e3\r"},
       "a",
       {kPrompt + "1e3", kWait, kPrimes, "2 ^ 3     5 ^ 3     ", kPairs,
        "2 * 500     4 * 250     5 * 200     8 * 125     10 * 100     20 * 50     25 * 40", "     ",
        kEnd, ""},
       0},
      {"N = 9699690 scrolls the screen",
       {"9699690\r"},
       "a",
       std::vector<std::string>(all9699690.end() - 25, all9699690.end()),
       0},
      {"blanks before the number", {"   12\r"}, "a", completeRun("   12", k12Primes, k12Pairs), 0},
      {"12 34 reads as 12", {"12 34\r"}, "a", completeRun("12 34", k12Primes, k12Pairs), 0},
      {"an empty line only waits for the next",
       {"\r", "12\r"},
       "a",
       {kPrompt, "12", kWait, kPrimes, k12Primes, kPairs, k12Pairs, kEnd, ""},
       0},
      {"12,5 is malformed", {"12,5\r"}, std::nullopt, fatalRun("12,5", 106), 106},
      {"abc is malformed", {"abc\r"}, std::nullopt, fatalRun("abc", 106), 106},
      {"1e is malformed", {"1e\r"}, std::nullopt, fatalRun("1e", 106), 106},
      {"1e4999 is malformed", {"1e4999\r"}, std::nullopt, fatalRun("1e4999", 106), 106},
      {"1e39 is too large", {"1e39\r"}, std::nullopt, fatalRun("1e39", 205), 205},
      {"-1e39 is too large", {"-1e39\r"}, std::nullopt, fatalRun("-1e39", 205), 205},
      // The line editor through the terminal's keys.
      // A removed character's cell is blanked, then written again or left blank.
      {"Backspace removes the last character",
       {"13\x7f"
        "2\r"},
       "a",
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Esc removes the whole line",
       {"99", "\x1b", "12\r"},
       "a",
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Ctrl-A removes the whole line, Ctrl-S one character",
       {"99\x01"
        "123\x13\r"},
       "a",
       completeRun("12 ", k12Primes, k12Pairs),
       0},
      {"Ctrl-F brings back the previous blank line",
       {" \r",
        "\x06"
        "12\r"},
       "a",
       {kPrompt + " ", " 12", kWait, kPrimes, k12Primes, kPairs, k12Pairs, kEnd, ""},
       0},
      {"a Cyrillic letter is stored and echoed as one character",
       {"12д\r"},
       std::nullopt,
       fatalRun("12д", 106),
       106},
      {"a Cyrillic letter is removed as one character",
       {"1д\x7f"
        "2\r"},
       "a",
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Ctrl-Z, Ctrl-\\, Tab and Ctrl-B are ignored",
       {"1\x1a\x1c\t\x02"
        "2\r"},
       "a",
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"cursor and function keys are ignored",
       {"1", "\x1b[D", "\x1bOP", "\x1b[3~", "2\r"},
       "a",
       completeRun("12", k12Primes, k12Pairs),
       0},
      {"Ctrl-Z is a key at the key wait",
       {"12\r"},
       "\x1a",
       completeRun("12", k12Primes, k12Pairs),
       0},
      // Ctrl-Break while typing and at the key wait: acted on at once.
      {"Ctrl-Break while typing", {"12", "\x03"}, std::nullopt, {kPrompt + "12^C", ""}, 255},
      {"Ctrl-Break at the key wait",
       {"12\r"},
       "\x03",
       {kPrompt + "12", kWait, kPrimes, k12Primes, kPairs, k12Pairs, kEnd, "^C", ""},
       255},
  };
}

// Checks all 25 rows as written, the cursor at column 0 below the last row,
// the cleared screen's colours and the terminal settings.
void expectScreen(const TerminalSession& s, const std::vector<std::string>& screen) {
  for (int r = 0; r < 25; ++r) {
    const std::string expected = r < static_cast<int>(screen.size()) ? screen[r] : "";
    EXPECT_TRUE(matchesWithLocation(s.writtenRow(r), expected))
        << "row " << r << ": \"" << s.writtenRow(r) << "\", expected \"" << expected << "\"\n"
        << s.dump();
  }
  EXPECT_EQ(s.cursor(), std::make_pair(static_cast<int>(screen.size()) - 1, 0));
  // The cleared screen takes the terminal's own colours, blinking off.
  for (const auto& [row, col] : {std::pair{0, 0}, std::pair{24, 79}}) {
    const Cell c = s.cell(row, col);
    EXPECT_TRUE(c.defaultForeground && c.defaultBackground && !c.blink && !c.reverse)
        << row << "," << col;
  }
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// Starts factor4 and waits until it reads raw keys after its prompt.
void startTyping(TerminalSession& s) {
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
}

class Factor4Dialogue : public ::testing::TestWithParam<Dialogue> {};

TEST_P(Factor4Dialogue, ScreenRowsAndExitStatus) {
  const Dialogue& d = GetParam();
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  for (const std::string& keys : d.typed) {
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    s.type(keys);
  }
  if (d.key) {
    ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
    s.type(*d.key);
  }
  EXPECT_EQ(s.waitExit(), d.status) << s.dump();
  expectScreen(s, d.screen);
}

INSTANTIATE_TEST_SUITE_P(Factor4, Factor4Dialogue, ::testing::ValuesIn(dialogues()),
                         [](const ::testing::TestParamInfo<Dialogue>& info) {
                           return "case" + std::to_string(info.index);
                         });

// Ctrl-Break is acted on at the next console operation, after its own text:
// "^C" and a line end, exit status 255. The program is held from outside once
// the wait line is on the screen, and Ctrl-Break is pressed then. Held at the
// exit of the write that showed the wait line, the break comes during that
// operation and is acted on right after it, before the search. Held at its
// next system call, the break comes after the search of the large prime
// (which makes none), at the first system call of the report's console
// operations, or at the write that shows the report when the key wait
// begins (which of them depends on the build: a sanitizer's allocator makes
// calls of its own); it is acted on at the console operation it came in, so
// the screen holds the rows of the report up to there, at least the prime
// heading, then "^C".
TEST(Factor4Break, BetweenTheWaitLineAndThePrimeHeading) {
  E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD();
  using HoldAt = TerminalSession::HoldAt;
  const std::vector<std::string> report{
      kPrompt + "9999991", kWait, kPrimes, "9999991 ^ 1     ", kPairs, "", kEnd};
  for (const HoldAt where : {HoldAt::TheWrite, HoldAt::NextSystemCall}) {
    SCOPED_TRACE(where == HoldAt::TheWrite ? "while the wait line is written" : "after the search");
    TerminalSession s(PROGRAM_PATH);
    startTyping(s);
    ASSERT_TRUE(s.typeAndHoldOnceShown("9999991\r", kWait, where)) << s.dump();
    s.type("\x03");
    EXPECT_FALSE(s.showsNow(kPrimes)) << s.dump();
    s.letGo();
    ASSERT_EQ(s.waitExit(), 255) << s.dump();
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
    std::size_t rowsBefore = 2;  // the break at once: the prompt and the wait line
    if (where == HoldAt::NextSystemCall) {
      while (rowsBefore < report.size() && s.writtenRow(static_cast<int>(rowsBefore)) != "^C") {
        ++rowsBefore;
      }
      EXPECT_GE(rowsBefore, 3u) << "the search is not cut short: " << s.dump();
    }
    std::vector<std::string> screen(report.begin(),
                                    report.begin() + static_cast<std::ptrdiff_t>(rowsBefore));
    screen.insert(screen.end(), {"^C", ""});
    expectScreen(s, screen);
  }
}

// Ctrl-Z and Ctrl-\ pressed during the search neither stop nor end the
// process: they wait unseen like any key typed ahead, the report stands where
// it belongs, and the first of them is the key of the final wait. The program
// is held from outside once the wait line is on the screen, before it writes
// the prime heading, and the keys are typed then.
TEST(Factor4TypeAhead, SuspendAndQuitKeysDuringTheSearchAreKeys) {
  E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD();
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  ASSERT_TRUE(s.typeAndHoldOnceShown("9999991\r", kWait)) << s.dump();
  s.type("\x1a\x1c");
  EXPECT_FALSE(s.showsNow(kPrimes)) << s.dump();
  s.letGo();
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, completeRun("9999991", "9999991 ^ 1     ", ""));
}

// Stopped from outside (the keyboard's Ctrl-Z is only a key), the program hands
// the terminal back with its settings as before; continued, it shows its
// screen again and goes on with the line being typed.
TEST(Factor4JobControl, StopFromOutsideRestoresTheTerminalAndResumes) {
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  s.type("1");
  ASSERT_TRUE(s.waitForText(kPrompt + "1")) << s.dump();
  s.sendSignal(SIGTSTP);
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  s.resume();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  s.type("2\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, completeRun("12", k12Primes, k12Pairs));
}

// The first rows of N = 9699690's run are the ones that scrolled off, in order.
TEST(Factor4Scrolling, PromptAndHeadingsScrollOffTheTop) {
  TerminalSession s(PROGRAM_PATH);
  startTyping(s);
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  ASSERT_EQ(s.waitExit(), 0);
  const std::vector<std::string> all = allRowsOf9699690();
  const std::vector<std::string>& off = s.scrolledOff();
  ASSERT_GE(off.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(off.end() - 9, off.end()), firstRowsTrimmed(all, 9));
}

// Whatever stood on the screen before, and whatever colours were left set
// (here blinking on red), the run starts on a cleared screen in the
// terminal's default colours, at the top, and every cell stays in them.
TEST(Factor4ClearScreen, StartsOnACleanScreenInTheTerminalsColours) {
  TerminalSession s(afterAnOldColouredScreen(PROGRAM_PATH), SessionOptions{});
  startTyping(s);
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, completeRun("12", k12Primes, k12Pairs));
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const Cell c = s.cell(row, col);
      ASSERT_TRUE(c.defaultForeground && c.defaultBackground && !c.blink) << row << "," << col;
    }
  }
}

struct BesideATerminalCase {
  const char* name;
  std::string piped;  // standard input: never read while there is a terminal
  std::string typed;  // typed at the terminal
  std::optional<std::string> key;
  std::vector<std::string> screen;
  std::string output;  // standard output; "hhhh:hhhh" stands for the location
  int status;
};

// Names a case in failure messages.
void PrintTo(const BesideATerminalCase& c, std::ostream* os) {
  *os << c.name;
}

class Factor4BesideATerminal : public ::testing::TestWithParam<BesideATerminalCase> {};

// As `factor4 < in.txt > out.txt` from a shell: the dialogue goes straight to
// the terminal and the keys come from it; only the fatal error report goes to
// standard output, and the screen keeps none of it.
TEST_P(Factor4BesideATerminal, ScreenDirectReportOnStandardOutput) {
  const BesideATerminalCase& c = GetParam();
  SessionOptions options;
  options.standardInput = c.piped;
  options.captureOutput = true;
  TerminalSession s({PROGRAM_PATH}, options);
  startTyping(s);
  s.type(c.typed);
  if (c.key) {
    ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
    s.type(*c.key);
  }
  EXPECT_EQ(s.waitExit(), c.status) << s.dump();
  expectScreen(s, c.screen);
  EXPECT_TRUE(matchesWithLocation(s.capturedOutput(), c.output)) << s.capturedOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Factor4, Factor4BesideATerminal,
    ::testing::Values(BesideATerminalCase{"a complete run writes nothing to standard output",
                                          "abc\r", "12\r", "a",
                                          completeRun("12", k12Primes, k12Pairs), "", 0},
                      BesideATerminalCase{"the report of a malformed number",
                                          "12\r",
                                          "abc\r",
                                          std::nullopt,
                                          {kPrompt + "abc", ""},
                                          "Runtime error 106 at hhhh:hhhh.\r\n",
                                          106},
                      BesideATerminalCase{"the report of a number too large",
                                          "12\r",
                                          "1e39\r",
                                          std::nullopt,
                                          {kPrompt + "1e39", ""},
                                          "Runtime error 205 at hhhh:hhhh.\r\n",
                                          205}),
    [](const ::testing::TestParamInfo<BesideATerminalCase>& info) {
      return "case" + std::to_string(info.index);
    });

using expected::kEnd866;
using expected::kPairs866;
using expected::kPrimes866;
using expected::kPrompt866;
using expected::kWait866;

class Factor4Redirected : public ::testing::TestWithParam<RedirectedCase> {};

// Without a terminal the screen is standard output, byte for byte: the
// prompt, the echo of the typed line, the report, nothing added. The keys
// come from standard input; its end ends a line, reads as no number (0) before
// one, and counts as the key at the end.
TEST_P(Factor4Redirected, WritesExactlyTheCp866Bytes) {
  expectRedirectedRun(PROGRAM_PATH, GetParam());
}

const std::string kRunOf12 = kPrompt866 + "12\r\n" + kWait866 + kPrimes866 +
                             "2 ^ 2     3 ^ 1     \r\n" + kPairs866 + "2 * 6     3 * 4     \r\n" +
                             kEnd866;

INSTANTIATE_TEST_SUITE_P(
    Factor4, Factor4Redirected,
    ::testing::Values(
        RedirectedCase{"12, then the end of input", "12\n", kRunOf12, "", 0},
        RedirectedCase{"12 and a key", "12\ra", kRunOf12, "", 0},
        RedirectedCase{"12 without a line end", "12", kRunOf12, "", 0},
        RedirectedCase{"no input at all", "", kPrompt866 + "\r\n", "", 0},
        RedirectedCase{"blank lines, then the end", "\n  \n", kPrompt866 + "\r\n  \r\n\r\n", "", 0},
        RedirectedCase{"malformed", "abc\n",
                       kPrompt866 + "abc\r\nRuntime error 106 at hhhh:hhhh.\r\n", "", 106}),
    [](const ::testing::TestParamInfo<RedirectedCase>& info) {
      return "case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace e2e
