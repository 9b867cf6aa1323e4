// Runs a program with no terminal at all: a new session with no controlling
// terminal and pipes for its three standard streams, as under a batch job.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "child_process.hpp"
#include "terminal_session.hpp"

namespace e2e {
namespace {

using detail::closeFd;

// Ignores SIGPIPE while it lives, so feeding a program that has closed its
// input gives EPIPE instead of ending the test.
class NoSigPipe {
 public:
  NoSigPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~NoSigPipe() { sigaction(SIGPIPE, &saved_, nullptr); }
  NoSigPipe(const NoSigPipe&) = delete;
  NoSigPipe& operator=(const NoSigPipe&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

RedirectedResult runRedirected(const std::vector<std::string>& argv, std::string_view input,
                               Millis timeout) {
  if (argv.empty()) {
    throw std::invalid_argument("runRedirected: no program");
  }
  int in[2], out[2], err[2], execErrors[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      pipe2(execErrors, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
  const detail::ExecImage image(argv);
  const pid_t pid = fork();
  if (pid == 0) {
    detail::resetSignals();
    setsid();  // a new session has no controlling terminal
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    image.exec(execErrors[1]);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  close(execErrors[1]);
  int toChild = in[1], fromOut = out[0], fromErr = err[0];
  if (pid < 0) {
    const int error = errno;
    closeFd(toChild);
    closeFd(fromOut);
    closeFd(fromErr);
    close(execErrors[0]);
    throw std::runtime_error(std::string("fork: ") + std::strerror(error));
  }
  const NoSigPipe noSigPipe;
  RedirectedResult result;
  int status = 0;
  bool reaped = false;
  if (const int error = detail::execError(execErrors[0]); error != 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    closeFd(toChild);
    closeFd(fromOut);
    closeFd(fromErr);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  }
  detail::nonBlocking(toChild);
  detail::nonBlocking(fromOut);
  detail::nonBlocking(fromErr);

  const auto deadline = Clock::now() + timeout;
  std::size_t written = 0;
  if (input.empty()) {
    closeFd(toChild);
  }
  while (!reaped && Clock::now() < deadline) {
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    if (toChild >= 0) {
      fds[count++] = {toChild, POLLOUT, 0};
    }
    if (fromOut >= 0) {
      fds[count++] = {fromOut, POLLIN, 0};
    }
    if (fromErr >= 0) {
      fds[count++] = {fromErr, POLLIN, 0};
    }
    // While streams are open their events wake the loop; once all are closed
    // only the program's end is left, checked every few milliseconds.
    const int wait = count > 0 ? detail::remainingMillis(deadline) : 5;
    if (poll(fds.data(), count, std::min(wait, detail::remainingMillis(deadline))) < 0 &&
        errno != EINTR) {
      break;
    }
    if (toChild >= 0) {
      const ssize_t n = write(toChild, input.data() + written, input.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      }
      if (written == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        closeFd(toChild);  // all given, or the program closed its input (EPIPE)
      }
    }
    if (fromOut >= 0) {
      detail::appendAvailable(fromOut, result.output);
    }
    if (fromErr >= 0) {
      detail::appendAvailable(fromErr, result.errors);
    }
    if (fromOut < 0 && fromErr < 0) {
      rusage usage{};
      reaped = wait4(pid, &status, WNOHANG, &usage) == pid;
      result.peakMemoryKiB = usage.ru_maxrss;
    }
  }
  if (!reaped) {
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  closeFd(toChild);
  closeFd(fromOut);
  closeFd(fromErr);
  if (reaped) {
    result.status = detail::statusCode(status);
  }
  return result;
}

}  // namespace e2e
