// The restore state and the signal handlers. Normal code changes the state
// only with the handled signals blocked (SignalBlock), or, where a handler
// may look at any instant, in an order that is whole at every instant: the
// crash signals are never blocked (a fault while blocked would end the
// process unrestored), and the held output is written without blocking
// anything (a write that hangs must still let Ctrl-C end the process). A
// change is counted once it is recorded, a saved terminal once it is filled
// in, held bytes once they are copied.
#include "console/posix/terminal_restore.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/terminal/escapes.hpp"

namespace console::posix {

namespace {

constexpr int kMaxTtys = 2;
constexpr int kChangeKinds = 3;
// Room for the screen bytes of several visible steps (a full screen drawn
// anew takes about 4 KiB); more than that is written at once.
constexpr std::size_t kHeldBytes = 16 * 1024;
// Besides job control, a closed pipe and a new window size, every signal
// that ends a process by default and can come from outside (kill, a timer, a
// resource limit): each restores the terminal and then ends the process by
// its default action (a core dump for SIGQUIT, SIGXCPU and SIGXFSZ). The
// real-time signals, which end a process too, are added at run time. MIPS
// has no SIGSTKFLT.
constexpr int kHandled[] = {SIGINT,   SIGTERM,  SIGHUP,  SIGQUIT, SIGTSTP, SIGCONT,
                            SIGPIPE,  SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                            SIGPROF,  SIGXCPU,  SIGXFSZ, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
                            SIGSTKFLT
#endif
};
// The signals of a crash: an assert or std::terminate (SIGABRT), faults, a
// breakpoint or trace trap (SIGTRAP) and a refused system call (SIGSYS). They
// come at an instruction, so they are never blocked.
constexpr int kCrashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Where the run stands: no run; the terminal as the console set it; given
// back for a suspension (a resume takes it again); given back for good.
enum Phase : sig_atomic_t { kOff, kLive, kGivenBack, kFinished };

// Everything the signal handlers read or set.
struct HandlerState {
  volatile sig_atomic_t phase = kOff;
  volatile sig_atomic_t breakMode = 0;
  // Raised by the handlers, taken by normal code.
  volatile sig_atomic_t breaks = 0;
  volatile sig_atomic_t resumed = 0;
  // The resume followed a suspension that gave the terminal back (not a
  // SIGSTOP, which cannot be caught, nor a stray SIGCONT).
  volatile sig_atomic_t handedBack = 0;
  volatile sig_atomic_t resized = 0;
  // What the restore writes on the screen: a line end when the cursor stands
  // after text, then the undoing of each change in force, last made first.
  int screenFd = -1;
  volatile sig_atomic_t midRow = 0;
  volatile sig_atomic_t changes[kChangeKinds] = {};
  volatile sig_atomic_t changeCount = 0;
  SavedTty ttys[kMaxTtys] = {};
  volatile sig_atomic_t ttyCount = 0;
  // Bytes heldStart .. heldEnd of `held` are still to be handed to a write
  // to heldFd; `showing` while normal code writes them.
  char held[kHeldBytes] = {};
  int heldFd = -1;
  volatile sig_atomic_t heldStart = 0;
  volatile sig_atomic_t heldEnd = 0;
  volatile sig_atomic_t showing = 0;
  // The pipe by which a handler wakes a key wait.
  int wakeRead = -1;
  int wakeWrite = -1;
  // The handlers that were in place before the console's, handled and
  // crash signals alike, by signal number, with whether the console's is in
  // place.
  struct sigaction previous[NSIG] = {};
  bool installed[NSIG] = {};
};

HandlerState handlerState;
// The name that starts the error messages; normal code only.
const char* programName = "";
// Whether the process was started with SIGPIPE ignored; normal code only.
bool pipeIgnoredAtStart = false;

// The stack the crash handlers run on unless the process has an alternate
// signal stack already (a sanitizer sets up its own): a SIGSEGV from an
// exhausted stack cannot run its handler on that stack.
alignas(16) char crashStack[64 * 1024];

// Writes bytes, retrying on interruption; gives up on any error (handler-safe).
void writeQuietly(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

// Whether a signal whose handler before the console's was `before` is one
// the process was started to ignore.
bool startedIgnored(const struct sigaction& before) {
  return (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN;
}

// After a write to fd gave n <= 0: an empty Failure to try again (having
// waited while the stream is full), or the call that failed.
Failure retryOrFail(int fd, ssize_t n) {
  const int error = n < 0 ? errno : EIO;
  if (error == EINTR) {
    return {};
  }
  if (error == EAGAIN) {
    pollfd waitOut{fd, POLLOUT, 0};
    if (poll(&waitOut, 1, -1) < 0 && errno != EINTR) {
      return Failure{"poll", errno};
    }
    return {};
  }
  return Failure{"write", error};
}

// The undo text of a change.
std::string_view undoText(sig_atomic_t change) {
  switch (static_cast<ScreenChange>(change)) {
    case ScreenChange::Colours:
      return terminal::kSgrDefault;
    case ScreenChange::ScrollRegion:
      return terminal::kScrollRegionReset;
    case ScreenChange::CursorHidden:
      return terminal::kCursorShow;
  }
  return {};
}

// Writes the held bytes (handler-safe). A suspension leaves them to normal
// code while it is writing them, to go on after the resume. The end of the
// run writes those not yet handed to a write: a write under way counts as
// done (a write to a terminal that is not stopped completes before the
// handler runs), so no byte is shown twice.
void writeHeldQuietly(bool final) {
  if (!final && handlerState.showing) {
    return;
  }
  const sig_atomic_t start = handlerState.heldStart;
  const sig_atomic_t end = handlerState.heldEnd;
  if (end > start) {
    writeQuietly(handlerState.heldFd, handlerState.held + start,
                 static_cast<std::size_t>(end - start));
    handlerState.heldStart = end;
  }
}

}  // namespace

void restoreNow(bool final) {
  const sig_atomic_t phase = handlerState.phase;
  if (phase != kLive) {
    if (final && phase == kGivenBack) {
      handlerState.phase = kFinished;
    }
    return;
  }
  // Marked first: a crash during the restore finds it under way.
  handlerState.phase = final ? kFinished : kGivenBack;
  writeHeldQuietly(final);
  char undo[64];
  std::size_t length = 0;
  const auto add = [&undo, &length](std::string_view text) {
    if (text.size() <= sizeof undo - length) {
      std::memcpy(undo + length, text.data(), text.size());
      length += text.size();
    }
  };
  if (handlerState.midRow) {
    add("\r\n");
  }
  for (sig_atomic_t i = handlerState.changeCount - 1; i >= 0; --i) {
    add(undoText(handlerState.changes[i]));
  }
  writeQuietly(handlerState.screenFd, undo, length);
  // In reverse order of saving, as every change is undone. Each terminal is
  // saved once, by its device, however many names reach it.
  for (sig_atomic_t i = handlerState.ttyCount - 1; i >= 0; --i) {
    if (handlerState.ttys[i].changed) {
      tcsetattr(handlerState.ttys[i].fd, TCSANOW, &handlerState.ttys[i].original);
    }
  }
}

namespace {

// Wakes a key wait (handler-safe).
void wake() {
  if (handlerState.wakeWrite >= 0) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(handlerState.wakeWrite, "!", 1);
    errno = saved;
  }
}

// Takes the terminal back after a suspension (handler-safe): the termios
// modes now, the screen at the next console operation.
void reapplyNow() {
  if (handlerState.phase != kLive && handlerState.phase != kGivenBack) {
    return;
  }
  for (sig_atomic_t i = 0; i < handlerState.ttyCount; ++i) {
    if (handlerState.ttys[i].changed) {
      tcsetattr(handlerState.ttys[i].fd, TCSANOW, &handlerState.ttys[i].current);
    }
  }
  if (handlerState.phase == kGivenBack) {
    handlerState.handedBack = 1;
  }
  handlerState.phase = kLive;
  handlerState.resumed = 1;
  wake();
}

// Takes the signal's default action now (handler-safe).
void raiseByDefault(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

// Ends the process as the signal's default action does (handler-safe).
[[noreturn]] void endBySignal(int sig) {
  raiseByDefault(sig);
  _exit(128 + sig);
}

void onStop(int sig);

// The handler of every handled signal but SIGPIPE: counts Ctrl-Break, takes
// the terminal back on a resume, notes a new window size, suspends, or
// restores and ends the process.
void onSignal(int sig) {
  const int saved = errno;
  switch (sig) {
    case SIGINT:
      if (handlerState.breakMode) {
        handlerState.breaks = handlerState.breaks + 1;
        wake();
        break;
      }
      restoreNow(true);
      endBySignal(sig);
    case SIGCONT:
      reapplyNow();
      break;
    case SIGWINCH:
      handlerState.resized = 1;
      wake();
      break;
    case SIGTSTP:
      onStop(sig);
      break;
    default:
      restoreNow(true);
      endBySignal(sig);
  }
  errno = saved;
}

// Calls `each` with every handled signal (not the crash signals): those of
// kHandled and the real-time ones (handler-safe).
template <class Each>
void forEachHandled(Each each) {
  for (int sig : kHandled) {
    each(sig);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    each(sig);
  }
}

// The set of the handled signals (not the crash signals).
sigset_t handledSet() {
  sigset_t set;
  sigemptyset(&set);
  forEachHandled([&set](int sig) { sigaddset(&set, sig); });
  return set;
}

// Installs the handler of a handled signal (SIGPIPE: ignored, so that a
// closed output shows as EPIPE), with every handled signal blocked while it
// runs.
void installHandler(int sig) {
  struct sigaction action {};
  action.sa_handler = sig == SIGPIPE ? SIG_IGN : onSignal;
  action.sa_mask = handledSet();
  action.sa_flags = 0;
  sigaction(sig, &action, nullptr);
}

// Hands a crash signal to the handler that was in place before the console's
// (a sanitizer's, which reports the crash and ends the process itself).
void passOn(const struct sigaction& before, int sig, siginfo_t* info, void* context) {
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    if (before.sa_sigaction != nullptr) {
      before.sa_sigaction(sig, info, context);
    }
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
}

// The handler of the crash signals: restores the terminal, passes the signal
// on to the handler that was there before, and ends the process with the
// signal's default action (its status, a core dump). It runs on the
// alternate stack, with the other handled signals blocked. The same signal
// again, while it runs, takes the default action at once (SA_RESETHAND);
// another crash signal (the sanitizer's abort after its report), or one that
// comes during another restore, finds the restore done or under way and does
// not start it again.
void onCrash(int sig, siginfo_t* info, void* context) {
  restoreNow(true);
  passOn(handlerState.previous[sig], sig, info, context);
  endBySignal(sig);
}

// Gives the process an alternate signal stack when it has none.
void ensureCrashStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
    return;
  }
  stack_t ours{};
  ours.ss_sp = crashStack;
  ours.ss_size = sizeof crashStack;
  ours.ss_flags = 0;
  sigaltstack(&ours, nullptr);
}

// Installs the crash handlers, keeping the previous ones to pass the signal
// on to; a signal the process was started to ignore stays ignored.
void installCrashHandlers() {
  ensureCrashStack();
  struct sigaction action {};
  action.sa_sigaction = onCrash;
  action.sa_mask = handledSet();
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  for (int sig : kCrashes) {
    sigaction(sig, nullptr, &handlerState.previous[sig]);
    handlerState.installed[sig] = !startedIgnored(handlerState.previous[sig]);
    if (handlerState.installed[sig]) {
      sigaction(sig, &action, nullptr);
    }
  }
}

// Restores the terminal for the shell, stops, and takes the terminal back
// when continued.
void onStop(int sig) {
  restoreNow(false);
  raiseByDefault(sig);
  // Continued (fg): SIGTSTP is blocked again when this handler returns.
  installHandler(sig);
  reapplyNow();
}

// Restores the terminal when the process ends through exit().
void restoreAtExit() {
  restoreNow(true);
}

}  // namespace

SignalBlock::SignalBlock() {
  const sigset_t set = handledSet();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void startRestore(int screenFd, bool breakMode, const char* name) {
  SignalBlock block;
  programName = name;
  handlerState.phase = kLive;
  handlerState.breakMode = breakMode ? 1 : 0;
  handlerState.breaks = 0;
  handlerState.resumed = 0;
  handlerState.handedBack = 0;
  handlerState.resized = 0;
  handlerState.screenFd = screenFd;
  handlerState.midRow = 0;
  handlerState.changeCount = 0;
  handlerState.ttyCount = 0;
  handlerState.heldEnd = 0;
  handlerState.heldStart = 0;
  int wakePipe[2];
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    handlerState.wakeRead = wakePipe[0];
    handlerState.wakeWrite = wakePipe[1];
  }
  forEachHandled([](int sig) {
    sigaction(sig, nullptr, &handlerState.previous[sig]);
    // A signal the process was started to ignore stays ignored.
    handlerState.installed[sig] = !startedIgnored(handlerState.previous[sig]) || sig == SIGPIPE;
    if (handlerState.installed[sig]) {
      installHandler(sig);
    }
  });
  pipeIgnoredAtStart = startedIgnored(handlerState.previous[SIGPIPE]);
  installCrashHandlers();
  static const bool registered = std::atexit(restoreAtExit) == 0;
  (void)registered;
}

void stopRestore() {
  SignalBlock block;
  restoreNow(true);
  const auto putBack = [](int sig) {
    if (handlerState.installed[sig]) {
      sigaction(sig, &handlerState.previous[sig], nullptr);
    }
  };
  forEachHandled(putBack);
  for (int sig : kCrashes) {
    putBack(sig);
  }
  handlerState.phase = kOff;
  if (handlerState.wakeRead >= 0) {
    close(handlerState.wakeRead);
    close(handlerState.wakeWrite);
    handlerState.wakeRead = handlerState.wakeWrite = -1;
  }
}

void noteChange(ScreenChange change, bool inForce) {
  const auto code = static_cast<sig_atomic_t>(change);
  sig_atomic_t at = 0;
  while (at < handlerState.changeCount && handlerState.changes[at] != code) {
    ++at;
  }
  const bool found = at < handlerState.changeCount;
  if (inForce && !found) {
    handlerState.changes[at] = code;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    handlerState.changeCount = at + 1;
  } else if (!inForce && found) {
    // Moved down over it: meanwhile a handler may undo one change twice,
    // which every undo sequence allows.
    for (; at + 1 < handlerState.changeCount; ++at) {
      handlerState.changes[at] = handlerState.changes[at + 1];
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    handlerState.changeCount = handlerState.changeCount - 1;
  }
}

void noteMidRow(bool midRow) {
  handlerState.midRow = midRow ? 1 : 0;
}

long breakCount() {
  return handlerState.breaks;
}

bool takeResumed() {
  if (!handlerState.resumed) {
    return false;
  }
  handlerState.resumed = 0;
  return true;
}

bool takeHandedBack() {
  if (!handlerState.handedBack) {
    return false;
  }
  handlerState.handedBack = 0;
  return true;
}

bool takeResized() {
  if (!handlerState.resized) {
    return false;
  }
  handlerState.resized = 0;
  return true;
}

SavedTty* saveTty(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    return nullptr;
  }
  for (sig_atomic_t i = 0; i < handlerState.ttyCount; ++i) {
    if (handlerState.ttys[i].device == st.st_rdev) {
      return &handlerState.ttys[i];
    }
  }
  if (handlerState.ttyCount == kMaxTtys) {
    return nullptr;
  }
  SignalBlock block;
  SavedTty& saved = handlerState.ttys[handlerState.ttyCount];
  saved.fd = fd;
  saved.device = st.st_rdev;
  if (tcgetattr(fd, &saved.original) != 0) {
    return nullptr;
  }
  saved.current = saved.original;
  saved.changed = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.ttyCount = handlerState.ttyCount + 1;
  return &saved;
}

void setTtyMode(SavedTty& tty, const termios& mode) {
  SignalBlock block;
  tty.current = mode;
  tty.changed = true;
  tcsetattr(tty.fd, TCSANOW, &mode);
}

bool holdOutput(int fd, std::string_view bytes) {
  if (bytes.empty()) {
    return true;
  }
  if (handlerState.heldStart >= handlerState.heldEnd) {
    // Nothing held: the buffer starts again, for this descriptor. The end is
    // moved first, so that a handler never sees bytes that are not there.
    handlerState.heldEnd = 0;
    handlerState.heldStart = 0;
    handlerState.heldFd = fd;
  } else if (handlerState.heldFd != fd) {
    return false;
  }
  const auto end = static_cast<std::size_t>(handlerState.heldEnd);
  if (bytes.size() > kHeldBytes - end) {
    return false;
  }
  std::memcpy(handlerState.held + end, bytes.data(), bytes.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.heldEnd = static_cast<sig_atomic_t>(end + bytes.size());
  return true;
}

bool nothingHeld() {
  return handlerState.heldStart >= handlerState.heldEnd;
}

int heldDescriptor() {
  return nothingHeld() ? -1 : handlerState.heldFd;
}

Failure showHeld() {
  handlerState.showing = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  Failure failure;
  while (!failure && handlerState.heldStart < handlerState.heldEnd) {
    const sig_atomic_t start = handlerState.heldStart;
    const sig_atomic_t end = handlerState.heldEnd;
    handlerState.heldStart = end;  // handed to the write below
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const ssize_t n = ::write(handlerState.heldFd, handlerState.held + start,
                              static_cast<std::size_t>(end - start));
    std::atomic_signal_fence(std::memory_order_seq_cst);
    handlerState.heldStart = start + static_cast<sig_atomic_t>(n > 0 ? n : 0);
    if (n <= 0) {
      failure = retryOrFail(handlerState.heldFd, n);
    }
  }
  handlerState.heldEnd = 0;
  handlerState.heldStart = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.showing = 0;
  return failure;
}

Failure writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (const Failure failure = retryOrFail(fd, n)) {
      return failure;
    }
  }
  return {};
}

int wakeDescriptor() {
  return handlerState.wakeRead;
}

void drainWake() {
  char drain[64];
  while (handlerState.wakeRead >= 0 && ::read(handlerState.wakeRead, drain, sizeof drain) > 0) {
  }
}

[[noreturn]] void terminalLost() {
  restoreNow(true);
  endBySignal(SIGHUP);
}

[[noreturn]] void endAfter(Failure failure) {
  {
    SignalBlock block;
    restoreNow(true);
  }
  if (failure.error == EPIPE && std::strcmp(failure.call, "write") == 0 &&
      closedPipeEndsProcess()) {
    endBySignal(SIGPIPE);
  }
  reportFailure(failure);
  _exit(1);
}

bool closedPipeEndsProcess() {
  return !pipeIgnoredAtStart;
}

void reportFailure(Failure failure) {
  std::string line = programName;
  line += ": ";
  line += failure.call;
  line += " error: ";
  line += std::strerror(failure.error);
  line += '\n';
  writeQuietly(STDERR_FILENO, line.data(), line.size());
}

}  // namespace console::posix
