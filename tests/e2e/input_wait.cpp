// A process's wait for terminal input, seen through /proc (see input_wait.hpp).
#include "input_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace e2e::detail {
namespace {

using std::chrono::milliseconds;

// A system call a process is blocked in: its number and first three arguments.
struct SystemCall {
  long number = -1;
  std::array<std::uint64_t, 3> args{};
  bool operator==(const SystemCall&) const = default;
};

// How the system calls that wait for input look from outside on this machine.
struct CallForms {
  long read = -1;  // read(fd, buffer, size)
  long poll = -1;  // poll(fds, count, limit)
  // Whether poll's limit is a count of milliseconds (negative: none); else it
  // is a pointer to a struct timespec (null: none), as with ppoll().
  bool limitInMilliseconds = true;
  // Whether that struct timespec is the 64-bit one (two 64-bit numbers)
  // rather than this program's own: under an emulator of a 32-bit system it
  // is the host's, which the emulator passes on.
  bool limitIn64Bits = false;
};

// What was learnt of CallForms, or why nothing could be.
struct Learnt {
  std::optional<CallForms> forms;
  std::string why;
};

// The path of `entry` in the /proc folder of `pid`.
std::string procPath(pid_t pid, const char* entry) {
  return "/proc/" + std::to_string(pid) + "/" + entry;
}

// Whether a failure to read a process's entry means that the process is gone
// (so there is nothing to see) rather than that the entry is withheld.
bool gone(int error) {
  return error == ENOENT || error == ESRCH;
}

// Throws the error of an entry of `pid` that the kernel does not let the
// harness read.
[[noreturn]] void withheld(pid_t pid, const char* entry, int error) {
  throw std::runtime_error("the harness cannot read " + procPath(pid, entry) + ": " +
                           std::strerror(error));
}

// The text of a small /proc entry of `pid`; nullopt when the process is gone.
std::optional<std::string> readEntry(pid_t pid, const char* entry) {
  const int fd = open(procPath(pid, entry).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (gone(errno)) {
      return std::nullopt;
    }
    withheld(pid, entry, errno);
  }
  std::array<char, 512> buffer;
  ssize_t n;
  do {
    n = read(fd, buffer.data(), buffer.size() - 1);
  } while (n < 0 && errno == EINTR);
  const int error = errno;
  close(fd);
  if (n < 0) {
    if (gone(error)) {
      return std::nullopt;
    }
    withheld(pid, entry, error);
  }
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// The system call `pid` is blocked in; nullopt when it runs, is blocked
// outside any system call, or is gone.
std::optional<SystemCall> blockedCall(pid_t pid) {
  const std::optional<std::string> text = readEntry(pid, "syscall");
  if (!text) {
    return std::nullopt;
  }
  SystemCall call;
  if (std::sscanf(text->c_str(), "%ld 0x%" SCNx64 " 0x%" SCNx64 " 0x%" SCNx64, &call.number,
                  &call.args[0], &call.args[1], &call.args[2]) != 4 ||
      call.number < 0) {
    return std::nullopt;  // "running", or "-1 sp pc" outside a system call
  }
  return call;
}

// The one-letter state of `pid` (R, S, T, ...); 0 when it is gone.
char stateOf(pid_t pid) {
  const std::optional<std::string> text = readEntry(pid, "stat");
  if (!text) {
    return 0;
  }
  // "pid (name) S ...": the name may hold blanks and parentheses itself.
  const std::size_t close = text->rfind(')');
  return close != std::string::npos && close + 2 < text->size() ? (*text)[close + 2] : 0;
}

// Copies `size` bytes at `address` of `pid`'s memory into `out`.
bool readMemory(pid_t pid, std::uint64_t address, void* out, std::size_t size) {
  const int fd = open(procPath(pid, "mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || address > static_cast<std::uint64_t>(INT64_MAX)) {
    if (fd >= 0) {
      close(fd);
    }
    return false;
  }
  // A 64-bit offset even where off_t has 32 bits (i386, armhf, under an
  // emulator the emulator's own addresses): a cut offset reads elsewhere.
  const ssize_t n = pread64(fd, out, size, static_cast<off64_t>(address));
  close(fd);
  return n == static_cast<ssize_t>(size);
}

// The seconds and nanoseconds of the struct timespec at `address` of `pid`,
// in this program's layout or the 64-bit one; nullopt when it cannot be read.
std::optional<std::pair<std::int64_t, std::int64_t>> readLimit(pid_t pid, std::uint64_t address,
                                                               bool in64Bits) {
  if (in64Bits) {
    std::int64_t limit[2] = {};
    if (!readMemory(pid, address, limit, sizeof limit)) {
      return std::nullopt;
    }
    return std::pair{limit[0], limit[1]};
  }
  timespec limit{};
  if (!readMemory(pid, address, &limit, sizeof limit)) {
    return std::nullopt;
  }
  return std::pair<std::int64_t, std::int64_t>{limit.tv_sec, limit.tv_nsec};
}

// Whether descriptor `fd` of `pid` is the terminal `device`.
bool isTerminal(pid_t pid, std::uint64_t fd, dev_t device) {
  struct stat st {};
  const std::string path = procPath(pid, "fd") + "/" + std::to_string(fd);
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// Gives what blockedCall shows of `child` once it satisfies `wanted`; nullopt
// when it does not within ten seconds.
template <class Wanted>
std::optional<SystemCall> awaitCall(pid_t child, Wanted wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::optional<SystemCall> call = blockedCall(child); call && wanted(*call)) {
      return call;
    }
    const timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
  return std::nullopt;
}

// Ends and reaps a child of the learning.
void endChild(pid_t child) {
  kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

constexpr int kLearningLimitMs = 54'321;

// Learns CallForms from a child blocked in read() of an empty pipe and one
// blocked in poll() of it with a limit of kLearningLimitMs.
Learnt learn() {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    return {std::nullopt, std::string("pipe2: ") + std::strerror(errno)};
  }
  const int empty = pipeFds[0];
  Learnt learnt{CallForms{}, ""};
  try {
    const pid_t reader = fork();
    if (reader == 0) {
      char byte;
      (void)!read(empty, &byte, 1);
      _exit(0);
    }
    if (reader < 0) {
      learnt = {std::nullopt, std::string("fork: ") + std::strerror(errno)};
    } else {
      const auto call =
          awaitCall(reader, [&](const SystemCall& c) { return c.args[0] == std::uint64_t(empty); });
      endChild(reader);
      if (!call) {
        learnt = {std::nullopt, "a child blocked in read() is not shown in its system call"};
      } else {
        learnt.forms->read = call->number;
      }
    }
    if (learnt.forms) {
      const pid_t poller = fork();
      if (poller == 0) {
        pollfd fd{empty, POLLIN, 0};
        poll(&fd, 1, kLearningLimitMs);
        _exit(0);
      }
      if (poller < 0) {
        learnt = {std::nullopt, std::string("fork: ") + std::strerror(errno)};
      } else {
        // The poll's list names the pipe: so its memory can be read too.
        const auto asksThePipe = [&](const SystemCall& c) {
          pollfd fd{};
          return c.number != learnt.forms->read && c.args[1] == 1 &&
                 readMemory(poller, c.args[0], &fd, sizeof fd) && fd.fd == empty;
        };
        const auto call = awaitCall(poller, asksThePipe);
        const std::pair<std::int64_t, std::int64_t> asked{kLearningLimitMs / 1000,
                                                          kLearningLimitMs % 1000 * 1'000'000L};
        if (!call) {
          learnt = {std::nullopt, "a child blocked in poll() is not shown with its list"};
        } else if (call->args[2] == kLearningLimitMs) {
          learnt.forms->poll = call->number;
        } else if (readLimit(poller, call->args[2], false) == asked ||
                   readLimit(poller, call->args[2], true) == asked) {
          learnt.forms->poll = call->number;
          learnt.forms->limitInMilliseconds = false;
          learnt.forms->limitIn64Bits = readLimit(poller, call->args[2], false) != asked;
        } else {
          learnt = {std::nullopt, "the time limit of a child's poll() is in no known form"};
        }
        endChild(poller);
      }
    }
  } catch (const std::runtime_error& e) {
    learnt = {std::nullopt, e.what()};
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  return learnt;
}

// What this process learnt of CallForms, learnt at its first use.
const Learnt& learnt() {
  static const Learnt l = learn();
  return l;
}

// The time limit of a poll() whose third argument is `arg`.
std::optional<milliseconds> limitOf(pid_t pid, const CallForms& forms, std::uint64_t arg) {
  if (forms.limitInMilliseconds) {
    const auto ms = static_cast<std::int32_t>(static_cast<std::uint32_t>(arg));
    return ms < 0 ? std::nullopt : std::optional<milliseconds>(ms);
  }
  if (arg == 0) {
    return std::nullopt;
  }
  // Longer limits, and one that cannot be read, count as this one, which
  // never passes within a test yet leaves room to add it to a time.
  constexpr std::int64_t kLongest = 1'000'000'000;  // seconds
  const auto limit = readLimit(pid, arg, forms.limitIn64Bits);
  if (!limit || limit->first < 0 || limit->first >= kLongest) {
    return milliseconds{kLongest * 1000};
  }
  return milliseconds{limit->first * 1000 + (limit->second + 999'999) / 1'000'000};
}

}  // namespace

std::optional<InputWait> inputWaitOf(pid_t pid, dev_t device) {
  const Learnt& l = learnt();
  if (!l.forms) {
    throw std::runtime_error("the harness cannot see a program wait for input: " + l.why);
  }
  const CallForms& forms = *l.forms;
  const std::optional<SystemCall> call = blockedCall(pid);
  if (!call || stateOf(pid) != 'S') {
    return std::nullopt;  // running, stopped, gone
  }
  std::optional<InputWait> wait;
  if (call->number == forms.read) {
    if (isTerminal(pid, call->args[0], device)) {
      wait = InputWait{};
    }
  } else if (call->number == forms.poll) {
    std::array<pollfd, 16> fds{};
    const std::uint64_t count = call->args[1];
    if (count > 0 && count <= fds.size() &&
        readMemory(pid, call->args[0], fds.data(), count * sizeof(pollfd)) &&
        std::any_of(fds.begin(), fds.begin() + static_cast<std::ptrdiff_t>(count),
                    [&](const pollfd& fd) {
                      return fd.fd >= 0 && (fd.events & POLLIN) != 0 &&
                             isTerminal(pid, static_cast<std::uint64_t>(fd.fd), device);
                    })) {
      wait = InputWait{limitOf(pid, forms, call->args[2])};
    }
  }
  // The same call still: what was read of it belongs to one wait.
  if (wait && blockedCall(pid) != call) {
    return std::nullopt;
  }
  return wait;
}

std::optional<std::string> whyInputWaitsCannotBeSeen() {
  const Learnt& l = learnt();
  return l.forms ? std::nullopt : std::optional<std::string>(l.why);
}

}  // namespace e2e::detail
