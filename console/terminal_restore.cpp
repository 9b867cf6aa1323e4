// The restore state and the signal handlers. Normal code changes the state
// only with the handled signals blocked (SignalBlock); the handlers read it
// and set flags. The crash signals are never blocked (a fault while blocked
// would end the process unrestored), so what their handler reads is written
// in an order that is whole at every instant: the undo string is built aside
// and then switched to, and a saved terminal is counted once it is filled in.
#include "console/terminal_restore.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/escapes.hpp"

namespace console::terminal {

namespace {

constexpr int kMaxTtys = 2;
constexpr std::size_t kMaxUndo = 64;
// Besides job control, a closed pipe and a new window size, every signal
// that ends a process by default and can come from outside (kill, a timer, a
// resource limit): each restores the terminal and then ends the process by
// its default action (a core dump for SIGQUIT, SIGXCPU and SIGXFSZ). The
// real-time signals, which end a process too, are added at run time.
constexpr int kHandled[] = {SIGINT,  SIGTERM,  SIGHUP,  SIGQUIT, SIGTSTP, SIGCONT,
                            SIGPIPE, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                            SIGPROF, SIGXCPU,  SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
// The signals of a crash: an assert or std::terminate (SIGABRT), faults, a
// breakpoint or trace trap (SIGTRAP) and a refused system call (SIGSYS). They
// come at an instruction, so they are never blocked.
constexpr int kCrashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int kCrashCount = sizeof(kCrashes) / sizeof(kCrashes[0]);

// Everything the signal handlers read or set: what restores the terminal, and
// the flags they raise. Normal code changes it only with
// the handled signals blocked (SignalBlock).
struct HandlerState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t restored = 0;
  volatile sig_atomic_t finished = 0;
  volatile sig_atomic_t breakMode = 0;
  volatile sig_atomic_t breaks = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t midRow = 0;
  int screenFd = -1;
  bool screenRenders = false;
  const char* programName = "";
  // Two undo strings: the one in force, and the one being built.
  char undo[2][kMaxUndo] = {};
  std::size_t undoLength[2] = {};
  volatile sig_atomic_t undoInForce = 0;
  SavedTty ttys[kMaxTtys] = {};
  volatile sig_atomic_t ttyCount = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  // By signal number: the handler before the console's, and whether the
  // console's is in place.
  struct sigaction previous[NSIG] = {};
  bool installed[NSIG] = {};
  struct sigaction crashPrevious[kCrashCount] = {};
  bool crashInstalled[kCrashCount] = {};
};

HandlerState handlerState;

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

}  // namespace

void restoreNow(bool final) {
  if (!handlerState.active || handlerState.restored) {
    if (final) {
      handlerState.finished = 1;
    }
    return;
  }
  handlerState.restored = 1;
  if (final) {
    handlerState.finished = 1;
  }
  if (handlerState.screenRenders && handlerState.midRow) {
    writeQuietly(handlerState.screenFd, "\r\n", 2);
  }
  const int undo = handlerState.undoInForce;
  writeQuietly(handlerState.screenFd, handlerState.undo[undo], handlerState.undoLength[undo]);
  // In reverse order of capture: one terminal reached through two names
  // (standard input and /dev/tty) ends with the settings captured first.
  for (int i = handlerState.ttyCount - 1; i >= 0; --i) {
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
  if (!handlerState.active || handlerState.finished) {
    return;
  }
  for (int i = 0; i < handlerState.ttyCount; ++i) {
    if (handlerState.ttys[i].changed) {
      tcsetattr(handlerState.ttys[i].fd, TCSANOW, &handlerState.ttys[i].current);
    }
  }
  handlerState.restored = 0;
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
  for (int i = 0; i < kCrashCount; ++i) {
    if (kCrashes[i] == sig) {
      passOn(handlerState.crashPrevious[i], sig, info, context);
    }
  }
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
  for (int i = 0; i < kCrashCount; ++i) {
    sigaction(kCrashes[i], nullptr, &handlerState.crashPrevious[i]);
    const struct sigaction& before = handlerState.crashPrevious[i];
    handlerState.crashInstalled[i] =
        (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_IGN;
    if (handlerState.crashInstalled[i]) {
      sigaction(kCrashes[i], &action, nullptr);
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

// The undo text of a change.
std::string_view undoText(Change change) {
  switch (change) {
    case Change::Colours:
      return kSgrDefault;
    case Change::ScrollRegion:
      return kScrollRegionReset;
    case Change::CursorHidden:
      return kCursorShow;
  }
  return {};
}

// The changes in force, in the order they were made.
std::vector<Change>& changes() {
  static std::vector<Change> stack;
  return stack;
}

}  // namespace

SignalBlock::SignalBlock() {
  const sigset_t set = handledSet();
  sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

[[noreturn]] void terminalLost() {
  restoreNow(true);
  endBySignal(SIGHUP);
}

[[noreturn]] void outputFailed(int error) {
  {
    SignalBlock block;
    restoreNow(true);
  }
  if (error == EPIPE) {
    endBySignal(SIGPIPE);
  }
  reportWriteError(error);
  _exit(1);
}

void reportWriteError(int error) {
  std::string line = handlerState.programName;
  line += ": write error: ";
  line += std::strerror(error);
  line += '\n';
  writeQuietly(STDERR_FILENO, line.data(), line.size());
}

// The saved modes of the terminal behind fd, recorded when first asked for.
SavedTty& ttyOf(int fd) {
  struct stat st {};
  fstat(fd, &st);
  for (int i = 0; i < handlerState.ttyCount; ++i) {
    if (handlerState.ttys[i].device == st.st_rdev) {
      return handlerState.ttys[i];
    }
  }
  SignalBlock block;
  const int index = std::min(static_cast<int>(handlerState.ttyCount), kMaxTtys - 1);
  if (index < handlerState.ttyCount) {
    handlerState.ttyCount = index;  // the last slot is taken over: not read while it changes
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  SavedTty& saved = handlerState.ttys[index];
  saved.fd = fd;
  saved.device = st.st_rdev;
  tcgetattr(fd, &saved.original);
  saved.current = saved.original;
  saved.changed = false;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.ttyCount = index + 1;
  return saved;
}

void setTtyMode(SavedTty& tty, const termios& mode) {
  SignalBlock block;
  tty.current = mode;
  tty.changed = true;
  tcsetattr(tty.fd, TCSANOW, &mode);
}

void startRestore(int screenFd, bool screenRenders, bool breakMode, const char* programName) {
  SignalBlock block;
  handlerState.programName = programName;
  handlerState.active = 1;
  handlerState.restored = 0;
  handlerState.finished = 0;
  handlerState.breakMode = breakMode ? 1 : 0;
  handlerState.breaks = 0;
  handlerState.resumed = 0;
  handlerState.resized = 0;
  handlerState.midRow = 0;
  handlerState.screenFd = screenFd;
  handlerState.screenRenders = screenRenders;
  handlerState.undoLength[handlerState.undoInForce] = 0;
  handlerState.ttyCount = 0;
  changes().clear();
  int wakePipe[2];
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    handlerState.wakeRead = wakePipe[0];
    handlerState.wakeWrite = wakePipe[1];
  }
  forEachHandled([](int sig) {
    sigaction(sig, nullptr, &handlerState.previous[sig]);
    // A signal the process was started to ignore stays ignored.
    handlerState.installed[sig] =
        handlerState.previous[sig].sa_handler != SIG_IGN || sig == SIGPIPE;
    if (handlerState.installed[sig]) {
      installHandler(sig);
    }
  });
  installCrashHandlers();
  static const bool registered = std::atexit(restoreAtExit) == 0;
  (void)registered;
}

void stopRestore() {
  SignalBlock block;
  restoreNow(true);
  forEachHandled([](int sig) {
    if (handlerState.installed[sig]) {
      sigaction(sig, &handlerState.previous[sig], nullptr);
    }
  });
  for (int i = 0; i < kCrashCount; ++i) {
    if (handlerState.crashInstalled[i]) {
      sigaction(kCrashes[i], &handlerState.crashPrevious[i], nullptr);
    }
  }
  handlerState.active = 0;
  if (handlerState.wakeRead >= 0) {
    close(handlerState.wakeRead);
    close(handlerState.wakeWrite);
    handlerState.wakeRead = handlerState.wakeWrite = -1;
  }
}

void noteChange(Change change, bool inForce) {
  SignalBlock block;
  auto& stack = changes();
  const auto found = std::find(stack.begin(), stack.end(), change);
  if (inForce && found == stack.end()) {
    stack.push_back(change);
  } else if (!inForce && found != stack.end()) {
    stack.erase(found);
  }
  std::string text;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    text += undoText(*it);
  }
  const int aside = 1 - handlerState.undoInForce;
  const std::size_t length = std::min(text.size(), kMaxUndo);
  std::memcpy(handlerState.undo[aside], text.data(), length);
  handlerState.undoLength[aside] = length;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handlerState.undoInForce = aside;
}

void noteMidRow(bool midRow) {
  handlerState.midRow = midRow ? 1 : 0;
}

int wakeDescriptor() {
  return handlerState.wakeRead;
}

void drainWake() {
  char drain[64];
  while (handlerState.wakeRead >= 0 && ::read(handlerState.wakeRead, drain, sizeof drain) > 0) {
  }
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

bool takeResized() {
  if (!handlerState.resized) {
    return false;
  }
  handlerState.resized = 0;
  return true;
}

}  // namespace console::terminal
