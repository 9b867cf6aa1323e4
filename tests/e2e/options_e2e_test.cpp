// End-to-end tests of the command line, all four programs on a terminal:
// --help and --version write their text to standard output and end with 0,
// any other argument is refused with one line on the error output and 2,
// and none of them leaves a mark on the terminal (its settings are those it
// started with, nothing but the refusal reaches it, the cursor stays shown).
// The texts come in the character set the console speaks to the screen in
// the locale: UTF-8, KOI8-R (a locale made with localedef, on a KOI8-R
// terminal), and whatever the C locale gets; the unit tests hold the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/options.hpp"
#include "scratch_locale.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

struct Program {
  const char* path;
  dialogue::ProgramText text;
};

const Program kPrograms[] = {{FACTOR1_PATH, dialogue::programs::kFactor1},
                             {FACTOR2_PATH, dialogue::programs::kFactor2},
                             {FACTOR3_PATH, dialogue::programs::kFactor3},
                             {FACTOR4_PATH, dialogue::programs::kFactor4}};

// The terminal's view of text with line feeds: the line discipline's CR LF.
std::string onTerminal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

// One locale the programs run in: its environment, the terminal's character
// set as iconv names it, the codeset the console reads from the locale, and
// whether that codeset holds the Russian letters.
struct Locale {
  const char* name;
  std::vector<std::string> environment;
  std::string encoding;
  std::string codeset;
  bool russian;
};

// Runs each program with each argument in one locale, standard output a
// pipe, the error output the terminal.
void expectOptions(const Locale& locale) {
  SCOPED_TRACE(locale.name);
  const auto charset = console::TerminalCharset::forCodeset(locale.codeset);
  for (const Program& p : kPrograms) {
    const std::string name(p.text.name);
    struct Case {
      std::string argument;
      int status;
      std::string output;    // on standard output
      std::string terminal;  // on the terminal (the error output)
    };
    const Case cases[] = {
        {"--help", 0, dialogue::inCharset(dialogue::usageText(p.text), charset), ""},
        {"--version", 0, name + " (factor-programs) " FACTOR_VERSION "\n", ""},
        {"--bogus", 2, "", onTerminal(dialogue::refusalText(p.text, "--bogus", charset))},
        {"12", 2, "", onTerminal(dialogue::refusalText(p.text, "12", charset))},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + c.argument);
      SessionOptions options;
      options.captureOutput = true;
      options.environment = locale.environment;
      options.encoding = locale.encoding;
      TerminalSession s({p.path, c.argument}, options);
      EXPECT_EQ(s.waitExit(), c.status) << s.dump();
      EXPECT_EQ(s.capturedOutput(), c.output);
      EXPECT_EQ(s.terminalOutput(), c.terminal);
      // The top row as the terminal shows it: the refusal in Russian, read
      // back through the terminal's own character set.
      if (locale.russian) {
        std::string shown;
        if (c.status == 2) {
          shown = dialogue::refusalText(p.text, c.argument, console::TerminalCharset());
          shown.pop_back();
        }
        EXPECT_EQ(s.row(0), shown);
      }
      EXPECT_TRUE(s.cursorVisible());
      EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
    }
  }
}

TEST(Options, InAUtf8Locale) {
  expectOptions({"C.UTF-8", {"LANG=C.UTF-8"}, "UTF-8", "UTF-8", true});
}

TEST(Options, InAKoi8rLocaleOnAKoi8rTerminal) {
  const ScratchLocale locale("ru_RU", "KOI8-R");
  if (!locale.made()) {
    GTEST_SKIP() << locale.whyNot();
  }
  expectOptions({"ru_RU.KOI8-R", locale.environment(), "KOI8-R", "KOI8-R", true});
}

// The C locale names ASCII: the texts are what the console shows in it.
TEST(Options, InTheCLocale) {
  expectOptions({"C", {"LC_ALL=C"}, "UTF-8", "ANSI_X3.4-1968", false});
}

// A control character in a refused argument reaches the terminal as "?",
// never as itself: ESC, and the C1 control CSI (U+009B in UTF-8), which a
// terminal would act on as ESC [ (here: clear the screen).
TEST(Options, AControlInARefusedArgumentReachesTheTerminalAsAQuestionMark) {
  struct Case {
    std::string argument;
    std::string quoted;
    std::string control;
  };
  const Case cases[] = {
      {"\x1b[2J", "\"?[2J\"", "\x1b"},
      {"\xc2\x9b"
       "2J",
       "\"?2J\"", "\xc2\x9b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    SessionOptions options;
    options.environment = {"LANG=C.UTF-8"};
    TerminalSession s({FACTOR2_PATH, c.argument}, options);
    EXPECT_EQ(s.waitExit(), 2) << s.dump();
    EXPECT_NE(s.terminalOutput().find(c.quoted), std::string::npos) << s.terminalOutput();
    EXPECT_EQ(s.terminalOutput().find(c.control), std::string::npos) << s.terminalOutput();
  }
}

// With standard output on the terminal too, --help gives the terminal its
// text and nothing else (no clearing, no cursor or mode change); the screen
// shows it from the top row.
TEST(Options, HelpOnTheTerminalIsPlainText) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.path);
    SessionOptions options;
    options.environment = {"LANG=C.UTF-8"};
    TerminalSession s({p.path, "--help"}, options);
    EXPECT_EQ(s.waitExit(), 0) << s.dump();
    const std::string usage =
        dialogue::inCharset(dialogue::usageText(p.text), console::TerminalCharset());
    EXPECT_EQ(s.terminalOutput(), onTerminal(usage));
    EXPECT_EQ(s.row(0), usage.substr(0, usage.find('\n')));
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

}  // namespace
}  // namespace e2e
