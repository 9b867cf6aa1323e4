// End-to-end tests of factor1 on an emulated 80 x 25 terminal: one table of
// dialogues, each typed as a person would (waiting for the prompt, and for the
// program to wait for the next line), compared row by row with the screen the
// program must leave (it does not clear it: the run begins on the row the
// shell left), with the cursor's place and the exit status; the terminal's
// settings must be as before every run. Further tests cover long lists that
// wrap at 80 columns and scroll, a start in the middle of a row, a wider
// window, Ctrl-C, Ctrl-Z and fg (the kept line shown again), and runs
// without any terminal whose exact CP866 bytes are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "expected_screens.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using expected::expectRedirectedRun;
using expected::firstRowsTrimmed;
using expected::kPairs;
using expected::kPairs866;
using expected::kPrimes;
using expected::kPrimes866;
using expected::kPrompt;
using expected::kPrompt866;
using expected::kWait;
using expected::kWait866;
using expected::RedirectedCase;
using expected::screenRows;
using expected::trimmed;

const std::string kQuestion = "Введите любую цифру...";
const std::string kStop = "Stop - Program terminated.";
const std::string kLocationOfN = "PC = 0000: 0002; SS = 0000, FP = 0000, SP = 0000";
const std::string kLocationOfAnswer = "PC = 0000: 000A; SS = 0000, FP = 0000, SP = 0000";

// The error report's three rows under its empty row.
std::vector<std::string> reportRows(const std::string& className, int code, const char* status,
                                    const std::string& location) {
  char codeLine[64];
  std::snprintf(codeLine, sizeof codeLine, "  Error Code%5d, Status  %s", code, status);
  return {"? Error: " + className + " error in file USER", codeLine, location};
}

// A list line as the program writes it: the entries, the first one without
// its first character, and one closing blank; empty without entries.
std::string listLine(const std::vector<std::string>& entries) {
  std::string line;
  for (const std::string& e : entries) {
    line += e;
  }
  return line.empty() ? line : line.substr(1) + " ";
}

// The prime line of N by integer arithmetic (for primes below 1000000).
std::string primeLineOf(long N) {
  std::vector<std::string> entries;
  long x = N;
  for (long d = 2; x > 1; ++d) {
    long e = 0;
    while (x % d == 0) {
      x /= d;
      ++e;
    }
    if (e > 0) {
      char entry[64];
      std::snprintf(entry, sizeof entry, "%6ld. ^ %4ld.    ", d, e);
      entries.push_back(entry);
    }
  }
  return listLine(entries.empty() ? std::vector<std::string>{"     0. ^    0.    "} : entries);
}

// The pair line of N by integer arithmetic.
std::string pairLineOf(long N) {
  std::vector<std::string> entries;
  for (long i = 2; i * i <= N; ++i) {
    if (N % i == 0) {
      char entry[64];
      std::snprintf(entry, sizeof entry, "%6ld * %7ld.   ", i, N / i);
      entries.push_back(entry);
    }
  }
  return listLine(entries);
}

// The rows of one line on the 80-column screen; a line of exactly 80
// characters (or a multiple) leaves the cursor on an empty row below it, and
// an empty line is one empty row.
std::vector<std::string> rowsOf(const std::string& line) {
  std::vector<std::string> rows = screenRows(line);
  if (line.empty() || line.size() % 80 == 0) {
    rows.push_back("");
  }
  return rows;
}

// Every row of a complete run from the empty first row down to the stop line.
std::vector<std::string> completeRun(const std::string& typed, const std::string& primeLine,
                                     const std::string& pairLine, const std::string& answer = "5") {
  std::vector<std::string> rows{"", kPrompt + typed, kWait, kPrimes};
  for (const std::string& r : rowsOf(primeLine)) {
    rows.push_back(r);
  }
  rows.push_back(kPairs);
  for (const std::string& r : rowsOf(pairLine)) {
    rows.push_back(r);
  }
  rows.insert(rows.end(), {kQuestion, answer, kStop});
  return rows;
}

std::vector<std::string> runOf(long N, const std::string& typed) {
  return completeRun(typed, primeLineOf(N), pairLineOf(N));
}

std::vector<std::string> runOf(long N) {
  return runOf(N, std::to_string(N));
}

std::vector<std::string> outOfRange(const std::string& typed) {
  return {"", kPrompt + typed, kStop};
}

// A run whose read of N fails: the report under an empty row.
std::vector<std::string> failedN(const std::string& typed, const std::string& className, int code,
                                 const char* status) {
  std::vector<std::string> rows{"", kPrompt + typed, ""};
  for (const std::string& r : reportRows(className, code, status, kLocationOfN)) {
    rows.push_back(r);
  }
  return rows;
}

// A run of N = 12 whose closing answer fails.
std::vector<std::string> failedAnswer(const std::string& answer, const std::string& className,
                                      int code, const char* status) {
  std::vector<std::string> rows = runOf(12);
  rows.back() = "";  // the empty row of the report instead of the stop line
  rows[rows.size() - 2] = answer;
  for (const std::string& r : reportRows(className, code, status, kLocationOfAnswer)) {
    rows.push_back(r);
  }
  return rows;
}

struct Dialogue {
  const char* name;
  std::vector<std::string> typed;  // pieces typed in turn, each once the program reads
  std::vector<std::string> rows;   // from the top; the cursor stands at column 0 below them
  int status;
};

void PrintTo(const Dialogue& d, std::ostream* os) {
  *os << d.name;
}

std::vector<Dialogue> dialogues() {
  const std::string k12Primes = "    2. ^    2.         3. ^    1.";
  const std::string k12Pairs = "    2 *       6.        3 *       4.";
  std::vector<std::string> emptyFirst = {"", kPrompt, "12", kWait};
  {
    const std::vector<std::string> rest = runOf(12);
    emptyFirst.insert(emptyFirst.end(), rest.begin() + 3, rest.end());
  }
  return {
      {"N = 12", {"12\r", "5\r"}, completeRun("12", k12Primes + " ", k12Pairs + " "), 0},
      {"N = 1: slot 1 empty, an empty row under the pair heading",
       {"1\r", "5\r"},
       completeRun("1", "    0. ^    0.     ", ""),
       0},
      {"N = 12.5 as N = 1", {"12.5\r", "5\r"}, completeRun("12.5", "    0. ^    0.     ", ""), 0},
      {"N = 2", {"2\r", "5\r"}, completeRun("2", "    2. ^    1.     ", ""), 0},
      {"N = 36: an 80-character pair line leaves an empty row",
       {"36\r", "5\r"},
       {"", kPrompt + "36", kWait, kPrimes, "    2. ^    2.         3. ^    2.", kPairs,
        "    2 *      18.        3 *      12.        4 *       9.        6 *       6.", "",
        kQuestion, "5", kStop},
       0},
      {"N = 9999999: the pair line wraps once",
       {"9999999\r", "5\r"},
       {"", kPrompt + "9999999", kWait, kPrimes,
        "    3. ^    2.       239. ^    1.      4649. ^    1.", kPairs,
        "    3 * 3333333.        9 * 1111111.      239 *   41841.      717 *   13947.",
        " 2151 *    4649.", kQuestion, "5", kStop},
       0},
      {"N = 99991: the dropped character is the field's blank",
       {"99991\r", "5\r"},
       completeRun("99991", "99991. ^    1.     ", ""),
       0},
      {"N = 999983: a six-digit prime entry is written whole",
       {"999983\r", "5\r"},
       completeRun("999983", "999983. ^    1.     ", ""),
       0},
      {"N = 9999991: a seven-digit prime is seven asterisks, written whole",
       {"9999991\r", "5\r"},
       completeRun("9999991", "******* ^    1.     ", ""),
       0},
      {"N = 2000006: asterisks for 1000003 as prime, the field of 8 filled as co-factor",
       {"2000006\r", "5\r"},
       completeRun("2000006", "    2. ^    1.    ******* ^    1.     ", "    2 * 1000003.    "),
       0},
      {"N = 8388608: exponent 23, a pair line of 220 characters",
       {"8388608\r", "5\r"},
       runOf(8388608),
       0},
      {"9999999.4 rounds to 9999999", {"9999999.4\r", "5\r"}, runOf(9999999, "9999999.4"), 0},
      {"0.99999998 rounds to 1", {"0.99999998\r", "5\r"}, runOf(1, "0.99999998"), 0},
      {"12 5 is read as 12, and the answer on a line of its own",
       {"12 5\r", "7\r"},
       completeRun("12 5", k12Primes + " ", k12Pairs + " ", "7"),
       0},
      {"12,5 is read as 12", {"12,5\r", "5\r"}, runOf(12, "12,5"), 0},
      {"3*12 is read as 12", {"3*12\r", "5\r"}, runOf(12, "3*12"), 0},
      {"1.2D1 is read as 12", {"1.2D1\r", "5\r"}, runOf(12, "1.2D1"), 0},
      {"the terminal's erase edits the line",
       {"13\x7f"
        "2\r",
        "5\r"},
       runOf(12, "12"),
       0},
      {"an empty line at the prompt waits for the next one", {"\r", "12\r", "5\r"}, emptyFirst, 0},
      {"an input line that ends in column 79 leaves an empty row",
       {"12 " + std::string(34, 'x') + "\r", "5\r"},
       [] {
         std::vector<std::string> rows = runOf(12, "12 " + std::string(34, 'x'));
         rows.insert(rows.begin() + 2, "");
         return rows;
       }(),
       0},
      {"the answer 16#FF",
       {"12\r", "16#FF\r"},
       completeRun("12", k12Primes + " ", k12Pairs + " ", "16#FF"),
       0},
      {"the answer -7",
       {"12\r", "-7\r"},
       completeRun("12", k12Primes + " ", k12Pairs + " ", "-7"),
       0},
      {"10000000 ends the run at the range check", {"10000000\r"}, outOfRange("10000000"), 0},
      {"9999999.5 rounds to 10000000", {"9999999.5\r"}, outOfRange("9999999.5"), 0},
      {"0 ends the run", {"0\r"}, outOfRange("0"), 0},
      {"-5 ends the run", {"-5\r"}, outOfRange("-5"), 0},
      {"a comma alone is a null value", {",\r"}, outOfRange(","), 0},
      {"a slash alone is a null value", {"/\r"}, outOfRange("/"), 0},
      {"1.5-3 is 0.0015", {"1.5-3\r"}, outOfRange("1.5-3"), 0},
      {"abc: the Data format report", {"abc\r"}, failedN("abc", "Data format", 1236, "000E"), 1},
      {"1e39: beyond binary32", {"1e39\r"}, failedN("1e39", "Data format", 1236, "000E"), 1},
      {"a sign alone is no number", {"+\r"}, failedN("+", "Data format", 1236, "000E"), 1},
      {"a point alone is no number", {".\r"}, failedN(".", "Data format", 1236, "000E"), 1},
      {"a text in apostrophes", {"'abc'\r"}, failedN("'abc'", "List directed", 1283, "0011"), 1},
      {"a repeat count that is no whole number",
       {"x*12\r"},
       failedN("x*12", "List directed", 1283, "0011"),
       1},
      {"a typed line keeps 127 of 133 characters (longer ones come only redirected)",
       {std::string(133, '1') + "\r"},
       [] {
         std::vector<std::string> rows = failedN("", "Data format", 1236, "000E");
         // The prompt's 43 characters and 37 digits fill the first row.
         rows[1] = kPrompt + std::string(37, '1');
         rows.insert(rows.begin() + 2, {std::string(80, '1'), std::string(10, '1')});
         return rows;
       }(),
       1},
      {"Ctrl-D at the prompt: the Operation report",
       {"\x04"},
       [] {
         std::vector<std::string> rows = failedN("", "Operation", 1298, "0003");
         rows.erase(rows.begin() + 2);  // the cursor stood after the prompt
         return rows;
       }(),
       1},
      {"Ctrl-D after an empty line", {"\r", "\x04"}, failedN("", "Operation", 1298, "0003"), 1},
      {"the answer x", {"12\r", "x\r"}, failedAnswer("x", "Data format", 1274, "000E"), 1},
      {"the answer 1.5", {"12\r", "1.5\r"}, failedAnswer("1.5", "Data format", 1274, "000E"), 1},
      {"Ctrl-D at the closing question",
       {"12\r", "\x04"},
       [] {
         std::vector<std::string> rows = failedAnswer("", "Operation", 1298, "0003");
         rows.erase(rows.end() - 4);  // the cursor stood at the start of its row
         return rows;
       }(),
       1},
  };
}

class Factor1Dialogue : public ::testing::TestWithParam<Dialogue> {};

// Checks all 25 rows, the cursor at column 0 below the last row, and the
// terminal settings.
void expectScreen(const TerminalSession& s, const std::vector<std::string>& rows) {
  std::vector<std::string> expected = rows;
  for (std::string& row : expected) {
    row = trimmed(row);
  }
  const auto cursorRow = static_cast<int>(expected.size());
  if (expected.size() > 24) {
    expected.erase(expected.begin(), expected.end() - 24);
  }
  expected.resize(25);
  EXPECT_EQ(s.rows(), expected) << s.dump();
  EXPECT_EQ(s.cursor(), (std::pair{std::min(cursorRow, 24), 0})) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

TEST_P(Factor1Dialogue, ScreenRowsAndExitStatus) {
  const Dialogue& d = GetParam();
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  for (const std::string& keys : d.typed) {
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    s.type(keys);
  }
  EXPECT_EQ(s.waitExit(), d.status) << s.dump();
  expectScreen(s, d.rows);
}

INSTANTIATE_TEST_SUITE_P(Factor1, Factor1Dialogue, ::testing::ValuesIn(dialogues()),
                         [](const ::testing::TestParamInfo<Dialogue>& info) {
                           return "case" + std::to_string(info.index);
                         });

// N = 9699690: a prime line of 152 characters (two rows) and a pair line of
// 2540 (32 rows) scroll the screen; the rows that went off the top are the
// run's first ones, in order.
TEST(Factor1LongLists, WrapAt80ColumnsAndScroll) {
  const std::vector<std::string> all = runOf(9699690);
  ASSERT_EQ(primeLineOf(9699690).size(), 152u);
  ASSERT_EQ(pairLineOf(9699690).size(), 2540u);
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kQuestion)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("5\r");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, all);
  const std::vector<std::string>& off = s.scrolledOff();
  const std::size_t gone = all.size() + 1 - 25;
  ASSERT_GE(off.size(), gone);
  EXPECT_EQ(std::vector<std::string>(off.end() - static_cast<long>(gone), off.end()),
            firstRowsTrimmed(all, gone));
}

// The shell may leave the cursor after text in its row: the first line end
// ends that row, and every row after it stands where it belongs.
TEST(Factor1Start, InTheMiddleOfARow) {
  TerminalSession s({"/bin/sh", "-c", "printf 'old row\\nabc'; exec \"$0\"", PROGRAM_PATH},
                    SessionOptions{});
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("36\r");
  ASSERT_TRUE(s.waitForText(kQuestion)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("5\r");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  std::vector<std::string> rows = runOf(36);
  rows.front() = "abc";
  rows.insert(rows.begin(), "old row");
  expectScreen(s, rows);
}

// On a wider window the console still wraps the long lists at 80 columns.
TEST(Factor1WideWindow, ListsWrapAt80Columns) {
  TerminalSession s(PROGRAM_PATH, 25, 120);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kQuestion)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("5\r");
  ASSERT_EQ(s.waitExit(), 0) << s.dump();
  expectScreen(s, runOf(9699690));
}

// Ctrl-C at the prompt and at the closing question ends the run by SIGINT,
// with the terminal restored; factor1 installs nothing of its own for it.
TEST(Factor1Signals, CtrlCEndsTheRunWithTheTerminalRestored) {
  for (const bool atQuestion : {false, true}) {
    TerminalSession s(PROGRAM_PATH);
    ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
    ASSERT_TRUE(s.waitUntilReading());
    if (atQuestion) {
      s.type("12\r");
      ASSERT_TRUE(s.waitForText(kQuestion)) << s.dump();
      ASSERT_TRUE(s.waitUntilReading());
    }
    s.type("\x03");
    EXPECT_EQ(s.waitExit(), 128 + SIGINT) << s.dump();
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

// Ctrl-Z (the PC's end-of-input key) suspends the run here; after `fg` the
// run goes on from the read it stood in.
TEST(Factor1Signals, CtrlZSuspendsAndTheRunGoesOnAfterFg) {
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("\x1a");
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  s.resume();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kQuestion)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("5\r");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  EXPECT_TRUE(s.waitForText(kStop)) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// Ctrl-Z and fg in the middle of the number: the run does not own the screen
// above its start, so the prompt's rows with the line kept so far are
// written again on a fresh row (the suspension ended the row), the cursor
// after them; the line goes on there and is read whole, as it stands on
// the screen. A line that wraps past column 79 comes back on its two rows.
// A SIGCONT that follows no suspension leaves the screen as it is.
TEST(Factor1Signals, ResumedWithAKeptLineShowsItAgain) {
  struct Case {
    const char* name;
    bool suspended;                     // Ctrl-Z and fg; else SIGCONT alone
    std::string kept;                   // typed before Ctrl-Z
    std::string rest;                   // typed after fg, Enter included
    std::vector<std::string> lineRows;  // the rows of the prompt and the kept line
    std::pair<int, int> cursorAfterResume;
    long N;
  };
  const std::string blanks(40, ' ');
  const Case cases[] = {
      {"12, then 3", true, "12", "3\r", {kPrompt + "12"}, {2, 45}, 123},
      {"a line on two rows",
       true,
       "12" + blanks + "5",
       "\r",
       {kPrompt + "12" + blanks.substr(0, 35), blanks.substr(35) + "5"},
       {4, 6},
       12},
      {"SIGCONT alone",
       false,
       "12" + blanks + "5",
       "\r",
       {kPrompt + "12" + blanks.substr(0, 35), blanks.substr(35) + "5"},
       {2, 6},
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession s(PROGRAM_PATH);
    ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput());
    s.type(c.kept);
    ASSERT_TRUE(s.waitUntilReading());
    if (c.suspended) {
      s.type("\x1a");
      ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
      s.resume();
      ASSERT_TRUE(s.waitForRawInput()) << s.dump();
    } else {
      s.sendSignal(SIGCONT);
    }
    ASSERT_TRUE(s.waitUntilReading());
    ASSERT_EQ(s.cursor(), c.cursorAfterResume) << s.dump();
    s.type(c.rest);
    ASSERT_TRUE(s.waitForText(kQuestion)) << s.dump();
    ASSERT_TRUE(s.waitUntilReading());
    s.type("5\r");
    ASSERT_EQ(s.waitExit(), 0) << s.dump();
    // The line's rows before the suspension, then again with the rest typed.
    std::vector<std::string> rows = runOf(c.N);
    rows.erase(rows.begin() + 1);
    std::vector<std::string> line = c.lineRows;
    line.back() += c.rest.substr(0, c.rest.size() - 1);
    rows.insert(rows.begin() + 1, line.begin(), line.end());
    if (c.suspended) {
      rows.insert(rows.begin() + 1, c.lineRows.begin(), c.lineRows.end());
    }
    expectScreen(s, rows);
  }
}

class Factor1Redirected : public ::testing::TestWithParam<RedirectedCase> {};

// Without a terminal the output is exactly the program's bytes: no echo, CR
// LF line ends, every list on one line however long.
TEST_P(Factor1Redirected, WritesExactlyTheCp866Bytes) {
  expectRedirectedRun(PROGRAM_PATH, GetParam());
}

const std::string kQuestion866 =
    "\x82\xa2\xa5\xa4\xa8\xe2\xa5 \xab\xee\xa1\xe3\xee \xe6\xa8\xe4\xe0\xe3...\r\n";
const std::string kStart866 = "\r\n" + kPrompt866;
const std::string kStop866 = "Stop - Program terminated.\r\n";

// The bytes of a run up to the closing question's line end.
std::string runUpToTheAnswer866(long N) {
  return kStart866 + kWait866 + kPrimes866 + primeLineOf(N) + "\r\n" + kPairs866 + pairLineOf(N) +
         "\r\n" + kQuestion866;
}

std::string report866(const std::string& className, int code, const char* status,
                      const std::string& location) {
  std::string bytes = "\r\n";
  for (const std::string& line : reportRows(className, code, status, location)) {
    bytes += line + "\r\n";
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Factor1, Factor1Redirected,
    ::testing::Values(
        RedirectedCase{"12 and the answer", "12\n5\n", runUpToTheAnswer866(12) + kStop866, "", 0},
        RedirectedCase{"CR LF line ends", "12\r\n5\r\n", runUpToTheAnswer866(12) + kStop866, "", 0},
        RedirectedCase{"an answer without a line end", "12\n5", runUpToTheAnswer866(12) + kStop866,
                       "", 0},
        RedirectedCase{"blank lines before each value", "\n \n1\n\n\t\n5\n",
                       runUpToTheAnswer866(1) + kStop866, "", 0},
        RedirectedCase{"N = 1: the empty pair line", "1\n5\n",
                       kStart866 + kWait866 + kPrimes866 + "    0. ^    0.     \r\n" + kPairs866 +
                           "\r\n" + kQuestion866 + kStop866,
                       "", 0},
        RedirectedCase{"N = 9699690: lists of 152 and 2540 characters on one line each",
                       "9699690\n5\n", runUpToTheAnswer866(9699690) + kStop866, "", 0},
        RedirectedCase{"out of range", "10000000\n", kStart866 + kStop866, "", 0},
        RedirectedCase{"the end of input before N", "",
                       kStart866 + report866("Operation", 1298, "0003", kLocationOfN), "", 1},
        RedirectedCase{
            "the end of input before the answer: 12 5 leaves no answer", "12 5\n",
            runUpToTheAnswer866(12) + report866("Operation", 1298, "0003", kLocationOfAnswer), "",
            1},
        RedirectedCase{"abc", "abc\n",
                       kStart866 + report866("Data format", 1236, "000E", kLocationOfN), "", 1},
        RedirectedCase{"a line of 133 characters", std::string(133, ' ') + "\n12\n5\n",
                       kStart866 + report866("Data format", 1273, "000E", kLocationOfN), "", 1},
        RedirectedCase{"a line of 132 characters", "12" + std::string(130, ' ') + "\n5\n",
                       runUpToTheAnswer866(12) + kStop866, "", 0},
        RedirectedCase{
            "the answer x", "12\nx\n",
            runUpToTheAnswer866(12) + report866("Data format", 1274, "000E", kLocationOfAnswer), "",
            1}),
    [](const ::testing::TestParamInfo<RedirectedCase>& info) {
      return "case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace e2e
