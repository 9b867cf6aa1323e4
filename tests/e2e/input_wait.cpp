// A process's wait for terminal input, seen through /proc (see input_wait.hpp).
#include "input_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <stdexcept>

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
// Their memory is laid out as the process that made the call has it: under an
// emulator that is the host's emulator, whose byte order and widths need not
// be the build's.
struct CallForms {
  long read = -1;  // read(fd, buffer, size)
  long poll = -1;  // poll(fds, count, limit)
  // Whether poll's limit is a count of milliseconds (negative: none); else it
  // is a pointer to a struct timespec (null: none), as with ppoll().
  bool limitInMilliseconds = true;
  bool bigEndian = false;  // the byte order of that memory
  int timespecField = 8;   // the bytes of each of a timespec's two fields
};

// One entry of a poll() list: int fd, short events, short revents everywhere.
constexpr std::size_t kPollEntry = 8;

// The kind of program a process runs, which decides how the kernel shows its
// calls: the ELF class, byte order and machine of its executable (under an
// emulator the emulator's, whose calls are the host's). A 32-bit build run
// by a 64-bit kernel itself starts host programs (the shell) beside its own.
using ProgramKind = std::array<unsigned char, 4>;

// The CallForms learnt for each kind of program, or why none could be.
struct Learnt {
  std::map<ProgramKind, CallForms> forms;
  std::string why;  // empty when the harness's own kind was learnt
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

// Copies `size` bytes at `address` of `pid`'s memory into `out`. The offset
// is 64 bits wide even in a 32-bit build: under an emulator the memory read is
// the 64-bit host's.
bool readMemory(pid_t pid, std::uint64_t address, void* out, std::size_t size) {
  static_assert(sizeof(off64_t) == 8);
  if (address > static_cast<std::uint64_t>(INT64_MAX)) {
    return false;
  }
  const int fd = open(procPath(pid, "mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const ssize_t n = pread64(fd, out, size, static_cast<off64_t>(address));
  close(fd);
  return n == static_cast<ssize_t>(size);
}

// The signed integer of `width` bytes (at most 8) at `bytes`, in the byte
// order given.
std::int64_t decode(const unsigned char* bytes, std::size_t width, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < width; ++k) {
    value = value << 8 | bytes[bigEndian ? k : width - 1 - k];
  }
  if (width < 8 && (value >> (8 * width - 1) & 1) != 0) {
    value |= ~std::uint64_t{0} << (8 * width);
  }
  return static_cast<std::int64_t>(value);
}

// One poll() entry's descriptor and the events it asks for.
struct PollEntry {
  std::int64_t fd;
  std::int64_t events;
};

PollEntry pollEntry(const unsigned char* bytes, bool bigEndian) {
  return {decode(bytes, 4, bigEndian), decode(bytes + 4, 2, bigEndian) & 0xFFFF};
}

// The kind of program `pid` runs; nullopt when it is gone or its executable
// cannot be read.
std::optional<ProgramKind> kindOf(pid_t pid) {
  const int fd = open(procPath(pid, "exe").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::array<unsigned char, 20> header{};
  const ssize_t n = pread64(fd, header.data(), header.size(), 0);
  close(fd);
  if (n != static_cast<ssize_t>(header.size()) || header[0] != 0x7F || header[1] != 'E' ||
      header[2] != 'L' || header[3] != 'F') {
    return std::nullopt;
  }
  return ProgramKind{header[4], header[5], header[18], header[19]};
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

// A child process blocked in a call of the learning, ended and reaped when
// the object goes.
class BlockedChild {
 public:
  // Forks a child that runs `block` (async-signal-safe calls only), then ends.
  template <class Block>
  explicit BlockedChild(Block block) : pid_(fork()) {
    if (pid_ == 0) {
      block();
      _exit(0);
    }
    if (pid_ < 0) {
      throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
  }
  ~BlockedChild() {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  BlockedChild(const BlockedChild&) = delete;
  BlockedChild& operator=(const BlockedChild&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// A pipe that nothing is ever written to, closed when the object goes.
struct EmptyPipe {
  int fds[2] = {-1, -1};
  EmptyPipe() {
    if (pipe2(fds, O_CLOEXEC) != 0) {
      throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    }
  }
  ~EmptyPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  EmptyPipe(const EmptyPipe&) = delete;
  EmptyPipe& operator=(const EmptyPipe&) = delete;
};

constexpr int kLearningLimitMs = 54'321;

// Learns the CallForms of the harness's own kind of program, which the
// programs under test share, from a child blocked in read() of an empty pipe
// and one blocked in poll() of it with a limit of kLearningLimitMs, into
// `learnt`; throws std::runtime_error with the reason when they do not show
// what it needs.
void learnOwnForms(Learnt& learnt) {
  const EmptyPipe never;
  const int empty = never.fds[0];
  CallForms forms;
  ProgramKind kind{};
  {
    const BlockedChild reader([empty] {
      char byte;
      (void)!read(empty, &byte, 1);
    });
    const auto call = awaitCall(
        reader.pid(), [&](const SystemCall& c) { return c.args[0] == std::uint64_t(empty); });
    const std::optional<ProgramKind> readerKind = kindOf(reader.pid());
    if (!call || !readerKind) {
      throw std::runtime_error("a child blocked in read() is not shown in its system call");
    }
    forms.read = call->number;
    kind = *readerKind;
  }
  const BlockedChild poller([empty] {
    pollfd fd{empty, POLLIN, 0};
    poll(&fd, 1, kLearningLimitMs);
  });
  // The poll's list names the pipe, in one byte order or the other.
  const auto asksThePipe = [&](const SystemCall& c, bool bigEndian) {
    std::array<unsigned char, kPollEntry> entry{};
    if (c.number == forms.read || c.args[1] != 1 ||
        !readMemory(poller.pid(), c.args[0], entry.data(), entry.size())) {
      return false;
    }
    const PollEntry e = pollEntry(entry.data(), bigEndian);
    return e.fd == empty && e.events == POLLIN;
  };
  const auto call = awaitCall(poller.pid(), [&](const SystemCall& c) {
    return asksThePipe(c, false) || asksThePipe(c, true);
  });
  if (!call) {
    throw std::runtime_error("a child blocked in poll() is not shown with its list");
  }
  forms.poll = call->number;
  forms.bigEndian = asksThePipe(*call, true);
  if (call->args[2] == kLearningLimitMs) {
    learnt.forms[kind] = forms;
    return;
  }
  std::array<unsigned char, 16> limit{};
  if (readMemory(poller.pid(), call->args[2], limit.data(), limit.size())) {
    for (const std::size_t width : {std::size_t{8}, std::size_t{4}}) {
      if (decode(limit.data(), width, forms.bigEndian) == kLearningLimitMs / 1000 &&
          decode(limit.data() + width, width, forms.bigEndian) ==
              kLearningLimitMs % 1000 * 1'000'000L) {
        forms.limitInMilliseconds = false;
        forms.timespecField = static_cast<int>(width);
        learnt.forms[kind] = forms;
        return;
      }
    }
  }
  throw std::runtime_error("the time limit of a child's poll() is in no known form");
}

// Learns how the shell's read() looks, where the shell is a program of
// another kind than the harness's (a 32-bit build on a 64-bit kernel): a
// shell's `read` builtin blocked on an empty pipe. Its poll() stays unknown:
// no test waits for a shell's poll.
void learnShellRead(Learnt& learnt) {
  const EmptyPipe never;
  static char sh[] = "/bin/sh", dashC[] = "-c", script[] = "read line";
  static char* const argv[] = {sh, dashC, script, nullptr};
  static char* const envp[] = {nullptr};
  const int empty = never.fds[0];
  const BlockedChild shell([empty] {
    dup2(empty, STDIN_FILENO);
    execve(argv[0], argv, envp);
  });
  const auto call = awaitCall(shell.pid(), [](const SystemCall& c) { return c.args[0] == 0; });
  const std::optional<ProgramKind> kind = kindOf(shell.pid());
  if (call && kind && learnt.forms.count(*kind) == 0) {
    CallForms forms;
    forms.read = call->number;
    learnt.forms[*kind] = forms;
  }
}

// What this process can learn of the CallForms of each kind of program, or
// why it could not learn its own kind's.
Learnt learn() {
  Learnt learnt;
  try {
    learnOwnForms(learnt);
    learnShellRead(learnt);
  } catch (const std::runtime_error& e) {
    if (learnt.forms.empty()) {
      learnt.why = e.what();
    }
  }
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
  const auto width = static_cast<std::size_t>(forms.timespecField);
  std::array<unsigned char, 16> limit{};
  if (!readMemory(pid, arg, limit.data(), 2 * width)) {
    return milliseconds{kLongest * 1000};
  }
  const std::int64_t seconds = decode(limit.data(), width, forms.bigEndian);
  const std::int64_t nanoseconds = decode(limit.data() + width, width, forms.bigEndian);
  if (seconds < 0 || seconds >= kLongest || nanoseconds < 0 || nanoseconds >= 1'000'000'000) {
    return milliseconds{kLongest * 1000};
  }
  return milliseconds{seconds * 1000 + (nanoseconds + 999'999) / 1'000'000};
}

}  // namespace

std::optional<InputWait> inputWaitOf(pid_t pid, dev_t device) {
  const Learnt& l = learnt();
  if (l.forms.empty()) {
    throw std::runtime_error("the harness cannot see a program wait for input: " + l.why);
  }
  const std::optional<ProgramKind> kind = kindOf(pid);
  if (!kind) {
    return std::nullopt;  // gone
  }
  const auto known = l.forms.find(*kind);
  if (known == l.forms.end()) {
    throw std::runtime_error("the harness cannot see the waits of a program of this kind: " +
                             procPath(pid, "exe"));
  }
  const CallForms& forms = known->second;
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
    constexpr std::uint64_t kMostEntries = 16;  // the console polls two descriptors
    std::array<unsigned char, kMostEntries * kPollEntry> list{};
    const std::uint64_t count = call->args[1];
    if (count > 0 && count <= kMostEntries &&
        readMemory(pid, call->args[0], list.data(), count * kPollEntry)) {
      for (std::uint64_t k = 0; k < count && !wait; ++k) {
        const PollEntry e = pollEntry(list.data() + k * kPollEntry, forms.bigEndian);
        if (e.fd >= 0 && (e.events & POLLIN) != 0 &&
            isTerminal(pid, static_cast<std::uint64_t>(e.fd), device)) {
          wait = InputWait{limitOf(pid, forms, call->args[2])};
        }
      }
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
  return l.forms.empty() ? std::optional<std::string>(l.why) : std::nullopt;
}

}  // namespace e2e::detail
