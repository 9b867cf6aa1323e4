// End-to-end tests of factor2 on an emulated 80 x 25 terminal: one table of
// dialogues, each typed as a person would (waiting for the prompt and for the
// program to read before each line, and for the key wait before the last
// key), compared row by row with the screen the program must leave and with
// its exit status; the terminal's settings must be as before the run. Further
// tests cover scrolling, keys typed ahead, Ctrl-C and Ctrl-Z, windows of other
// sizes and piped streams beside a terminal. A second table runs factor2
// without any terminal, with piped input and output, and compares the exact
// CP866 bytes it writes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using namespace expected;

// The key pressed at the key wait.
struct Key {
  std::string typed;                  // bytes typed as they are, or
  VTermKey pressed = VTERM_KEY_NONE;  // a key the emulator encodes
};

struct Dialogue {
  const char* name;
  std::vector<std::string> typed;   // typed in turn, each once the program reads
  std::optional<Key> key;           // pressed at the key wait; none: the run ends before
  std::vector<std::string> screen;  // rows from the top; the rest are empty
  int status;
};

void PrintTo(const Dialogue& d, std::ostream* os) {
  *os << d.name;
}

std::vector<std::string> endedAtRangeCheck(const std::string& typed) {
  return {kPrompt + typed};
}

const Key kEnter{"\r"}, kEscape{"\x1b"}, kLetterA{"a"}, kLetterZ{"z"};
const Key kF1{"", functionKey(1)};
const Key kLeftArrow{"", VTERM_KEY_LEFT};

std::vector<Dialogue> dialogues() {
  return {
      {"N = 12, then a",
       {"12\r"},
       kLetterA,
       completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"),
       97},
      {"N = 1, then Enter", {"1\r"}, kEnter, completeRun("1", "0 ^ 0", ""), 13},
      {"N = 1, then Ctrl-J", {"1\r"}, Key{"\n"}, completeRun("1", "0 ^ 0", ""), 10},
      {"N = 1, then a Cyrillic letter as its CP866 code",
       {"1\r"},
       Key{"в"},
       completeRun("1", "0 ^ 0", ""),
       0xA2},
      {"N = 12.5 as N = 1, then Escape", {"12.5\r"}, kEscape, completeRun("12.5", "0 ^ 0", ""), 27},
      {"N = 36, then F1",
       {"36\r"},
       kF1,
       completeRun("36", "2 ^ 2     3 ^ 2", "2 * 18     3 * 12     4 * 9     6 * 6"),
       0},
      {"N = 9999991, a prime, then a cursor key",
       {"9999991\r"},
       kLeftArrow,
       completeRun("9999991", "9999991 ^ 1", ""),
       0},
      {"N = 9999999: an 80-character pair line leaves an empty row",
       {"9999999\r"},
       kLetterZ,
       {kPrompt + "9999999", kWait, kPrimes, "3 ^ 2     239 ^ 1     4649 ^ 1", kPairs,
        "3 * 3333333     9 * 1111111     239 * 41841     717 * 13947     2151 * 4649", "", kEnd},
       122},
      {"N = 9699690 scrolls the screen",
       {"9699690\r"},
       kEnter,
       lastRows(allRowsOf9699690(), 25),
       13},
      {"12abc is read as 12 and abc never",
       {"12abc\r"},
       kLetterZ,
       completeRun("12abc", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"),
       122},
      {"the terminal's erase edits the line",
       {"13\x7f"
        "2\r"},
       kEnter,
       completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"),
       13},
      {"1,5 is read as 1", {"1,5\r"}, kEnter, completeRun("1,5", "0 ^ 0", ""), 13},
      {"an input line that ends in column 79 leaves an empty row",
       {"12" + std::string(35, 'x') + "\r"},
       kEnter,
       {kPrompt + "12" + std::string(35, 'x'), "", kWait, kPrimes, "2 ^ 2     3 ^ 1", kPairs,
        "2 * 6     3 * 4", kEnd},
       13},
      {"0.99999998 rounds to 1",
       {"0.99999998\r"},
       kEnter,
       completeRun("0.99999998", "0 ^ 0", ""),
       13},
      {"9999999.4 rounds to 9999999 and passes",
       {"9999999.4\r"},
       kEnter,
       {kPrompt + "9999999.4", kWait, kPrimes, "3 ^ 2     239 ^ 1     4649 ^ 1", kPairs,
        "3 * 3333333     9 * 1111111     239 * 41841     717 * 13947     2151 * 4649", "", kEnd},
       13},
      {"empty and blank lines are no answer",
       {"\r", "   \r", " 36\r"},
       kEnter,
       {kPrompt, "   ", " 36", kWait, kPrimes, "2 ^ 2     3 ^ 2", kPairs,
        "2 * 18     3 * 12     4 * 9     6 * 6", kEnd},
       13},
      {"10000000 ends the run", {"10000000\r"}, std::nullopt, endedAtRangeCheck("10000000"), 0},
      {"9999999.5 rounds to 10000000",
       {"9999999.5\r"},
       std::nullopt,
       endedAtRangeCheck("9999999.5"),
       0},
      {"0 ends the run", {"0\r"}, std::nullopt, endedAtRangeCheck("0"), 0},
      {"abc ends the run", {"abc\r"}, std::nullopt, endedAtRangeCheck("abc"), 0},
      {"a negative number ends the run", {"-12\r"}, std::nullopt, endedAtRangeCheck("-12"), 0},
      {"-INF ends the run", {"-INF\r"}, std::nullopt, endedAtRangeCheck("-INF"), 0},
      {"+INF ends the run", {"+INF\r"}, std::nullopt, endedAtRangeCheck("+INF"), 0},
      {"INF without a sign is no number", {"INF\r"}, std::nullopt, endedAtRangeCheck("INF"), 0},
      {".5 ends the run", {".5\r"}, std::nullopt, endedAtRangeCheck(".5"), 0},
      {"the end of input (Ctrl-D) ends the run", {"\x04"}, std::nullopt, endedAtRangeCheck(""), 0},
      {"-NAN: the floating-point error report",
       {"-NAN\r"},
       std::nullopt,
       {kPrompt + "-NAN", "Floating point error: Domain.", "Abnormal program termination"},
       3},
  };
}

class Factor2Dialogue : public ::testing::TestWithParam<Dialogue> {};

TEST_P(Factor2Dialogue, ScreenRowsAndExitStatus) {
  const Dialogue& d = GetParam();
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  for (const std::string& keys : d.typed) {
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    s.type(keys);
  }
  if (d.key) {
    ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput()) << s.dump();
    if (d.key->pressed != VTERM_KEY_NONE) {
      s.press(d.key->pressed);
    } else {
      s.type(d.key->typed);
    }
  }
  EXPECT_EQ(s.waitExit(), d.status) << s.dump();

  std::vector<std::string> expected = d.screen;
  for (std::string& row : expected) {
    row = trimmed(row);
  }
  expected.resize(25);
  EXPECT_EQ(s.rows(), expected) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  // The cleared screen takes the terminal's own colours, blinking off.
  for (const auto& [row, col] : {std::pair{0, 0}, std::pair{24, 79}}) {
    const Cell c = s.cell(row, col);
    EXPECT_TRUE(c.defaultForeground && c.defaultBackground && !c.blink && !c.reverse)
        << row << "," << col;
  }
}

INSTANTIATE_TEST_SUITE_P(Factor2, Factor2Dialogue, ::testing::ValuesIn(dialogues()),
                         [](const ::testing::TestParamInfo<Dialogue>& info) {
                           return "case" + std::to_string(info.index);
                         });

// The rows that scroll off the top are gone from the screen: the first nine of
// N = 9699690's run are those the terminal pushed out, in order.
TEST(Factor2Scrolling, PromptAndHeadingsScrollOffTheTop) {
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type("\r");
  ASSERT_EQ(s.waitExit(), 13);
  const std::vector<std::string> all = allRowsOf9699690();
  const std::vector<std::string>& off = s.scrolledOff();
  ASSERT_GE(off.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(off.end() - 9, off.end()), firstRowsTrimmed(all, 9));
}

// Ctrl-C during the line read and at the key wait ends the run as SIGINT does,
// after the terminal's settings (the raw mode the keys are read in) are put
// back; the shell's prompt then starts a row of its own.
TEST(Factor2Signals, KeyboardSignalsEndTheRunWithTheTerminalRestored) {
  struct Case {
    const char* name;
    const char* typed;  // typed at the prompt before the signal key
    bool atKeyWait;     // the signal key comes at the key wait instead
    const char* key;
    int signal;
    std::vector<std::string> screen;  // down to the cursor's row, at whose start it stands
  };
  const Case cases[] = {
      {"Ctrl-C at the prompt", "12", false, "\x03", SIGINT, {kPrompt + "12", ""}},
      {"Ctrl-C at the key wait", "12\r", true, "\x03", SIGINT,
       completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4")},
  };
  for (const Case& c : cases) {
    TerminalSession s(PROGRAM_PATH);
    ASSERT_TRUE(s.waitForText(kPrompt)) << c.name << s.dump();
    ASSERT_TRUE(s.waitUntilReading()) << c.name;
    s.type(c.typed);
    if (c.atKeyWait) {
      ASSERT_TRUE(s.waitForText(kEnd)) << c.name << s.dump();
      ASSERT_TRUE(s.waitForRawInput()) << c.name << s.dump();
    } else {
      ASSERT_TRUE(s.waitUntilReading()) << c.name;
    }
    s.type(c.key);
    EXPECT_EQ(s.waitExit(), 128 + c.signal) << c.name << s.dump();
    EXPECT_EQ(s.terminatingSignal(), c.signal) << c.name;
    std::vector<std::string> expected = c.screen;
    expected.resize(25);
    EXPECT_EQ(s.rows(), expected) << c.name << s.dump();
    EXPECT_EQ(s.cursor(), (std::pair{static_cast<int>(c.screen.size()) - 1, 0})) << c.name;
    EXPECT_TRUE(s.terminalRestored()) << c.name << ": " << s.settingsChange();
  }
}

// Ctrl-Z at the prompt gives the shell its terminal back as it was; `fg`
// draws the screen again, and the run goes on from the prompt.
TEST(Factor2Signals, SuspendAtThePromptAndGoOnAfterFg) {
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("\x1a");
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  s.resume();
  ASSERT_TRUE(s.waitForCursor(0, 43)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("36\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 97) << s.dump();
  std::vector<std::string> expected =
      completeRun("36", "2 ^ 2     3 ^ 2", "2 * 18     3 * 12     4 * 9     6 * 6");
  expected.resize(25);
  EXPECT_EQ(s.rows(), expected) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// Ctrl-Z and fg in the middle of the number: the screen drawn again shows the
// line kept so far, and the run reads it with what is typed after.
TEST(Factor2Signals, ResumedWithAKeptLineShowsIt) {
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput());
  s.type("12");
  ASSERT_TRUE(s.waitUntilReading());
  s.type("\x1a");
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  s.resume();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitForCursor(0, 45)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  EXPECT_EQ(s.row(0), kPrompt + "12") << s.dump();
  s.type("3\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 97) << s.dump();
  expectRows(s, completeRun("123", "3 ^ 1     41 ^ 1", "3 * 41"));
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// On a window of fewer rows the terminal's own scrolling shows the last rows
// written; after Ctrl-Z and `fg` the program draws those same rows again.
TEST(Factor2ShortWindow, SuspendAndResumeShowTheSameLastRows) {
  TerminalSession s(PROGRAM_PATH, 12, 80);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  const std::vector<std::string> all = allRowsOf9699690();
  std::vector<std::string> last12(all.end() - 12, all.end());
  for (std::string& row : last12) {
    row = trimmed(row);
  }
  ASSERT_EQ(s.rows(), last12) << s.dump();
  s.type("\x1a");  // Ctrl-Z
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  s.resume();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  EXPECT_EQ(s.rows(), last12) << s.dump();
  EXPECT_EQ(s.cursor(), (std::pair{11, 0}));
  s.type("\r");
  EXPECT_EQ(s.waitExit(), 13) << s.dump();
  EXPECT_EQ(s.rows(), last12) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// On a wider window the echo of a long input line wraps at column 80, as on
// the PC, and the rows that follow stand where the PC puts them.
TEST(Factor2WideWindow, RowsAfterALongInputLineStandWhereThePcPutsThem) {
  TerminalSession s(PROGRAM_PATH, 25, 120);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  const std::string typed = "12" + std::string(50, 'x');  // 95 columns with the prompt
  s.type(typed + "\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type("a");
  ASSERT_EQ(s.waitExit(), 97) << s.dump();
  std::vector<std::string> expected = completeRun(typed, "2 ^ 2     3 ^ 1", "2 * 6     3 * 4");
  expected[0] = kPrompt + "12" + std::string(35, 'x');
  expected.insert(expected.begin() + 1, std::string(15, 'x'));  // the input line's second row
  expected.resize(25);
  EXPECT_EQ(s.rows(), expected) << s.dump();
}

class Factor2Redirected : public ::testing::TestWithParam<RedirectedCase> {};

// Without a terminal the output is exactly the program's bytes: no echo, no
// escape sequences, CR LF line ends; the key comes from standard input.
TEST_P(Factor2Redirected, WritesExactlyTheCp866Bytes) {
  expectRedirectedRun(PROGRAM_PATH, GetParam());
}

const std::string& kRunOf12 = kRunOf12866;

INSTANTIATE_TEST_SUITE_P(
    Factor2, Factor2Redirected,
    ::testing::Values(
        RedirectedCase{"12 and the end of input", "12\n", kRunOf12, "", 0},
        RedirectedCase{"12 then the key a", "12\na", kRunOf12, "", 97},
        RedirectedCase{
            "1 without a line end", "1",
            kPrompt866 + kWait866 + kPrimes866 + "0 ^ 0     \r\n" + kPairs866 + "\r\n" + kEnd866,
            "", 0},
        RedirectedCase{"out of range", "10000000\n", kPrompt866, "", 0},
        RedirectedCase{"no input at all", "", kPrompt866, "", 0},
        RedirectedCase{"-NAN", "-NAN\n", kPrompt866,
                       "Floating point error: Domain.\r\nAbnormal program termination\r\n", 3},
        // However long the blanks or zeros before the number, it is read whole
        // and the next line's first byte is the key ('5', 53).
        RedirectedCase{"250 blanks, then 9999991", std::string(250, ' ') + "9999991\n5\n",
                       kPrompt866 + kWait866 + kPrimes866 + "9999991 ^ 1     \r\n" + kPairs866 +
                           "\r\n" + kEnd866,
                       "", 53},
        RedirectedCase{"300 blanks, then 12", std::string(300, ' ') + "12\n5\n", kRunOf12, "", 53},
        RedirectedCase{"12 with 298 leading zeros", std::string(298, '0') + "12\n5\n", kRunOf12, "",
                       53}),
    [](const ::testing::TestParamInfo<RedirectedCase>& info) {
      return "case" + std::to_string(info.index);
    });

// A redirected line is read as a stream: 40 MB of blanks before the number
// leave the peak memory within 1 MB of a short line's. The input is made by a
// shell pipeline, so that no process holds it whole; the peak is that of the
// shell and all it ran.
TEST(Factor2Redirected, ALongLineOfBlanksCostsNoMemory) {
  const auto peakWithBlanks = [](long blanks) {
    const std::string pipeline = "{ head -c " + std::to_string(blanks) +
                                 " /dev/zero | tr '\\0' ' '; printf '12\\n5\\n'; } | \"$0\"";
    const RedirectedResult r = runRedirected({"/bin/sh", "-c", pipeline, PROGRAM_PATH}, "");
    EXPECT_EQ(r.status, 53) << blanks << " blanks";
    EXPECT_TRUE(matchesWithLocation(r.output, kRunOf12)) << blanks << " blanks";
    return r.peakMemoryKiB;
  };
  const long shortLine = peakWithBlanks(0);
  const long longLine = peakWithBlanks(40'000'000);
  EXPECT_GT(shortLine, 0);
  EXPECT_LE(longLine, shortLine + 1024) << "KiB at the peak";
}

// Whatever stood on the screen before, in whatever colours were set, the run
// starts on a cleared screen in the terminal's default colours, at the top.
TEST(Factor2ClearScreen, StartsOnACleanScreenInTheTerminalsColours) {
  TerminalSession s(afterAnOldColouredScreen(PROGRAM_PATH), SessionOptions{});
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type("a");
  ASSERT_EQ(s.waitExit(), 97);
  std::vector<std::string> expected = completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4");
  expected.resize(25);
  EXPECT_EQ(s.rows(), expected) << s.dump();
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; col += 79) {
      const Cell c = s.cell(row, col);
      EXPECT_TRUE(c.defaultForeground && c.defaultBackground && !c.blink) << row << "," << col;
    }
  }
}

// Keys typed before the program reads them (here before it even starts: the
// shell takes the first line and leaves the rest waiting). The number is
// echoed after the prompt, as the PC's line input echoes keys from its
// keyboard buffer; a key typed ahead ends the key wait, Enter as 13 although
// the line mode it was typed in made it a LF.
TEST(Factor2TypeAhead, KeysTypedBeforeTheReadsCount) {
  struct Case {
    const char* keysAhead;  // typed after the number, before the key wait
    const char* keyAtWait;  // typed at the key wait, when nothing was typed ahead
    int status;
  };
  for (const Case& c : {Case{"", "a", 97}, Case{"\r", "", 13}, Case{"x", "", 'x'}}) {
    TerminalSession s({"/bin/sh", "-c", "read -r first; exec \"$0\"", PROGRAM_PATH},
                      SessionOptions{});
    s.type(std::string("go\r12\r") + c.keysAhead);
    if (*c.keyAtWait != '\0') {
      ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
      ASSERT_TRUE(s.waitForRawInput()) << s.dump();
      s.type(c.keyAtWait);
    }
    ASSERT_EQ(s.waitExit(), c.status) << c.status << s.dump();
    std::vector<std::string> expected = completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4");
    expected.resize(25);
    EXPECT_EQ(s.rows(), expected) << c.status << s.dump();
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

// As `echo 12 | factor2 > out.txt` from a shell: standard input and output stay
// the process's own, and the final key still comes from the terminal itself.
TEST(Factor2PipedBesideATerminal, ReadsTheKeyFromTheTerminal) {
  SessionOptions options;
  options.standardInput = "12abc\n";
  options.captureOutput = true;
  TerminalSession s({PROGRAM_PATH}, options);
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 97);
  EXPECT_EQ(s.capturedOutput(), kRunOf12);
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// A key typed while the wait line is up waits unseen, as in a keyboard buffer:
// the lists stand where they belong, and that key ends the final wait. The
// program is held from outside once the wait line is on the screen, before it
// writes the prime heading, and the key is typed then.
TEST(Factor2TypeAhead, AKeyTypedDuringTheComputationIsNotEchoed) {
  E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD();
  TerminalSession s(PROGRAM_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.typeAndHoldOnceShown("9999991\r", kWait)) << s.dump();
  s.type("x");
  EXPECT_FALSE(s.showsNow(kPrimes)) << s.dump();
  s.letGo();
  EXPECT_EQ(s.waitExit(), 'x') << s.dump();
  std::vector<std::string> expected = completeRun("9999991", "9999991 ^ 1", "");
  expected.resize(25);
  EXPECT_EQ(s.rows(), expected) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

}  // namespace
}  // namespace e2e
