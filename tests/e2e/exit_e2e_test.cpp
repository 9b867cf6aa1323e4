// End-to-end tests of how factor2 and factor4 end when their output fails: a
// full device, a stream closed before the start, a pipe whose reader is gone.
// Each run is started from a shell line that sets up its streams as a user
// would. Without a terminal the exit status and the error output are compared;
// on a terminal also the rows the user sees, and the terminal's settings
// must be as before the run.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "expected_screens.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using expected::completeRun;
using expected::kEnd;
using expected::kPrompt;
using expected::kPrompt866;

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

}  // namespace
}  // namespace e2e
