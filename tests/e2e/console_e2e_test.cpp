// End-to-end tests of the text console under the programs, on the emulated
// terminal at the window sizes they need: the console's line mode (factor2's
// line read) with keys typed ahead, in bursts, before the program started and
// with the shell's line editor holding the terminal, with tabs, with
// characters the console has no code for and with the terminal's editing
// keys; the fold of windows narrower than 80 columns (factor4 erasing at the
// window's last column, the redraw after Ctrl-Z and fg); wider and taller
// windows; windows that change their size during a run; and redirected input
// that never ends or whose lines are far longer than a reader needs.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using namespace expected;

// Rows as a window `width` columns wide shows them: each cut into pieces of
// that many characters (UTF-8), an empty row staying one row.
std::vector<std::string> folded(const std::vector<std::string>& rows, std::size_t width) {
  std::vector<std::string> out;
  for (const std::string& row : rows) {
    std::string piece;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool starts = (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
      if (starts && characters == width) {
        out.push_back(piece);
        piece.clear();
        characters = 0;
      }
      piece += row[i];
      characters += starts ? 1 : 0;
    }
    out.push_back(piece);
  }
  return out;
}

// factor2's screen after the input line `typed` was read as 12.
std::vector<std::string> runOf12(const std::string& typed) {
  return {kPrompt + typed, kWait, kPrimes, "2 ^ 2     3 ^ 1", kPairs, "2 * 6     3 * 4", kEnd};
}

// factor2's screen after 9999999: its pair line fills 80 columns, so the PC
// leaves an empty row after it.
std::vector<std::string> runOf9999999() {
  return {kPrompt + "9999999",
          kWait,
          kPrimes,
          "3 ^ 2     239 ^ 1     4649 ^ 1",
          kPairs,
          "3 * 3333333     9 * 1111111     239 * 41841     717 * 13947     2151 * 4649",
          "",
          kEnd};
}

// A run of a program started by `argv`, typed at in turn: `ahead` at once
// (before the prompt can be there), `atPrompt` once the prompt is shown and
// the program reads, then `key` at the key wait.
struct TypingCase {
  const char* name;
  std::vector<std::string> argv;
  termios settings;
  std::string ahead;
  std::string atPrompt;
  std::optional<std::string> key;
  std::vector<std::string> screen;
  int status;
};

// The terminal as a shell's line editor holds it: no echo, no line mode, and
// CR not turned into LF.
termios lineEditorSettings() {
  termios t = cookedSettings();
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  return t;
}

// Keys reach factor2's line mode however and whenever they are typed; what it
// takes is echoed where the read stands, and the screen is what the console's
// model holds.
TEST(ConsoleLineMode, KeysTypedAheadInBurstsAndEdited) {
  const std::string factor2 = FACTOR2_PATH;
  const std::vector<std::string> self{factor2};
  // Like `factor2; echo done` typed at a shell prompt with "12" and Enter
  // typed at once after it: the shell's line editor takes its own line only.
  const std::vector<std::string> afterTheShellsLineEditor{
      "/bin/sh", "-c",
      "dd bs=1 count=3 >/dev/null 2>&1; stty icrnl icanon echo; \"$0\"; echo \"done $?\"", factor2};
  // The shell reads its line in the terminal's line mode and leaves the rest.
  const std::vector<std::string> afterAShellRead{"/bin/sh", "-c", "read -r first; exec \"$0\"",
                                                 factor2};
  const TypingCase cases[] = {
      {"12 and Enter typed while the shell's line editor held the terminal",
       afterTheShellsLineEditor, lineEditorSettings(), "go\r12\r", "", "a",
       [] {
         std::vector<std::string> rows = runOf12("12");
         rows.push_back("done 97");
         return rows;
       }(),
       0},
      {"a burst: the number, Enter and the final key at once",
       self,
       cookedSettings(),
       "",
       "9999991\rx",
       std::nullopt,
       {kPrompt + "9999991", kWait, kPrimes, "9999991 ^ 1", kPairs, "", kEnd},
       'x'},
      {"a line begun before the program started and finished at the prompt", afterAShellRead,
       cookedSettings(), "go\r1", "2\r", "a", runOf12("12"), 97},
      {"a tab is shown as blanks up to the next tab stop", self, cookedSettings(), "", "\t12\r",
       "a", runOf12("     12"), 97},
      {"an erased tab takes its blanks with it", self, cookedSettings(), "",
       "\t\x7f"
       "12\r",
       "a", runOf12("12"), 97},
      {"a double-width character has no code and is not taken", self, cookedSettings(), "",
       "1\xe4\xb8\xad"
       "2\r",
       "a", runOf12("12"), 97},
      {"the terminal's kill and word-erase keys", self, cookedSettings(), "",
       "99\x15"
       "1 99\x17\x17"
       "12\r",
       "a", runOf12("12"), 97},
      {"the end-of-input key after text hands the line over without a line end",
       self,
       cookedSettings(),
       "",
       "12\x04",
       "a",
       {kPrompt + "12" + kWait, kPrimes, "2 ^ 2     3 ^ 1", kPairs, "2 * 6     3 * 4", kEnd},
       97},
  };
  for (const TypingCase& c : cases) {
    SessionOptions options;
    options.settings = c.settings;
    TerminalSession s(c.argv, options);
    if (!c.ahead.empty()) {
      s.type(c.ahead);
    }
    ASSERT_TRUE(s.waitForText(kPrompt)) << c.name << s.dump();
    if (!c.atPrompt.empty()) {
      ASSERT_TRUE(s.waitUntilReading()) << c.name;
      s.type(c.atPrompt);
    }
    if (c.key) {
      ASSERT_TRUE(s.waitForText(kEnd)) << c.name << s.dump();
      ASSERT_TRUE(s.waitForRawInput()) << c.name;
      s.type(*c.key);
    }
    EXPECT_EQ(s.waitExit(), c.status) << c.name << s.dump();
    SCOPED_TRACE(c.name);
    expectRows(s, c.screen);
  }
}

// factor2 on windows of other sizes: narrower ones fold every row at their
// width (an 80-character row in two window rows, the PC's empty row after it
// kept), wider ones wrap at column 80 as the PC does.
TEST(ConsoleWindows, Factor2RowsOnNarrowerAndWiderWindows) {
  struct Case {
    const char* name;
    int rows, cols;
    std::string typed;
    std::vector<std::string> screen;
  };
  const std::string x35(35, 'x');
  std::vector<std::string> longLine = runOf12("12" + x35);
  longLine.insert(longLine.begin() + 1, "");
  std::vector<std::string> wide = runOf12("12" + x35);
  wide.insert(wide.begin() + 1, std::string(15, 'x'));
  const Case cases[] = {
      {"60 x 25: an 80-character input row and the empty row after it", 25, 60, "12" + x35,
       folded(longLine, 60)},
      {"60 x 20: the 80-character pair line in two window rows", 20, 60, "9999999",
       folded(runOf9999999(), 60)},
      {"120 x 40: a long input line wraps at column 80", 40, 120, "12" + x35 + std::string(15, 'x'),
       wide},
  };
  for (const Case& c : cases) {
    TerminalSession s(FACTOR2_PATH, c.rows, c.cols);
    ASSERT_TRUE(s.waitForText(kPrompt)) << c.name << s.dump();
    ASSERT_TRUE(s.waitUntilReading()) << c.name;
    s.type(c.typed + "\r");
    ASSERT_TRUE(s.waitForText(kEnd)) << c.name << s.dump();
    ASSERT_TRUE(s.waitForRawInput()) << c.name;
    s.type("a");
    EXPECT_EQ(s.waitExit(), 97) << c.name << s.dump();
    SCOPED_TRACE(c.name);
    expectRows(s, c.screen);
    EXPECT_EQ(s.cursor(), (std::pair{static_cast<int>(c.screen.size()), 0}));
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

// On a 60 x 20 window Ctrl-Z and fg draw every row again folded as before,
// the second part of the 80-character pair line included.
TEST(ConsoleWindows, SuspendAndFgOnANarrowWindowDrawTheFoldedRows) {
  TerminalSession s(FACTOR2_PATH, 20, 60);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("9999999\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput());
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  const std::vector<std::string> screen = folded(runOf9999999(), 60);
  expectRows(s, screen);
  s.type("\x1a");
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  s.resume();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  expectRows(s, screen);
  EXPECT_EQ(s.cursor(), (std::pair{static_cast<int>(screen.size()), 0}));
  s.type("a");
  EXPECT_EQ(s.waitExit(), 97) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// factor4's Backspace after a character in the last column of a 60-column
// window erases that character, not the one before it, and the cursor stays
// on its cell; the line then goes on there.
TEST(ConsoleWindows, Factor4EraseAtANarrowWindowsLastColumn) {
  TerminalSession s(FACTOR4_PATH, 20, 60);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  const std::string typed = "2." + std::string(14, '0');  // columns 43 to 58
  s.type(typed + "7");
  ASSERT_TRUE(s.waitForText(kPrompt + typed + "7")) << s.dump();
  s.type("\x7f");
  ASSERT_TRUE(s.waitForText(kPrompt + typed + " ")) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  EXPECT_EQ(s.cell(0, 58).text, "0");
  EXPECT_EQ(s.cursor(), (std::pair{0, 59}));
  EXPECT_EQ(s.row(1), "");
  s.type("0\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  expectRows(s, {kPrompt + typed + "0", kWait, kPrimes, "2 ^ 1", kPairs, "", kEnd});
  EXPECT_EQ(s.cursor(), (std::pair{7, 0}));
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// A window that changes its size during a run gets the screen drawn again at
// once for its new size, the cursor where the model has it: enlarged, the
// rows stand unfolded at the top left and the program's scrolling stays in
// its 25 rows; made smaller, the rows fold at the new width.
TEST(ConsoleResize, Factor2EnlargedAtThePromptScrollsInItsOwnRows) {
  TerminalSession s(FACTOR2_PATH, 20, 60);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("9699690");
  ASSERT_TRUE(s.waitForText(kPrompt + "9699690")) << s.dump();
  s.resize(40, 100);
  ASSERT_TRUE(s.waitForCursor(0, 50)) << s.dump();
  ASSERT_TRUE(s.waitForText(kPrompt + "9699690")) << s.dump();
  s.type("\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  // 34 rows were written: the first 9 scrolled off the program's 25 rows,
  // and the window's rows below them stay empty.
  EXPECT_EQ(s.row(23), kEnd) << s.dump();
  EXPECT_EQ(s.cursor(), (std::pair{24, 0}));
  for (int r = 24; r < 40; ++r) {
    EXPECT_EQ(s.row(r), "") << r << s.dump();
  }
  EXPECT_EQ(s.row(0).substr(0, 11), "30 * 323323") << s.dump();  // the 10th row
  s.type("a");
  EXPECT_EQ(s.waitExit(), 97) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// A narrow and tall window: the folded rows scroll inside the program's 25
// rows of the window, each 80-character row as its two window rows.
TEST(ConsoleWindows, Factor2ScrollsFoldedRowsInsideItsOwnRows) {
  TerminalSession s(FACTOR2_PATH, 40, 60);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
  const std::string lastFullPairRow =
      "2618 * 3705     2717 * 3570     2730 * 3553     2805 * 3458     2926 * 3315     ";
  EXPECT_EQ(s.row(20), trimmed(lastFullPairRow.substr(0, 60))) << s.dump();
  EXPECT_EQ(s.row(21), trimmed(lastFullPairRow.substr(60))) << s.dump();
  EXPECT_EQ(s.row(22), "3003 * 3230     3094 * 3135") << s.dump();
  EXPECT_EQ(s.row(23), kEnd) << s.dump();
  EXPECT_EQ(s.cursor(), (std::pair{24, 0}));
  for (int r = 24; r < 40; ++r) {
    EXPECT_EQ(s.row(r), "") << r << s.dump();
  }
  s.type("a");
  EXPECT_EQ(s.waitExit(), 97) << s.dump();
}

TEST(ConsoleResize, Factor2MadeNarrowerAtTheKeyWaitFoldsAtOnce) {
  TerminalSession s(FACTOR2_PATH);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  s.type("9999999\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput());
  ASSERT_TRUE(s.waitUntilReading());
  s.resize(20, 60);
  const std::vector<std::string> screen = folded(runOf9999999(), 60);
  ASSERT_TRUE(s.waitForCursor(static_cast<int>(screen.size()), 0)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  expectRows(s, screen);
  s.type("a");
  EXPECT_EQ(s.waitExit(), 97) << s.dump();
  expectRows(s, screen);
}

// factor4 edits its own line through the console: a line that ran past the
// edge of a 60-column window stands on one row once the window is 80 wide,
// and erasing goes on from there.
TEST(ConsoleResize, Factor4WidenedDuringTheLineEdit) {
  TerminalSession s(FACTOR4_PATH, 20, 60);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  const std::string typed = "12345678901234567890";  // columns 43 to 62
  s.type(typed);
  ASSERT_TRUE(s.waitForText("890")) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  EXPECT_EQ(s.row(1), "890") << s.dump();
  s.resize(25, 80);
  ASSERT_TRUE(s.waitForText(kPrompt + typed)) << s.dump();
  ASSERT_TRUE(s.waitForCursor(0, 63)) << s.dump();
  s.type("\x7f\x7f\x7f\x7f\x7f");
  ASSERT_TRUE(s.waitForCursor(0, 58)) << s.dump();
  s.type("\x1b");  // Esc: the whole line goes
  ASSERT_TRUE(s.waitForCursor(0, 43)) << s.dump();
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  expectRows(s,
             {kPrompt + "12", kWait, kPrimes, "2 ^ 2     3 ^ 1", kPairs, "2 * 6     3 * 4", kEnd});
  EXPECT_EQ(s.cursor(), (std::pair{7, 0}));
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// With standard output redirected (`factor2 > out.txt`), a line typed at the
// terminal is still echoed there, and only there: the output holds exactly
// the program's bytes. The final key typed with the line waits for the key wait.
TEST(ConsoleLineMode, TheEchoStaysOnTheTerminalWhenTheOutputIsRedirected) {
  SessionOptions options;
  options.captureOutput = true;
  TerminalSession s({FACTOR2_PATH}, options);
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type(
      "13\x7f"
      "2\ra");
  EXPECT_EQ(s.waitExit(), 97) << s.dump();
  expectRows(s, {"12"});
  EXPECT_EQ(s.cursor(), (std::pair{1, 0}));
  EXPECT_EQ(s.capturedOutput(), kRunOf12866);
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// Redirected input that never ends, or lines far longer than any reader
// needs: factor2's reader takes a line as a stream, no more of it than the
// number needs, and the console passes over the rest unread, so the run ends
// (or goes on) as for a short line.
TEST(ConsoleRedirected, EndlessInputAndLongLines) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    std::string output;
    int status;
  };
  const std::string factor2 = FACTOR2_PATH;
  const Case cases[] = {
      {"/dev/zero: a NUL byte is no white space and starts no number",
       {"/bin/sh", "-c", "exec \"$0\" < /dev/zero", factor2},
       "",
       kPrompt866,
       0},
      {"a line of twenty million digits is one number, out of range",
       {"/bin/sh", "-c", "{ tr '\\0' 1 < /dev/zero | head -c 20000000; echo; } | \"$0\"", factor2},
       "",
       kPrompt866,
       0},
      {"the rest of a long line is passed over: the key is the next line's",
       {factor2},
       "12" + std::string(50000, 'y') + "\na",
       kRunOf12866,
       97},
  };
  for (const Case& c : cases) {
    const RedirectedResult r = runRedirected(c.argv, c.input);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_EQ(r.errors, "") << c.name;
  }
}

}  // namespace
}  // namespace e2e
