// End-to-end tests of the programs on terminals of other kinds. In a KOI8-R
// locale (made with localedef in a scratch folder) on a terminal that speaks
// KOI8-R, factor2 and factor4 show the screen of N = 12 with every letter
// right, one cell each, echo a typed Cyrillic letter and take it as a key,
// and factor2's output, redirected, is still exactly its CP866 bytes; factor1
// still reads a decimal point as one. In a Latin-1 locale on a Latin-1
// terminal every program speaks Latin-1, one byte a cell, each Russian letter
// a "?". On a plain terminal (TERM=dumb, or no TERM) every program's dialogue
// works as always, line editing, a new window size and a resume with a kept
// line included, and the terminal is given no escape sequence at all. On a
// window wider and taller than 80 x 25 whose rows were full of text, every
// program touches only its own 80 x 25 cells, and factor3's colours stay in
// them while its rows scroll. On every terminal each line end is sent as the
// CR LF the program writes, not CR CR LF.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.hpp"
#include "scratch_locale.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using namespace expected;

// A session on a KOI8-R terminal in the KOI8-R locale.
SessionOptions koi8r(const ScratchLocale& locale) {
  SessionOptions options;
  options.encoding = "KOI8-R";
  options.environment = locale.environment();
  return options;
}

// "! ЖДИТЕ !" in KOI8-R, as the terminal must be given it.
const std::string kWaitKoi8r = "! \xf6\xe4\xe9\xf4\xe5 !";

const std::string kQuestion = "Введите любую цифру...";

// factor2 and factor4 in a KOI8-R locale: the prompt takes its 43 cells, a
// Cyrillic letter typed into the line is echoed as one and erased as one,
// the screen of N = 12 shows every letter, and a Cyrillic key at the end is
// taken (factor2 ends with its CP866 code, "в" = 0xA2). factor1 reads
// "12.5" with its decimal point, which its reader hands to strtod: only the
// character type follows the locale, whose own decimal sign is a comma.
TEST(Koi8rTerminal, TheScreenOfTwelveAndACyrillicKey) {
  const ScratchLocale locale("ru_RU", "KOI8-R");
  if (!locale.made()) {
    GTEST_SKIP() << locale.whyNot();
  }
  struct Case {
    const char* program;
    std::string typed;  // after the letter "ж" was typed and erased
    std::string last;   // the last text shown before the final key
    std::string key;
    std::vector<std::string> rows;
    int status;
  };
  const Case cases[] = {
      {FACTOR2_PATH, "12\r", kEnd, "в", completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"),
       0xA2},
      {FACTOR4_PATH, "12\r", kEnd, "в", completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"), 0},
      {FACTOR1_PATH,
       "12.5\r",
       kQuestion,
       "5\r",
       {"", kPrompt + "12.5", kWait, kPrimes, "    0. ^    0.", kPairs, "", kQuestion, "5",
        "Stop - Program terminated."},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.typed);
    TerminalSession s({c.program}, koi8r(locale));
    ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput());
    const int row = s.cursor().first;
    EXPECT_EQ(s.cursor(), (std::pair{row, 43}));
    s.type("ж");
    ASSERT_TRUE(s.waitForText(kPrompt + "ж")) << s.dump();
    EXPECT_TRUE(s.waitForCursor(row, 44)) << s.dump();
    s.type("\x7f" + c.typed);
    ASSERT_TRUE(s.waitForText(c.last)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput());
    s.type(c.key);
    EXPECT_EQ(s.waitExit(), c.status);
    expectRows(s, c.rows);
    EXPECT_NE(s.terminalOutput().find(kWaitKoi8r), std::string::npos);
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

// Redirected, factor2's output is its CP866 bytes whatever the locale; the
// typed line's echo and the key stay on the KOI8-R terminal.
TEST(Koi8rTerminal, RedirectedOutputStaysCp866) {
  const ScratchLocale locale("ru_RU", "KOI8-R");
  if (!locale.made()) {
    GTEST_SKIP() << locale.whyNot();
  }
  SessionOptions options = koi8r(locale);
  options.captureOutput = true;
  TerminalSession s({FACTOR2_PATH}, options);
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type(
      "ж\x7f"
      "12\r");
  ASSERT_TRUE(s.waitForText("12")) << s.dump();
  s.type("в");
  EXPECT_EQ(s.waitExit(), 0xA2);
  EXPECT_EQ(s.capturedOutput(), kRunOf12866);
  expectRows(s, {"12"});
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// A text as a Latin-1 terminal shows the console's cells: every character
// that is not ASCII (here each Russian letter) as "?", one cell each.
std::string onALatinPage(const std::string& utf8) {
  std::string shown;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      shown += c;
    } else if ((byte & 0xC0) != 0x80) {
      shown += '?';
    }
  }
  return shown;
}

// Every program in a Latin-1 locale (made with localedef) on a terminal that
// speaks Latin-1 is given its page's bytes, one a cell, and no UTF-8: the
// Russian letters as "?", so the prompt takes its 43 cells and the rows of
// N = 12 keep their layout; "°", which both pages have, is echoed and erased
// as one cell (factor3 stores no such character) and taken as a key
// (factor2 ends with its CP866 code, 0xF8).
TEST(Latin1Terminal, TheScreenOfTwelveWithEveryRowInItsPlace) {
  const ScratchLocale locale("en_US", "ISO-8859-1");
  if (!locale.made()) {
    GTEST_SKIP() << locale.whyNot();
  }
  struct Case {
    const char* program;
    std::string typed;  // after "°" was typed and erased
    std::string last;   // the last text shown before the final key
    std::string key;
    std::vector<std::string> rows;
    int status;
  };
  const Case cases[] = {
      {FACTOR1_PATH,
       "12\r",
       kQuestion,
       "5\r",
       {"", kPrompt + "12", kWait, kPrimes, "    2. ^    2.         3. ^    1.", kPairs,
        "    2 *       6.        3 *       4.", kQuestion, "5", "Stop - Program terminated."},
       0},
      {FACTOR2_PATH, "12\r", kEnd, "°", completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"),
       0xF8},
      {FACTOR3_PATH, "12\r", kEnd, "°",
       completeRun("12", " 2  ^ 2        3  ^ 1", " 2  * 6        3  * 4"), 0},
      {FACTOR4_PATH, "12\r", kEnd, "°", completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    SessionOptions options;
    options.encoding = "ISO-8859-1";
    options.environment = locale.environment();
    TerminalSession s({c.program}, options);
    const std::string prompt = onALatinPage(kPrompt);
    ASSERT_TRUE(s.waitForText(prompt)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput());
    const int row = s.cursor().first;
    EXPECT_EQ(s.cursor(), (std::pair{row, 43}));
    s.type("°");
    if (c.program == std::string(FACTOR3_PATH)) {
      // factor3 stores the codes 32 to 126 only: the key is passed over.
      ASSERT_TRUE(s.waitUntilReading());
      EXPECT_EQ(s.cursor(), (std::pair{row, 43})) << s.dump();
    } else {
      ASSERT_TRUE(s.waitForText(prompt + "°")) << s.dump();
      EXPECT_TRUE(s.waitForCursor(row, 44)) << s.dump();
    }
    s.type("\x7f" + c.typed);
    ASSERT_TRUE(s.waitForText(onALatinPage(c.last))) << s.dump();
    ASSERT_TRUE(s.waitForRawInput());
    s.type(c.key);
    EXPECT_EQ(s.waitExit(), c.status);
    std::vector<std::string> rows;
    for (const std::string& r : c.rows) {
      rows.push_back(onALatinPage(r));
    }
    expectRows(s, rows);
    // Not one byte of UTF-8: past ASCII only the echoed "°" (0xB0).
    for (const char byte : s.terminalOutput()) {
      EXPECT_TRUE(static_cast<unsigned char>(byte) < 0x80 || byte == '\xb0')
          << static_cast<int>(static_cast<unsigned char>(byte));
    }
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

// One program's run of N = 12 on a plain terminal: the lines typed in turn,
// each once the text before it is shown (the number with a typing slip
// erased), then the final key, and the rows it leaves on an 80 x 25 screen.
struct PlainRun {
  const char* program;
  std::vector<std::pair<std::string, std::string>> steps;  // text awaited, then typed
  std::vector<std::string> rows;
  int status;
};

std::vector<PlainRun> plainRuns() {
  const std::string keyAtTheEnd = "a";
  return {
      {FACTOR1_PATH,
       {{kPrompt,
         "13\x7f"
         "2\r"},
        {kQuestion, "5\r"}},
       {"", kPrompt + "12", kWait, kPrimes, "    2. ^    2.         3. ^    1.", kPairs,
        "    2 *       6.        3 *       4.", kQuestion, "5", "Stop - Program terminated."},
       0},
      {FACTOR2_PATH,
       {{kPrompt,
         "13\x7f"
         "2\r"},
        {kEnd, keyAtTheEnd}},
       completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"),
       'a'},
      {FACTOR3_PATH,
       {{kPrompt,
         "13\x7f"
         "2\r"},
        {kEnd, keyAtTheEnd}},
       completeRun("12", " 2  ^ 2        3  ^ 1", " 2  * 6        3  * 4"),
       0},
      {FACTOR4_PATH,
       {{kPrompt,
         "13\x7f"
         "2\r"},
        {kEnd, keyAtTheEnd}},
       completeRun("12", "2 ^ 2     3 ^ 1", "2 * 6     3 * 4"),
       0},
  };
}

// Every program on a plain terminal: the dialogue as always, and not one ESC
// byte, though the window grows (taller and wider) during the run, which on
// another terminal gives a redraw and a scrolling region.
TEST(PlainTerminal, EveryProgramWritesNoEscapeSequence) {
  for (const std::optional<std::string>& term :
       {std::optional<std::string>("dumb"), std::optional<std::string>()}) {
    for (const PlainRun& run : plainRuns()) {
      SCOPED_TRACE(std::string(run.program) + " TERM=" + term.value_or("(unset)"));
      SessionOptions options;
      options.term = term;
      TerminalSession s({run.program}, options);
      for (const auto& [awaited, typed] : run.steps) {
        ASSERT_TRUE(s.waitForText(awaited)) << s.dump();
        ASSERT_TRUE(s.waitForRawInput());
        if (awaited == kPrompt) {
          s.resize(40, 100);
        }
        s.type(typed);
      }
      EXPECT_EQ(s.waitExit(), run.status);
      expectRows(s, run.rows);
      EXPECT_EQ(s.terminalOutput().find('\x1b'), std::string::npos) << s.terminalOutput();
      EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
    }
  }
}

// Every program's line ends reach the terminal as the CR LF it writes, never
// as CR CR LF (the terminal's LF conversion is off while the console has it),
// on a terminal with escape sequences and on a plain one; and the terminal's
// settings, its LF conversion among them, come back at the end.
TEST(EveryTerminal, EveryLineEndIsSentAsCrLf) {
  for (const std::optional<std::string>& term :
       {std::optional<std::string>("xterm-256color"), std::optional<std::string>("dumb")}) {
    for (const PlainRun& run : plainRuns()) {
      SCOPED_TRACE(std::string(run.program) + " TERM=" + term.value_or("(unset)"));
      SessionOptions options;
      options.term = term;
      ASSERT_NE(options.settings.c_oflag & ONLCR, 0u) << "a terminal that converts LF";
      TerminalSession s({run.program}, options);
      for (const auto& [awaited, typed] : run.steps) {
        ASSERT_TRUE(s.waitForText(awaited)) << s.dump();
        ASSERT_TRUE(s.waitForRawInput());
        s.type(typed);
      }
      EXPECT_EQ(s.waitExit(), run.status);
      const std::string& bytes = s.terminalOutput();
      EXPECT_EQ(bytes.find("\r\r\n"), std::string::npos) << bytes;
      std::size_t lineEnds = 0;
      for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
           at = bytes.find("\r\n", at + 2)) {
        ++lineEnds;
      }
      EXPECT_GE(lineEnds, run.rows.size() - 1) << bytes;
      EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
    }
  }
}

// The text a row of the full window holds: "0123456789..." in `columns` cells.
std::string digits(int columns) {
  std::string line;
  for (int c = 0; c < columns; ++c) {
    line += static_cast<char>('0' + c % 10);
  }
  return line;
}

// A window wider and taller than the program's screen whose rows were full
// of text: the command line that fills each of its `rows` rows with
// digits(columns), homes the cursor and then starts `program` there.
std::vector<std::string> afterAFullWideScreen(const std::string& program, int rows, int columns) {
  const std::string line = digits(columns);
  return {"/bin/sh", "-c",
          "r=1; while [ $r -le " + std::to_string(rows) + " ]; do printf '\\033[%d;1H%s' $r " +
              line + "; r=$((r+1)); done; printf '\\033[H'; exec \"$0\"",
          program};
}

// The first 80 cells of row r, in UTF-8, trailing blanks kept.
std::string programsCells(const TerminalSession& s, int row) {
  std::string cells;
  for (int c = 0; c < 80; ++c) {
    cells += s.cell(row, c).text;
  }
  return cells;
}

// Every cell of the window outside the program's 80 x 25 still shows the
// digit it was filled with, in the terminal's default colours.
void expectCellsBeyondKept(const TerminalSession& s, int rows, int columns) {
  for (int r = 0; r < rows; ++r) {
    for (int c = r < 25 ? 80 : 0; c < columns; ++c) {
      const Cell cell = s.cell(r, c);
      ASSERT_EQ(cell.text, digits(c + 1).substr(static_cast<std::size_t>(c)))
          << "row " << r << ", column " << c << s.dump();
      ASSERT_TRUE(cell.defaultBackground) << "row " << r << ", column " << c;
    }
  }
}

// On a 120 x 30 window whose rows were full of text, every program touches
// only its 80 x 25 cells: a clear blanks and colours those and no other (as
// factor3's light grey on black shows), a redraw after a stop and fg and after
// the window grew again blanks no other, and factor1, which does not clear,
// leaves every cell it does not write as it was, its 25 rows included.
TEST(WideWindow, OnlyTheProgramsCellsAreClearedAndRedrawn) {
  constexpr int kRows = 30, kColumns = 120;
  const std::string fill80 = digits(80);
  for (const PlainRun& run : plainRuns()) {
    SCOPED_TRACE(run.program);
    const bool clears = std::string(run.program) != FACTOR1_PATH;
    SessionOptions options;
    options.rows = kRows;
    options.cols = kColumns;
    TerminalSession s(afterAFullWideScreen(run.program, kRows, kColumns), options);
    for (std::size_t k = 0; k < run.steps.size(); ++k) {
      const auto& [awaited, typed] = run.steps[k];
      ASSERT_TRUE(s.waitForText(awaited)) << s.dump();
      ASSERT_TRUE(s.waitForRawInput());
      if (k + 1 == run.steps.size() && clears) {
        // At the final key wait: the screen drawn anew, twice.
        ASSERT_TRUE(s.waitUntilReading());
        s.sendSignal(SIGTSTP);  // factor3 reads Ctrl-Z as a key
        ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
        s.resume();
        ASSERT_TRUE(s.waitForRawInput()) << s.dump();
        ASSERT_TRUE(s.waitUntilReading()) << s.dump();
        expectCellsBeyondKept(s, kRows, kColumns);
        s.resize(kRows + 2, kColumns + 10);
        ASSERT_TRUE(s.waitUntilReading()) << s.dump();
        ASSERT_TRUE(s.waitForText(awaited)) << s.dump();
      }
      s.type(typed);
    }
    EXPECT_EQ(s.waitExit(), run.status);
    expectCellsBeyondKept(s, kRows, kColumns);
    if (clears) {
      for (int r = 0; r < 25; ++r) {
        const std::size_t k = static_cast<std::size_t>(r);
        EXPECT_EQ(trimmed(programsCells(s, r)), k < run.rows.size() ? trimmed(run.rows[k]) : "")
            << "row " << r << s.dump();
      }
    } else {
      // Each row written starts with its text; the rest is as it was.
      for (int r = 0; r < 25; ++r) {
        const std::size_t k = static_cast<std::size_t>(r);
        const std::string cells = programsCells(s, r);
        if (k < run.rows.size() && !run.rows[k].empty()) {
          EXPECT_EQ(cells.substr(0, run.rows[k].size()), run.rows[k]) << "row " << r << s.dump();
        } else {
          EXPECT_EQ(cells, fill80) << "row " << r << s.dump();
        }
      }
    }
    // factor3's colours fill its cells up to the corner of its 80 x 25, and no further.
    if (std::string(run.program) == FACTOR3_PATH) {
      for (const auto& [r, c] : {std::pair{0, 79}, std::pair{24, 0}, std::pair{24, 79}}) {
        EXPECT_EQ(s.cell(r, c).background, 0) << r << ", " << c;
        EXPECT_EQ(s.cell(r, c).foreground, 7) << r << ", " << c;
      }
    }
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

// Ctrl-Z and fg in the middle of the number on a plain terminal, which
// cannot be drawn anew: the prompt with the line kept so far is written
// again on the row the suspension left, as plain text, and the line goes on
// there (factor1, which does not own the screen, and factor2 alike).
TEST(PlainTerminal, ResumedWithAKeptLineShowsItAgain) {
  struct Case {
    const char* program;
    int againRow;         // where the prompt and the kept line come again
    std::string awaited;  // before the final answer
    std::string answer;
    std::vector<std::string> rows;
    int status;
  };
  const Case cases[] = {
      {FACTOR1_PATH,
       2,
       kQuestion,
       "5\r",
       {"", kPrompt + "12", kPrompt + "123", kWait, kPrimes, "    3. ^    1.        41. ^    1.",
        kPairs, "    3 *      41.", kQuestion, "5", "Stop - Program terminated."},
       0},
      {FACTOR2_PATH,
       1,
       kEnd,
       "a",
       {kPrompt + "12", kPrompt + "123", kWait, kPrimes, "3 ^ 1     41 ^ 1", kPairs, "3 * 41",
        kEnd},
       'a'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    SessionOptions options;
    options.term = "dumb";
    TerminalSession s({c.program}, options);
    ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput());
    s.type("12");
    ASSERT_TRUE(s.waitForText(kPrompt + "12")) << s.dump();
    s.type("\x1a");
    ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
    s.resume();
    ASSERT_TRUE(s.waitForRawInput()) << s.dump();
    ASSERT_TRUE(s.waitForCursor(c.againRow, 45)) << s.dump();
    s.type("3\r");
    ASSERT_TRUE(s.waitForText(c.awaited)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput());
    s.type(c.answer);
    EXPECT_EQ(s.waitExit(), c.status) << s.dump();
    expectRows(s, c.rows);
    EXPECT_EQ(s.terminalOutput().find('\x1b'), std::string::npos) << s.terminalOutput();
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

// factor3's long run of N = 9699690 on the full 120 x 30 window scrolls its
// rows many times: its light grey on black stays in its own 80 x 25 cells,
// every row scrolled in included, the cells beyond in the terminal's default
// colours (the terminal moves the text beside those rows with them), and the
// rows below its 25 keep their text.
TEST(WideWindow, Factor3ScrollsItsRowsWithoutColouringTheCellsBeyond) {
  constexpr int kRows = 30, kColumns = 120;
  SessionOptions options;
  options.rows = kRows;
  options.cols = kColumns;
  TerminalSession s(afterAFullWideScreen(FACTOR3_PATH, kRows, kColumns), options);
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput());
  s.type("9699690\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  ASSERT_TRUE(s.waitUntilReading());
  ASSERT_FALSE(s.showsNow(kPrompt)) << "the rows have not scrolled" << s.dump();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const Cell cell = s.cell(r, c);
      if (c < 80) {
        ASSERT_EQ(cell.background, 0) << "row " << r << ", column " << c << s.dump();
      } else {
        ASSERT_TRUE(cell.defaultBackground) << "row " << r << ", column " << c << s.dump();
      }
    }
  }
  for (int r = 25; r < kRows; ++r) {
    EXPECT_EQ(s.row(r), digits(kColumns)) << r;
  }
  s.type("a");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

}  // namespace
}  // namespace e2e
