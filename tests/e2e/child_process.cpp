// Preparing and starting the harness's child processes (see child_process.hpp).
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

// Prepares a child's argument and environment arrays, starts the program in the child, and helps
// the parent with descriptors, exit statuses and deadlines. An ExecImage is built before the fork;
// in the child, exec either becomes the program or sends errno down a pipe that execError reads in
// the parent. That pipe's write end must be close-on-exec, so that a successful start appears as
// end of file with no data.
extern char** environ;

namespace e2e::detail {

bool programsRunUnderEmulator() {
#if defined(FACTOR_PROGRAMS_EMULATED)
  return true;
#else
  return false;
#endif
}

namespace {
// Whether an environment entry is one the harness sets itself: TERM, or a
// part of the locale.
bool setByTheHarness(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  return name == "TERM" || name == "LANG" || name == "LANGUAGE" || name == "LOCPATH" ||
         name.substr(0, 3) == "LC_";
}
}  // namespace

ExecImage::ExecImage(std::vector<std::string> argv, const std::optional<std::string>& term,
                     const std::vector<std::string>& extra)
    : strings_(std::move(argv)) {
  const std::size_t argc = strings_.size();
  for (char** e = environ; *e != nullptr; ++e) {
    if (!setByTheHarness(*e)) {
      strings_.emplace_back(*e);
    }
  }
  if (term) {
    strings_.push_back("TERM=" + *term);
  }
  strings_.insert(strings_.end(), extra.begin(), extra.end());
  // Pointers are taken only once every string is in place, since growing strings_ may move the
  // characters. It must not change afterwards.
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    (i < argc ? argv_ : envp_).push_back(strings_[i].data());
  }
  argv_.push_back(nullptr);
  envp_.push_back(nullptr);
}

void ExecImage::exec(int errorPipe) const {
  execve(argv_[0], argv_.data(), envp_.data());
  const int error = errno;
  // The pipe is empty and the write is tiny: it cannot block or be partial.
  [[maybe_unused]] ssize_t n = write(errorPipe, &error, sizeof error);
  // Unlike exit, this skips the atexit handlers and stdio buffers inherited from the parent.
  _exit(127);
}

// Ignored signals and the blocked mask survive execve, so both have to be reset here.
void resetSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    sigaction(s, &action, nullptr);  // fails harmlessly for SIGKILL, SIGSTOP and unused numbers
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int statusCode(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    // A child killed by SIGKILL (9) gives 137.
    return 128 + WTERMSIG(waitStatus);
  }
  return WEXITSTATUS(waitStatus);
}

void closeOnExec(int fd) {
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void nonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void closeFd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

void appendAvailable(int& fd, std::string& out) {
  std::array<char, 4096> buf;
  for (;;) {
    const ssize_t n = read(fd, buf.data(), buf.size());
    if (n > 0) {
      out.append(buf.data(), static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EAGAIN only means nothing is waiting now, so fd stays open for a later call; end of file
      // or another error closes it.
      if (n == 0 || errno != EAGAIN) {
        closeFd(fd);
      }
      return;
    }
  }
}

int execError(int& readEnd) {
  int error = 0;
  ssize_t n;
  do {
    n = read(readEnd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  closeFd(readEnd);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int remainingMillis(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Rounding up keeps poll() from waking just before the deadline: 0.3 ms left gives 1, not 0.
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

}  // namespace e2e::detail
