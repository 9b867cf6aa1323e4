// Tests of the end-to-end harness itself, driving small shell commands: what the
// emulated screen shows (including the terminal's deferred wrap, which the
// programs' console must make up for), exit and signal statuses, job control,
// hang-up, a new window size, answered terminal queries, the settings check,
// and the runs without a terminal.
#include "terminal_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {
namespace {

std::vector<std::string> shell(const std::string& script, std::vector<std::string> args = {}) {
  std::vector<std::string> argv{"/bin/sh", "-c", script, "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

TEST(TerminalSessionTest, ShowsUtf8TextAndGivesTheExitStatus) {
  TerminalSession s(shell("printf 'Пример: é ─┐  \\n'; exit 7"), SessionOptions{});
  ASSERT_TRUE(s.waitForText("Пример")) << s.dump();
  EXPECT_EQ(s.waitExit(), 7);
  EXPECT_EQ(s.terminatingSignal(), std::nullopt);
  EXPECT_EQ(s.row(0), "Пример: é ─┐");
  EXPECT_EQ(s.writtenRow(0), "Пример: é ─┐  ");
  EXPECT_EQ(s.writtenRow(1), "");
  EXPECT_EQ(s.fullRow(0), s.row(0) + std::string(80 - 12, ' '));
  EXPECT_EQ(s.cursor(), (std::pair{1, 0}));
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// Real terminals defer the wrap after the last column: an 80-character row and
// CR LF leave no empty row, unlike the PC screen. The wrap itself comes with the
// next character.
TEST(TerminalSessionTest, TerminalDefersTheWrapAtTheLastColumn) {
  TerminalSession s(shell("printf '%080d\\r\\nnext\\r\\n%080dX' 0 0"), SessionOptions{});
  ASSERT_EQ(s.waitExit(), 0);
  const std::string zeros(80, '0');
  EXPECT_EQ(s.row(0), zeros) << s.dump();
  EXPECT_EQ(s.row(1), "next") << s.dump();
  EXPECT_EQ(s.row(2), zeros) << s.dump();
  EXPECT_EQ(s.row(3), "X") << s.dump();
}

TEST(TerminalSessionTest, StatusOfProgramsEndedBySignals) {
  struct Case {
    const char* name;
    const char* script;
    std::function<void(TerminalSession&)> act;
    int status;
  };
  const std::vector<Case> cases{
      {"own SIGTERM", "kill -TERM $$", [](TerminalSession&) {}, 128 + SIGTERM},
      {"Ctrl-C typed", "exec sleep 30", [](TerminalSession& s) { s.type("\x03"); }, 128 + SIGINT},
      {"SIGHUP sent", "exec sleep 30", [](TerminalSession& s) { s.sendSignal(SIGHUP); },
       128 + SIGHUP},
      {"exit 255", "exit 255", [](TerminalSession&) {}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalSession s(shell(c.script), SessionOptions{});
    c.act(s);
    EXPECT_EQ(s.waitExit(), c.status);
    EXPECT_EQ(s.terminatingSignal().has_value(), c.status > 128 && c.status < 255);
  }
}

// The terminal starts cooked: echo, the erase key 127, Enter as a line end.
TEST(TerminalSessionTest, TypedLineIsEchoedAndEditedByTheTerminal) {
  TerminalSession s(shell("read line; printf '[%s]\\n' \"$line\""), SessionOptions{});
  s.type(
      "ab\x7f"
      "c\r");
  ASSERT_TRUE(s.waitForText("[ac]")) << s.dump();
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.rows()[0], "ac");
  EXPECT_EQ(s.rows()[1], "[ac]");
}

TEST(TerminalSessionTest, SettingsCheckSeesWhatTheProgramLeftChanged) {
  struct Case {
    const char* script;
    const char* change;  // part of the account of the change; empty: restored
  };
  const std::vector<Case> cases{
      {"stty -echo", "c_lflag"},
      {"stty -icrnl", "c_iflag"},
      {"stty erase ^H", "c_cc[2] 127 -> 8"},
      {"stty -echo -icanon min 0; stty echo icanon min 1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TerminalSession s(shell(c.script), SessionOptions{});
    ASSERT_EQ(s.waitExit(), 0);
    const std::string change = s.settingsChange();
    if (*c.change == '\0') {
      EXPECT_TRUE(s.terminalRestored()) << change;
    } else {
      EXPECT_FALSE(s.terminalRestored());
      EXPECT_NE(change.find(c.change), std::string::npos) << change;
    }
  }
}

TEST(TerminalSessionTest, WaitForRawInputFollowsTheProgramsSettings) {
  TerminalSession s(shell("read a; stty raw -echo; read b"), SessionOptions{});
  EXPECT_FALSE(s.waitForRawInput(Millis{50}));
  s.type("\r");
  EXPECT_TRUE(s.waitForRawInput());
}

// This machine shows the harness a program's system call: without it every
// wait for the program's read fails, and this says why.
TEST(TerminalSessionTest, ProgramsWaitsCanBeSeen) {
  EXPECT_EQ(TerminalSession::whyWaitsCannotBeSeen(), std::nullopt);
}

// The program is reading once everything typed is taken and what it made is
// written: never while it sleeps or waits for a child first, nor before the
// typed line is read; a line half typed in the terminal's own editing is read
// on, its echo shown.
TEST(TerminalSessionTest, WaitUntilReadingComesAfterAllTheProgramWrote) {
  TerminalSession s(shell("echo one; sleep 0.1; echo two; read a; sleep 0.1; echo \"got $a\"; "
                          "read b; echo \"and $b\"; read c; exit 0"),
                    SessionOptions{});
  struct Step {
    const char* typed;
    int row;  // the row that must show `shown` once the program reads
    const char* shown;
  };
  const Step steps[] = {
      {"", 1, "two"},         // after a pause in a child
      {"ab", 2, "ab"},        // half a line: its echo
      {"c\r", 3, "got abc"},  // the line taken, a pause, its answer
      {"d\r", 5, "and d"},    // taken by the next read
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shown);
    s.type(step.typed);
    ASSERT_TRUE(s.waitUntilReading()) << s.dump();
    EXPECT_EQ(s.row(step.row), step.shown) << s.dump();
  }
  s.type("\x04");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  EXPECT_FALSE(s.waitUntilReading()) << "after the end";
}

// A wait for input with a time limit counts as reading once the limit has
// passed (the program has then done what its passing asks); waits in turns
// of a limit count too.
TEST(TerminalSessionTest, WaitUntilReadingLetsATimeLimitPass) {
  TerminalSession once({INPUT_WAITER_PATH, "once", "100"}, SessionOptions{});
  ASSERT_TRUE(once.waitUntilReading()) << once.dump();
  EXPECT_EQ(once.row(1), "limit passed") << once.dump();
  once.type("x\r");
  ASSERT_TRUE(once.waitForText("got x")) << once.dump();
  TerminalSession again({INPUT_WAITER_PATH, "again", "50"}, SessionOptions{});
  ASSERT_TRUE(again.waitUntilReading()) << again.dump();
  again.type("y\r");
  ASSERT_TRUE(again.waitForText("got y")) << again.dump();
  EXPECT_EQ(again.waitExit(), 0);
}

// Blocked, but not in a read of the terminal: never reading.
TEST(TerminalSessionTest, WaitUntilReadingIsNotAnyOtherWait) {
  const std::vector<std::string> cases[] = {
      shell("exec sleep 30"),
      shell("sleep 30; read a"),
      {INPUT_WAITER_PATH, "elsewhere"},
  };
  for (const std::vector<std::string>& argv : cases) {
    SCOPED_TRACE(argv.back());
    TerminalSession s(argv, SessionOptions{});
    EXPECT_FALSE(s.waitUntilReading(Millis{100})) << s.dump();
  }
  TerminalSession stopped(shell("read a"), SessionOptions{});
  ASSERT_TRUE(stopped.waitUntilReading()) << stopped.dump();
  stopped.sendSignal(SIGSTOP);
  ASSERT_EQ(stopped.waitStopped(), SIGSTOP);
  EXPECT_FALSE(stopped.waitUntilReading(Millis{100})) << "while stopped";
  stopped.resume();
  EXPECT_TRUE(stopped.waitUntilReading()) << "continued";
}

// The emulator answers a cursor position query through the terminal, as a real one does.
TEST(TerminalSessionTest, AnswersTheCursorPositionQuery) {
  TerminalSession s(shell("stty -icanon -echo; printf '\\033[3;5H\\033[6n';"
                          " r=$(dd bs=1 count=6 2>/dev/null); stty icanon echo;"
                          " printf '\\ngot %s\\n' \"${r#?}\""),
                    SessionOptions{});
  EXPECT_TRUE(s.waitForText("got [3;5R")) << s.dump();
  EXPECT_EQ(s.waitExit(), 0);
}

TEST(TerminalSessionTest, PressedKeysFollowTheCursorKeyMode) {
  struct Case {
    const char* setup;
    VTermKey key;
    const char* bytes;
  };
  const std::vector<Case> cases{
      {"", VTERM_KEY_LEFT, "1b 5b 44"},
      {"\\033[?1h", VTERM_KEY_LEFT, "1b 4f 44"},
      {"", functionKey(1), "1b 4f 50"},
      {"", VTERM_KEY_BACKSPACE, "7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string count = std::to_string((std::string(c.bytes).size() + 1) / 3);
    TerminalSession s(shell("stty raw -echo; printf \"$1ready\\r\\n\";"
                            " k=$(dd bs=1 count=$2 2>/dev/null | od -An -tx1);"
                            " printf '[%s]\\r\\n' \"$k\"",
                            {c.setup, count}),
                      SessionOptions{});
    ASSERT_TRUE(s.waitForText("ready")) << s.dump();
    s.press(c.key);
    EXPECT_TRUE(s.waitForText(std::string("[ ") + c.bytes + "]")) << s.dump();
    EXPECT_EQ(s.waitExit(), 0);
  }
}

TEST(TerminalSessionTest, CursorAndCellAttributes) {
  TerminalSession s(
      shell("printf '\\033[?25l\\033[4 q\\033[5;31mA\\033[0mB\\033[37;40mC\\033[3;10r\\033[5;10H'"),
      SessionOptions{});
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  ASSERT_EQ(s.waitExit(), 0);
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_EQ(s.cursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(s.cursor(), (std::pair{4, 9}));
  const Cell a = s.cell(0, 0), b = s.cell(0, 1);
  EXPECT_EQ(a.text, "A");
  EXPECT_TRUE(a.blink);
  EXPECT_FALSE(a.defaultForeground);
  EXPECT_TRUE(a.defaultBackground);
  EXPECT_EQ(a.foreground, 1);
  EXPECT_EQ(a.background, -1);
  EXPECT_EQ(b.text, "B");
  EXPECT_FALSE(b.blink);
  EXPECT_TRUE(b.defaultForeground);
  EXPECT_EQ(b.foreground, -1);
  const Cell c = s.cell(0, 2);
  EXPECT_EQ(c.text, "C");
  EXPECT_EQ(c.foreground, 7);
  EXPECT_EQ(c.background, 0);
  EXPECT_EQ(s.cell(0, 3).text, " ");
  // What the next character would get, and the rows that scroll.
  const Cell pen = s.pen();
  EXPECT_EQ(pen.foreground, 7);
  EXPECT_EQ(pen.background, 0);
  EXPECT_FALSE(pen.blink);
  EXPECT_EQ(s.scrollRegion(), (std::pair{2, 9}));
  TerminalSession plain(shell("printf 'A\\033[5;31m\\033[0m'"), SessionOptions{});
  ASSERT_EQ(plain.waitExit(), 0);
  EXPECT_TRUE(plain.pen().defaultForeground && plain.pen().defaultBackground);
  EXPECT_EQ(plain.scrollRegion(), (std::pair{0, 24}));
}

TEST(TerminalSessionTest, RowsScrolledOffTheTopAreKept) {
  TerminalSession s(shell("i=1; while [ $i -le 30 ]; do echo \"line $i\"; i=$((i+1)); done"),
                    SessionOptions{});
  ASSERT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.row(0), "line 7") << s.dump();
  EXPECT_EQ(s.row(23), "line 30");
  EXPECT_EQ(s.row(24), "");
  EXPECT_EQ(s.scrolledOff(),
            (std::vector<std::string>{"line 1", "line 2", "line 3", "line 4", "line 5", "line 6"}));
}

// Ctrl-Z stops the program only because it runs under a job-control shell
// (a stop signal to an orphaned process group would be discarded).
TEST(TerminalSessionTest, CtrlZStopsAndResumeContinues) {
  TerminalSession s(shell("read a; printf 'got %s\\n' \"$a\""), SessionOptions{});
  s.type("\x1a");
  ASSERT_EQ(s.waitStopped(), SIGTSTP) << s.dump();
  s.resume();
  s.type("x\r");
  EXPECT_TRUE(s.waitForText("got x")) << s.dump();
  EXPECT_EQ(s.waitExit(), 0);
}

// The shell passes the hang-up on as SIGHUP; a program that does not read the
// terminal can only be ended by that signal.
// A new window size reaches the program (SIGWINCH, and the size it reads)
// and the emulator, whose rows are then of the new count and width.
TEST(TerminalSessionTest, ResizeGivesTheProgramAndTheScreenTheNewSize) {
  TerminalSession s(shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.05; done"),
                    SessionOptions{});
  ASSERT_TRUE(s.waitForText("ready")) << s.dump();
  s.resize(20, 60);
  ASSERT_TRUE(s.waitForText("20 60")) << s.dump();
  EXPECT_EQ(s.rows().size(), 20u);
  EXPECT_EQ(s.fullRow(0).size(), 60u);
  s.resize(40, 120);
  ASSERT_TRUE(s.waitForText("40 120")) << s.dump();
  EXPECT_EQ(s.fullRow(39).size(), 120u);
}

TEST(TerminalSessionTest, HangUpSendsSighup) {
  TerminalSession s(shell("exec sleep 30"), SessionOptions{});
  s.hangUp();
  EXPECT_EQ(s.waitExit(), 128 + SIGHUP);
  EXPECT_THROW(s.current(), std::runtime_error);
}

TEST(TerminalSessionTest, PipedInputAndCapturedOutputBesideTheTerminal) {
  SessionOptions options;
  options.standardInput = "12\n";
  options.captureOutput = true;
  TerminalSession s(
      shell("read n; echo \"got $n\"; printf 'key? ' >/dev/tty; read k </dev/tty; exit 5"),
      options);
  ASSERT_TRUE(s.waitForText("key? ")) << s.dump();
  s.type("x\r");
  EXPECT_EQ(s.waitExit(), 5);
  EXPECT_EQ(s.capturedOutput(), "got 12\n");
  EXPECT_EQ(s.row(0), "key? x");
}

// A KOI8-R terminal shows each byte as its KOI8-R character, one cell each,
// and sends typed text in KOI8-R (here echoed back by the cooked terminal);
// the bytes as they came are kept.
TEST(TerminalSessionTest, ATerminalOfASingleByteCharacterSet) {
  SessionOptions options;
  options.encoding = "KOI8-R";
  TerminalSession s(shell("printf '\\327\\322\\263|'; read k; printf '%s' \"$k\" | od -An -tx1"),
                    options);
  ASSERT_TRUE(s.waitForText("врЁ|")) << s.dump();
  EXPECT_EQ(s.cursor(), (std::pair{0, 4}));
  s.type("ж\r");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.row(0), "врЁ|ж");
  EXPECT_EQ(s.row(1), " d6");
  EXPECT_EQ(s.terminalOutput().substr(0, 5), "\xd7\xd2\xb3|\xd6");
  EXPECT_THROW(s.type("€"), std::runtime_error);  // KOI8-R has no euro sign
}

// The program's environment is the test's without its TERM and locale, with
// the TERM and entries the test names.
TEST(TerminalSessionTest, TermAndEnvironmentAsTheTestNamesThem) {
  struct Case {
    std::optional<std::string> term;
    std::vector<std::string> environment;
    std::string shown;
  };
  const Case cases[] = {
      {"xterm-256color", {}, "[xterm-256color|none|none]"},
      {"dumb", {"LANG=C.UTF-8"}, "[dumb|C.UTF-8|none]"},
      {std::nullopt, {"LC_ALL=C", "LOCPATH=/x"}, "[unset|none|C]"},
  };
  for (const Case& c : cases) {
    SessionOptions options;
    options.term = c.term;
    options.environment = c.environment;
    TerminalSession s(shell("printf '[%s|%s|%s]' \"${TERM-unset}\" \"${LANG-none}\" "
                            "\"${LC_ALL-none}\""),
                      options);
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(s.row(0), c.shown) << s.dump();
  }
}

// A program held between two writes shows the first and not the second, at
// either place of holding, and keys typed meanwhile wait for it; let go, it
// goes on as before.
TEST(TerminalSessionTest, HoldsAProgramOnceATextIsShown) {
  E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD();
  for (const auto where :
       {TerminalSession::HoldAt::TheWrite, TerminalSession::HoldAt::NextSystemCall}) {
    SCOPED_TRACE(where == TerminalSession::HoldAt::TheWrite ? "at the write" : "at the next call");
    TerminalSession s(shell("stty -echo; printf 'go\\n'; read a; printf 'one\\n'; printf 'two\\n'; "
                            "read b; printf '%s\\n' \"$b\""),
                      SessionOptions{});
    ASSERT_TRUE(s.waitForText("go")) << s.dump();
    ASSERT_TRUE(s.typeAndHoldOnceShown("\r", "one", where)) << s.dump();
    EXPECT_TRUE(s.held());
    s.type("typed ahead\r");
    EXPECT_FALSE(s.showsNow("two")) << s.dump();
    s.letGo();
    EXPECT_FALSE(s.held());
    EXPECT_EQ(s.waitExit(), 0) << s.dump();
    EXPECT_EQ(s.rows()[3], "typed ahead") << s.dump();
  }
}

// A signal that reaches a traced program before it is held is passed on: the
// shell's trap runs and writes the awaited text; a lost signal never would.
TEST(TerminalSessionTest, SignalsReachAProgramWhileItIsTraced) {
  E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD();
  TerminalSession s(shell("trap 'printf \"caught\\n\"; exit 3' INT; printf 'ready\\n'; "
                          "while :; do sleep 0.01; done"),
                    SessionOptions{});
  ASSERT_TRUE(s.waitForText("ready")) << s.dump();
  ASSERT_TRUE(s.typeAndHoldOnceShown("\x03", "caught")) << s.dump();
  s.letGo();
  EXPECT_EQ(s.waitExit(), 3) << s.dump();
}

TEST(RedirectedRunTest, CapturesBytesWithoutAControllingTerminal) {
  const std::string input = "ab\r\n\x80\xff";
  const RedirectedResult r = runRedirected(
      shell("cat; printf E >&2; if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi;"
            " exit 4"),
      input);
  EXPECT_EQ(r.output, input + "none\n");
  EXPECT_EQ(r.errors, "E");
  EXPECT_EQ(r.status, 4);
}

TEST(HarnessTest, ProgramsThatDoNotEndAreKilledAtTheTimeout) {
  EXPECT_EQ(runRedirected({"/bin/sleep", "30"}, "", Millis{100}).status, std::nullopt);
  TerminalSession s(shell("exec sleep 30"), SessionOptions{});
  EXPECT_EQ(s.waitExit(Millis{100}), std::nullopt);
}

TEST(HarnessTest, MissingProgramIsReported) {
  EXPECT_THROW(TerminalSession("/nonexistent/program"), std::runtime_error);
  EXPECT_THROW(runRedirected({"/nonexistent/program"}, ""), std::runtime_error);
}

}  // namespace
}  // namespace e2e
