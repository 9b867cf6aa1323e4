// End-to-end tests of how the programs end other than by their dialogue. A
// signal whose default action ends a process, at the prompt, during the
// search or at the final wait, ends each of the four by that signal, after
// the terminal got back its settings, its cursor, its whole scrolling area
// and its colours; a signal ignored at the start stays ignored. factor2 and
// factor4 when their output fails: a full device, a stream closed before the
// start, a pipe whose reader is gone. Each run is started from a shell line
// that sets up its streams as a user would and then gives way to the program
// (exec), so no shell is left to set the terminal right. Without a terminal
// the exit status and the error output are compared; on a terminal also the
// rows the user sees, and the terminal's settings must be as before the run.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "expected_screens.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using expected::completeRun;
using expected::kEnd;
using expected::kPrompt;
using expected::kPrompt866;
using expected::kWait;

// The shell line that runs `program` after `streams`, shell words that set up
// its streams ("$0" is the program).
std::vector<std::string> started(const char* program, const std::string& streams) {
  return {"/bin/sh", "-c", streams + " exec \"$0\"", program};
}

const std::string kFull = ">/dev/full";
const std::string kErrorsFull = "2>/dev/full";
const std::string kOutputClosed = ">&-";
// Standard output a pipe whose reader is gone before the program starts: the
// FIFO opened for reading and writing lets the open for writing go on at
// once, and is closed again before the program runs.
const std::string kReaderGone =
    "d=$(mktemp -d) && mkfifo \"$d/p\" && exec 3<>\"$d/p\" 4>\"$d/p\" 3<&- && rm -r \"$d\" &&"
    " exec >&4 4>&- &&";

const std::string kFactor2Full = "factor2: write error: No space left on device\n";
const std::string kFactor2Closed = "factor2: write error: Bad file descriptor\n";
const std::string kFactor4Full = "factor4: write error: No space left on device\n";
const std::string kFactor4Closed = "factor4: write error: Bad file descriptor\n";

struct RedirectedExit {
  const char* name;
  const char* program;
  std::string streams;
  std::string input;
  int status;
  std::string output;
  std::string errors;
};

// Names a case in failure messages.
void PrintTo(const RedirectedExit& c, std::ostream* os) {
  *os << c.name;
}

class FailedOutputWithoutATerminal : public ::testing::TestWithParam<RedirectedExit> {};

// A failed write says why on the error output and ends with 1, unless it was
// an error report, whose own status stands; a closed pipe ends the run by
// SIGPIPE (128 + 13).
TEST_P(FailedOutputWithoutATerminal, StatusAndErrorOutput) {
  const RedirectedExit& c = GetParam();
  const RedirectedResult r = runRedirected(started(c.program, c.streams), c.input);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Exit, FailedOutputWithoutATerminal,
    ::testing::Values(RedirectedExit{"factor2, standard output full", FACTOR2_PATH, kFull, "12\na",
                                     1, "", kFactor2Full},
                      RedirectedExit{"factor2, its error report on a full error output",
                                     FACTOR2_PATH, kErrorsFull, "+NAN\n", 3, kPrompt866, ""},
                      RedirectedExit{"factor2, standard output closed", FACTOR2_PATH, kOutputClosed,
                                     "12\na", 1, "", kFactor2Closed},
                      RedirectedExit{"factor2, the pipe's reader gone", FACTOR2_PATH, kReaderGone,
                                     "12\na", 141, "", ""},
                      RedirectedExit{"factor4, standard output (its screen) full", FACTOR4_PATH,
                                     kFull, "12,5\n", 1, "", kFactor4Full},
                      RedirectedExit{"factor4, standard output (its screen) closed", FACTOR4_PATH,
                                     kOutputClosed, "12\n", 1, "", kFactor4Closed},
                      RedirectedExit{"factor4, the pipe's reader gone", FACTOR4_PATH, kReaderGone,
                                     "12\n", 141, "", ""}));

struct TerminalExit {
  const char* name;
  const char* program;
  std::string streams;
  std::optional<std::string> typed;  // at the prompt, once keys are read raw; none: no key
  int status;
  std::vector<std::string> rows;  // from the top; the rows below are empty
};

// Names a case in failure messages.
void PrintTo(const TerminalExit& c, std::ostream* os) {
  *os << c.name;
}

class FailedOutputOnATerminal : public ::testing::TestWithParam<TerminalExit> {};

// factor4's screen and keys are the terminal and its standard output holds
// only the fatal report: with that output full or closed the run goes on, and
// the report's failure is said under the echoed line, with the report's own
// status. factor2's screen is its standard output: full or closed, the run
// ends at once with 1 and says why, without waiting for a key.
TEST_P(FailedOutputOnATerminal, RowsStatusAndSettings) {
  const TerminalExit& c = GetParam();
  TerminalSession s(started(c.program, c.streams), SessionOptions{});
  if (c.typed) {
    ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
    ASSERT_TRUE(s.waitForRawInput()) << s.dump();
    s.type(*c.typed);
  }
  EXPECT_EQ(s.waitExit(), c.status) << s.dump();
  std::vector<std::string> rows = c.rows;
  rows.resize(25);
  EXPECT_EQ(s.rows(), rows) << s.dump();
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// The message as the terminal shows it: one row.
std::string shown(const std::string& message) {
  return message.substr(0, message.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Exit, FailedOutputOnATerminal,
    ::testing::Values(TerminalExit{"factor4, malformed number, standard output full",
                                   FACTOR4_PATH,
                                   kFull,
                                   "12,5\r",
                                   106,
                                   {kPrompt + "12,5", shown(kFactor4Full)}},
                      TerminalExit{"factor4, malformed number, standard output closed",
                                   FACTOR4_PATH,
                                   kOutputClosed,
                                   "12,5\r",
                                   106,
                                   {kPrompt + "12,5", shown(kFactor4Closed)}},
                      TerminalExit{"factor2, standard output full",
                                   FACTOR2_PATH,
                                   kFull,
                                   std::nullopt,
                                   1,
                                   {shown(kFactor2Full)}},
                      TerminalExit{"factor2, standard output closed",
                                   FACTOR2_PATH,
                                   kOutputClosed,
                                   std::nullopt,
                                   1,
                                   {shown(kFactor2Closed)}}));

// Started without standard output on a terminal, factor4 runs as usual: it
// has nothing to write there when no report is due.
TEST(FailedOutputOnATerminal, Factor4WithoutStandardOutputRunsToItsEnd) {
  TerminalSession s(started(FACTOR4_PATH, kOutputClosed), SessionOptions{});
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(kEnd)) << s.dump();
  s.type("a");
  EXPECT_EQ(s.waitExit(), 0) << s.dump();
  std::vector<std::string> rows = completeRun("12", "2 ^ 2     3 ^ 1     ", "2 * 6     3 * 4     ");
  rows.resize(25);
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(s.writtenRow(r), rows[static_cast<std::size_t>(r)]) << "row " << r << "\n"
                                                                  << s.dump();
  }
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
}

// One of the four programs, with the rows it shows during the search of
// 9999991 and what its final wait shows.
struct Program {
  const char* name;
  const char* path;
  std::vector<std::string> searchRows;
  std::string finalWait;
};

const Program kPrograms[] = {
    {"factor1", FACTOR1_PATH, {"", kPrompt + "9999991", kWait}, "Введите любую цифру..."},
    {"factor2", FACTOR2_PATH, {kPrompt + "9999991", kWait}, kEnd},
    {"factor3", FACTOR3_PATH, {kPrompt + "9999991", kWait}, kEnd},
    {"factor4", FACTOR4_PATH, {kPrompt + "9999991", kWait}, kEnd}};

// Where in the dialogue the signal comes.
enum class When { AtThePrompt, DuringTheSearch, AtTheFinalWait };

struct EndingSignal {
  Program program;
  int sig;
  const char* sigName;
  When when;
};

// Names a case in failure messages.
void PrintTo(const EndingSignal& c, std::ostream* os) {
  *os << c.program.name << ", SIG" << c.sigName
      << (c.when == When::AtThePrompt       ? " at the prompt"
          : c.when == When::DuringTheSearch ? " during the search"
                                            : " at the final wait");
}

// Every signal whose default action ends a process and that can come from
// outside, with the name `kill -s` knows it by.
struct NamedSignal {
  int sig;
  const char* name;
};

std::vector<NamedSignal> endingSignals() {
  return {{SIGINT, "INT"},       {SIGTERM, "TERM"}, {SIGHUP, "HUP"},     {SIGQUIT, "QUIT"},
          {SIGUSR1, "USR1"},     {SIGUSR2, "USR2"}, {SIGALRM, "ALRM"},   {SIGVTALRM, "VTALRM"},
          {SIGPROF, "PROF"},     {SIGXCPU, "XCPU"}, {SIGXFSZ, "XFSZ"},   {SIGIO, "IO"},
          {SIGPWR, "PWR"},
#ifdef SIGSTKFLT  // not on MIPS
          {SIGSTKFLT, "STKFLT"},
#endif
          {SIGSYS, "SYS"},       {SIGTRAP, "TRAP"}, {SIGRTMIN, "RTMIN"}, {SIGRTMAX, "RTMAX"}};
}

// Every ending signal at the prompt of every program; SIGUSR1 also during
// the search and at the final wait.
std::vector<EndingSignal> endingSignalCases() {
  std::vector<EndingSignal> cases;
  for (const Program& program : kPrograms) {
    for (const NamedSignal& s : endingSignals()) {
      cases.push_back({program, s.sig, s.name, When::AtThePrompt});
    }
    cases.push_back({program, SIGUSR1, "USR1", When::DuringTheSearch});
    cases.push_back({program, SIGUSR1, "USR1", When::AtTheFinalWait});
  }
  return cases;
}

// The shell line that starts `program` with no core file written (QUIT,
// XCPU, XFSZ, SYS and TRAP dump core) after `setup`; the shell then gives
// way to the program.
std::vector<std::string> startedWithoutCore(const char* program, const std::string& setup = "") {
  return started(program, setup + " ulimit -c 0;");
}

// A window taller than 25 rows, so that factor2 and factor4, too, keep their
// scrolling inside their own rows (factor3 does on any window).
SessionOptions tallWindow() {
  SessionOptions options;
  options.rows = 30;
  return options;
}

// Takes a run to the prompt, the keys read raw and the program reading them.
void toThePrompt(TerminalSession& s) {
  ASSERT_TRUE(s.waitForText(kPrompt)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
}

// Takes a run from the prompt to its final wait for N = 12.
void toTheFinalWait(TerminalSession& s, const Program& program) {
  s.type("12\r");
  ASSERT_TRUE(s.waitForText(program.finalWait)) << s.dump();
  ASSERT_TRUE(s.waitForRawInput()) << s.dump();
  ASSERT_TRUE(s.waitUntilReading()) << s.dump();
}

class SignalOnATerminal : public ::testing::TestWithParam<EndingSignal> {};

// The signal ends the run with its own status (128 + n, by that very signal
// as the wait status says; factor4 takes SIGINT as Ctrl-Break, whose status
// is 255), and the terminal is as before: its settings, the cursor shown,
// the whole window scrolling, the default colours. During the search the
// program is held from outside at the write that showed the wait line, the
// signal is sent, and it comes as the program goes on: the screen keeps the
// rows shown so far, each once, and the prime heading is never written.
TEST_P(SignalOnATerminal, EndsTheRunWithTheTerminalRestored) {
  const EndingSignal& c = GetParam();
  if (c.sig >= SIGRTMAX - 1 && detail::programsRunUnderEmulator()) {
    GTEST_SKIP() << "the emulator keeps the two highest real-time signals for itself: it does not "
                    "pass them on to the program";
  }
  if (c.when == When::DuringTheSearch) {
    E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD();
  }
  TerminalSession s(startedWithoutCore(c.program.path), tallWindow());
  toThePrompt(s);
  switch (c.when) {
    case When::AtThePrompt:
      s.sendSignal(c.sig);
      break;
    case When::DuringTheSearch:
      ASSERT_TRUE(s.typeAndHoldOnceShown("9999991\r", kWait, TerminalSession::HoldAt::TheWrite))
          << s.dump();
      s.sendSignal(c.sig);
      s.letGo();
      break;
    case When::AtTheFinalWait:
      toTheFinalWait(s, c.program);
      s.sendSignal(c.sig);
      break;
  }
  const bool isBreak = std::string(c.program.name) == "factor4" && c.sig == SIGINT;
  EXPECT_EQ(s.waitExit(), isBreak ? 255 : 128 + c.sig) << s.dump();
  if (!isBreak) {
    EXPECT_EQ(s.terminatingSignal(), c.sig);
  }
  if (c.when == When::DuringTheSearch) {
    expected::expectRows(s, c.program.searchRows);
  }
  EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.scrollRegion(), (std::pair{0, 29}));
  const Cell pen = s.pen();
  EXPECT_TRUE(pen.defaultForeground && pen.defaultBackground && !pen.blink) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Exit, SignalOnATerminal, ::testing::ValuesIn(endingSignalCases()));

// A signal the program was started to ignore (`trap '' USR1`, as nohup does
// with SIGHUP) stays ignored: the run goes on to its normal end.
TEST(SignalOnATerminal, OneIgnoredAtTheStartStaysIgnored) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TerminalSession s(startedWithoutCore(program.path, "trap '' USR1 ALRM;"), tallWindow());
    toThePrompt(s);
    s.sendSignal(SIGUSR1);
    s.sendSignal(SIGALRM);
    toTheFinalWait(s, program);
    s.type(std::string(program.name) == "factor1" ? "5\r" : "a");
    const int status = std::string(program.name) == "factor2" ? 'a' : 0;
    EXPECT_EQ(s.waitExit(), status) << s.dump();
    EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
  }
}

}  // namespace
}  // namespace e2e
