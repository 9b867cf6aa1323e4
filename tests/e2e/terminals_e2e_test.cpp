// End-to-end tests of the programs on terminals of other kinds. In a KOI8-R
// locale (made with localedef in a scratch folder) on a terminal that speaks
// KOI8-R, factor2 and factor4 show the screen of N = 12 with every letter
// right, one cell each, echo a typed Cyrillic letter and take it as a key,
// and factor2's output, redirected, is still exactly its CP866 bytes; factor1
// still reads a decimal point as one. On a plain terminal (TERM=dumb, or no
// TERM) every program's dialogue works as always, line editing, a new window
// size and a resume with a kept line included, and the terminal is given no
// escape sequence at all.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
