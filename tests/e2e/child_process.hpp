// Pieces shared by the harness's two ways of starting a program (on a terminal
// and redirected): everything a forked child needs is prepared before the fork,
// so the child only calls async-signal-safe functions until it executes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e::detail {

// Whether the programs under test run under an emulator: in a cross build
// each test starts a program through a script that runs it under the build's
// emulator (see tests/e2e/CMakeLists.txt), so the program's process is the
// emulator's, and what a tracer or the kernel sees of it is the emulator.
bool programsRunUnderEmulator();

// The argument and environment arrays of one execve, built before the fork.
class ExecImage {
 public:
  // Takes argv and the test's own environment without its TERM and its
  // locale (LANG, LC_*, LOCPATH: the program starts in the C locale), then
  // TERM=`term` when it is set, then `extra` ("NAME=value" each).
  explicit ExecImage(std::vector<std::string> argv,
                     const std::optional<std::string>& term = "xterm-256color",
                     const std::vector<std::string>& extra = {});
  // Runs the program; on failure sends errno down `errorPipe` and ends with 127.
  [[noreturn]] void exec(int errorPipe) const;

 private:
  std::vector<std::string> strings_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Gives the child every signal's default action and an empty signal mask, so
// the program starts as it would from a shell whatever the test runner set.
void resetSignals();

// Exit status of a waitpid status: the code, or 128 + the ending signal.
int statusCode(int waitStatus);

// Sets FD_CLOEXEC on fd.
void closeOnExec(int fd);
// Sets O_NONBLOCK on fd.
void nonBlocking(int fd);
// Closes fd when it is open and marks it closed.
void closeFd(int& fd);

// Appends what the non-blocking fd holds now to out; closes fd at its end.
void appendAvailable(int& fd, std::string& out);

// Reads the errno that a child sent down its exec error pipe before the pipe
// closed; 0 when the program started. Closes the read end.
int execError(int& readEnd);

// Milliseconds from now until `deadline` (0 when it has passed), for poll().
int remainingMillis(std::chrono::steady_clock::time_point deadline);

}  // namespace e2e::detail
