// The POSIX platform under the whole Console: on a pseudo-terminal (the
// child process runs it with the pty as its controlling terminal) and with no
// terminal at all.
#include "console/posix/backend.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/model/screen_model.hpp"
#include "console/terminal/renderer.hpp"

namespace console {
namespace {

const std::string k80(80, 'x');
// The bytes a whole-line read keeps here: one more than a 132-character line.
constexpr std::size_t kLineKept = 133;

// -------------------------------------------------- on a pseudo-terminal

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal whose child process runs a body with the pty as its
// controlling terminal and as standard input, output and error.
class Pty {
 public:
  explicit Pty(int rows = 25) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    name_ = ptsname(master_);
    slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    tcgetattr(slave_, &before_);
  }
  ~Pty() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
      close(master_);
    }
    close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Runs body in the child on a terminal named by `term` (nullptr: no TERM)
  // in the C locale, whatever the test's own environment says.
  void start(const std::function<int()>& body, const char* term = "xterm-256color") {
    std::fflush(nullptr);  // the test's pending output is not the child's
    pid_ = fork();
    if (pid_ == 0) {
      if (term != nullptr) {
        setenv("TERM", term, 1);
      } else {
        unsetenv("TERM");
      }
      setenv("LC_ALL", "C", 1);
      setsid();
      const int tty = open(name_.c_str(), O_RDWR);
      ioctl(tty, TIOCSCTTY, 0);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(tty, 2);
      close(tty);
      close(master_);
      close(slave_);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      _exit(body());
    }
  }

  // Reads the child's output until it holds `text`; false at the deadline.
  bool waitFor(std::string_view text) {
    const auto end = Clock::now() + kDeadline;
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() > end || !readSome(100)) {
        if (Clock::now() > end) {
          return false;
        }
      }
    }
    return true;
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The terminal's settings now.
  termios settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  const termios& before() const { return before_; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  // Waits until the settings satisfy the test; false at the deadline.
  bool waitForSettings(const std::function<bool(const termios&)>& test) {
    const auto end = Clock::now() + kDeadline;
    while (!test(settings())) {
      if (Clock::now() > end) {
        return false;
      }
      readSome(10);
    }
    return true;
  }

  // Waits until the child sleeps (state S in /proc), reading its output: after
  // output it has shown, it then waits for a key, done with every write.
  bool waitAsleep() {
    const auto end = Clock::now() + kDeadline;
    const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
    while (Clock::now() < end) {
      std::ifstream stat(path);
      std::string pid, name, state;
      // The name stands in parentheses, without blanks for these children.
      if (stat >> pid >> name >> state && state == "S") {
        return true;
      }
      readSome(1);
    }
    return false;
  }

  // Waits for the child's end, reading its output; its wait status, or -1.
  int wait() {
    const auto end = Clock::now() + kDeadline;
    int status = 0;
    while (Clock::now() < end) {
      readSome(20);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        while (readSome(0)) {
        }
        return status;
      }
    }
    return -1;
  }

  // Closes the master side: the terminal is gone for the child.
  void hangUp() {
    close(master_);
    master_ = -1;
  }

 private:
  bool readSome(int timeoutMs) {
    if (master_ < 0) {
      return false;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) {
      return false;
    }
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  termios before_{};
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
};

bool inRawMode(const termios& t) {
  return (t.c_lflag & (ICANON | ECHO)) == 0;
}

// factor4's way, with a name for the error messages.
const Settings kDirectProbe{.screen = ScreenTarget::Direct,
                            .interrupt = InterruptKey::Ordinary,
                            .rawKeysFromStart = true,
                            .programName = "probe"};

Settings direct(InterruptKey interrupt, int scrollRows = 25) {
  return Settings{ScreenTarget::Direct, interrupt, scrollRows, true};
}

std::string keyText(const std::optional<PcKey>& k) {
  return k ? "K" + std::to_string(k->code) + "," + std::to_string(k->scan) + ";" : "Knone;";
}

TEST(OnATerminal, AnEightyCharacterRowThenALineEndLeavesAnEmptyRow) {
  for (const int rows : {25, 40}) {
    Pty pty(rows);
    pty.start([] {
      Console c(Settings{});
      c.clearScreen(Colours::TerminalDefault);
      c.write(k80 + "\r\nEND");
      return 0;
    });
    ASSERT_EQ(pty.wait(), 0) << rows;
    const std::string& out = pty.output();
    const std::size_t row = out.find(k80);
    const std::size_t end = out.find("END");
    ASSERT_NE(row, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string between = out.substr(row + 80, end - row - 80);
    EXPECT_EQ(std::count(between.begin(), between.end(), '\n'), 2) << rows;
    // A taller window scrolls inside the program's 25 rows; the end gives the
    // whole window back without moving the cursor, and the prompt a row of its own.
    const bool region = out.find("\x1b[1;25r") != std::string::npos;
    EXPECT_EQ(region, rows > 25);
    const std::string tail = out.substr(end + 3);
    EXPECT_EQ(tail, std::string("\r\n") +
                        (region ? "\x1b"
                                  "7\x1b[r\x1b"
                                  "8"
                                : "") +
                        "\x1b[0m")
        << rows;
    EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
  }
}

TEST(OnATerminal, KeysAreReadRawAndTheSettingsComeBack) {
  Pty pty;
  pty.start([] {
    Console c(direct(InterruptKey::EndsProcess));
    c.write("READY");
    for (int i = 0; i < 4; ++i) {
      c.write(keyText(c.readKey()));
    }
    return 0;
  });
  ASSERT_TRUE(pty.waitFor("READY"));
  const termios raw = pty.settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT | ISTRIP | INPCK), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u) << "bytes written are sent unconverted";
  EXPECT_NE(pty.before().c_oflag & ONLCR, 0u) << "the terminal converted LF before";
  pty.type("\x1b[D");
  ASSERT_TRUE(pty.waitFor("K0,75;"));
  pty.type("\x1b");  // alone: decided by the timeout
  ASSERT_TRUE(pty.waitFor("K27,0;"));
  pty.type("в");
  ASSERT_TRUE(pty.waitFor("K162,0;"));
  pty.type("\x13");  // Ctrl-S arrives: flow control is off
  ASSERT_TRUE(pty.waitFor("K19,0;"));
  EXPECT_EQ(pty.wait(), 0);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
}

TEST(OnATerminal, CtrlCIsBreakAndCtrlZIsAKey) {
  Pty pty;
  pty.start([] {
    Console c(direct(InterruptKey::Break));
    c.write("READY");
    const auto first = c.readKey();
    const auto second = c.readKey();
    c.write(keyText(first) + keyText(second) + (c.breakPending() ? "B1" : "B0"));
    return 0;
  });
  ASSERT_TRUE(pty.waitFor("READY"));
  pty.type("\x03");
  pty.type("\x1a");
  ASSERT_TRUE(pty.waitFor("K0,0;K26,0;B1"));
  EXPECT_EQ(pty.wait(), 0);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
}

// What undoes a screen that startChangedScreen set up: the row ended, the
// cursor shown, the scrolling area reset, the colours reset.
const std::string kScreenUndone =
    "\r\n\x1b[?25h\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m";

// Starts a child whose console changes the terminal every way it can (raw
// keys, colours, a 24-row scrolling area, the cursor hidden, text in the
// cursor's row), writes READY and then runs `then`.
void startChangedScreen(Pty& pty, const std::function<void(Console&)>& then) {
  pty.start([then] {
    Console c(direct(InterruptKey::Ordinary, 24));
    c.clearScreen(Colours::LightGreyOnBlack);
    c.setCursorVisible(false);
    c.write("READY");
    then(c);
    return 0;
  });
}

// What the child wrote after READY. A cross build's tests run under a
// user-mode emulator, which writes a line of its own to the terminal when the
// child ends by a signal that dumps core: that line is not the child's and is
// left out.
std::string afterReady(const Pty& pty) {
  const std::size_t ready = pty.output().find("READY");
  std::string after = ready == std::string::npos ? std::string() : pty.output().substr(ready + 5);
#if defined(FACTOR_TESTS_EMULATED)
  const std::size_t report = after.rfind("qemu: uncaught target signal ");
  if (report != std::string::npos && after.ends_with("\r\n")) {
    after.erase(report);
  }
#endif
  return after;
}

// Every signal whose default action ends a process, sent from outside: the
// terminal comes back, then the process ends by that very signal.
TEST(OnATerminal, ATerminatingSignalRestoresThenEndsTheProcess) {
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                              SIGXFSZ, SIGIO,   SIGPWR,    SIGTRAP, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);  // not on MIPS
#endif
  signals.insert(signals.end(), {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX});
#if defined(FACTOR_TESTS_EMULATED)
  // A user-mode emulator keeps the two highest real-time signals for itself
  // and does not pass them on: that one is left out, and the test says so.
  signals.pop_back();
  std::cout << "SIGRTMAX left out: the emulator does not pass it on\n";
#endif
  for (const int sig : signals) {
    Pty pty;
    startChangedScreen(pty, [](Console& c) { c.readKey(); });
    ASSERT_TRUE(pty.waitFor("READY")) << sig;
    // In its key wait, not between a write and noting it done.
    ASSERT_TRUE(pty.waitAsleep()) << sig;
    EXPECT_EQ(pty.settings().c_lflag & ISIG, 0u) << "Ctrl-C is an ordinary key";
    kill(pty.pid(), sig);
    const int status = pty.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(afterReady(pty), kScreenUndone) << sig;
    EXPECT_TRUE(sameSettings(pty.settings(), pty.before())) << sig;
  }
}

// A signal the process was started to ignore (`trap '' USR1`, nohup's
// SIGHUP) stays ignored: it neither ends the run nor touches the terminal.
TEST(OnATerminal, ASignalIgnoredAtTheStartStaysIgnored) {
  Pty pty;
  pty.start([] {
    for (const int sig : {SIGUSR1, SIGALRM, SIGQUIT, SIGRTMIN}) {
      signal(sig, SIG_IGN);
    }
    Console c(direct(InterruptKey::Ordinary));
    c.write("READY");
    c.write(keyText(c.readKey()));
    return 0;
  });
  ASSERT_TRUE(pty.waitFor("READY"));
  for (const int sig : {SIGUSR1, SIGALRM, SIGQUIT, SIGRTMIN}) {
    kill(pty.pid(), sig);
  }
  pty.type("a");
  ASSERT_TRUE(pty.waitFor("K97,0;"));
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
}

struct WayOut {
  const char* name;
  std::function<void(Console&)> leave;  // runs in the child after "HELD" is written
  int sig;                              // the signal that ends it, or 0 for an exit
};

// Output is held until it must be seen, and every way out shows it first,
// before the restore: a terminating signal, exit() without the console's
// destructor, the console's end, and a crash (ACrashRestores... below).
TEST(OnATerminal, HeldOutputIsShownOnEveryWayOut) {
  const WayOut ways[] = {
      {"SIGTERM", [](Console&) { raise(SIGTERM); }, SIGTERM},
      {"SIGINT", [](Console&) { raise(SIGINT); }, SIGINT},
      {"exit()", [](Console&) { std::exit(0); }, 0},
      {"the console's end", [](Console& c) { c.end(0); }, 0},
  };
  for (const WayOut& way : ways) {
    Pty pty;
    pty.start([&way] {
      Console c(direct(InterruptKey::EndsProcess));
      c.setCursorVisible(false);
      c.write("HELD");
      way.leave(c);
      return 0;
    });
    const int status = pty.wait();
    if (way.sig != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << way.name;
      EXPECT_EQ(WTERMSIG(status), way.sig) << way.name;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << way.name;
    }
    EXPECT_EQ(pty.output(), "\x1b[?25lHELD\r\n\x1b[?25h") << way.name;
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A depth the recursion never reaches: only the exhausted stack ends it.
volatile int unreachedDepth = -1;

// Calls itself, each call with a frame of its own, until the stack is gone.
int exhaustStack(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == unreachedDepth) {
    return 0;
  }
  return exhaustStack(depth + 1) + frame[0];
}

// An address where nothing is mapped.
volatile std::uintptr_t unmappedAddress = 16;

struct Crash {
  const char* name;
  int sig;
  std::function<void()> crash;
};

// A crash restores the terminal before the process ends by its signal. Under
// AddressSanitizer its handler of SIGSEGV, SIGBUS and SIGFPE gets the signal
// after the restore: its report follows, and it ends the process its own way.
TEST(OnATerminal, ACrashRestoresThenEndsTheProcessByItsSignal) {
  const Crash crashes[] = {
      {"abort", SIGABRT, [] { std::abort(); }},
      {"raised SIGSEGV", SIGSEGV, [] { raise(SIGSEGV); }},
      {"raised SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
      {"raised SIGFPE", SIGFPE, [] { raise(SIGFPE); }},
      {"raised SIGILL", SIGILL, [] { raise(SIGILL); }},
      {"raised SIGTRAP", SIGTRAP, [] { raise(SIGTRAP); }},
      {"raised SIGSYS", SIGSYS, [] { raise(SIGSYS); }},
      {"write to an unmapped address", SIGSEGV,
       [] { *reinterpret_cast<volatile int*>(unmappedAddress) = 1; }},
      {"stack overflow", SIGSEGV,
       [] {
         const rlimit small{1 << 20, 1 << 20};
         setrlimit(RLIMIT_STACK, &small);
         exhaustStack(0);
       }},
  };
  for (const Crash& crash : crashes) {
    Pty pty;
    startChangedScreen(pty, [&crash](Console&) { crash.crash(); });
    const int status = pty.wait();
    const std::string after = afterReady(pty);
    EXPECT_EQ(after.substr(0, kScreenUndone.size()), kScreenUndone) << crash.name;
    EXPECT_TRUE(sameSettings(pty.settings(), pty.before())) << crash.name;
    if (kAddressSanitizer && (crash.sig == SIGSEGV || crash.sig == SIGBUS || crash.sig == SIGFPE)) {
      EXPECT_NE(after.find("AddressSanitizer"), std::string::npos) << crash.name;
      EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) ||
                  (WIFEXITED(status) && WEXITSTATUS(status) != 0))
          << crash.name;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << crash.name;
      EXPECT_EQ(WTERMSIG(status), crash.sig) << crash.name;
      EXPECT_EQ(after, kScreenUndone) << crash.name;
    }
  }
}

// factor4's way: the screen and keys are the terminal, standard output holds
// only the fatal report. Started without standard output, the run goes on;
// the report's write fails, and the end says so after the restore, with the
// report's own status.
TEST(OnATerminal, AReportToAStandardOutputClosedAtTheStartKeepsItsStatus) {
  Pty pty;
  pty.start([]() -> int {
    close(STDOUT_FILENO);
    Console c(kDirectProbe);
    c.write("READY");
    const auto key = c.readKey();
    c.writeStandardOutput("Runtime error 106\r\n");
    c.end(key ? key->code : 0);
  });
  ASSERT_TRUE(pty.waitFor("READY"));
  ASSERT_TRUE(pty.waitForSettings(inRawMode));
  pty.type("j");
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'j');
  EXPECT_EQ(afterReady(pty), "\r\nprobe: write error: Bad file descriptor\r\n");
  EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
}

// Suspended twice: the handler that gives the terminal back is in place
// again after each resume, so a second Ctrl-Z leaves the shell a sane
// terminal too.
TEST(OnATerminal, SuspendGivesTheTerminalBackAndResumeTakesIt) {
  Pty pty;
  pty.start([] {
    // A small job-control shell: the program runs as its foreground job.
    termios original{};
    tcgetattr(0, &original);
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(0, getpgrp());
      signal(SIGTTOU, SIG_DFL);
      int code = 255;
      {
        Console c(direct(InterruptKey::EndsProcess));
        c.clearScreen(Colours::TerminalDefault);
        c.write("HELLO");
        const auto key = c.readKey();
        code = key ? key->code : 255;
      }
      _exit(code);
    }
    setpgid(job, job);
    tcsetpgrp(0, job);
    int status = 0;
    for (const char* stop : {"STOPPED:", "AGAIN:"}) {
      waitpid(job, &status, WUNTRACED);
      if (!WIFSTOPPED(status)) {
        return 100;
      }
      termios stopped{};
      tcgetattr(0, &stopped);
      const std::string note = stop + std::string(sameSettings(stopped, original) ? "R1" : "R0");
      [[maybe_unused]] const ssize_t n = ::write(1, note.data(), note.size());
      tcsetpgrp(0, job);
      kill(-job, SIGCONT);
    }
    waitpid(job, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
  });
  ASSERT_TRUE(pty.waitFor("HELLO"));
  ASSERT_TRUE(pty.waitForSettings(inRawMode));
  pty.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(pty.waitFor("STOPPED:")) << pty.output();
  EXPECT_NE(pty.output().find("HELLO\r\n\x1b[0mSTOPPED:R1"), std::string::npos)
      << "restored for the shell while stopped";
  // Continued: the modes come back and the screen is drawn again, its 25
  // rows blanked 80 cells each.
  std::string redrawn = "STOPPED:R1\x1b[0m";
  for (int r = 1; r <= 25; ++r) {
    redrawn += "\x1b[" + std::to_string(r) + ";1H\x1b[80X";
  }
  redrawn += "\x1b[H\x1b[1;1HHELLO\x1b[1;6H";
  ASSERT_TRUE(pty.waitFor(redrawn)) << pty.output();
  ASSERT_TRUE(pty.waitForSettings(inRawMode));
  pty.type("\x1a");  // Ctrl-Z again
  ASSERT_TRUE(pty.waitFor("AGAIN:")) << pty.output();
  EXPECT_NE(pty.output().find("HELLO\x1b[1;6H\r\n\x1b[0mAGAIN:R1"), std::string::npos)
      << "restored for the shell while stopped the second time: " << pty.output();
  // Drawn again the same way.
  ASSERT_TRUE(pty.waitFor("AGAIN:R1" + redrawn.substr(std::string_view("STOPPED:R1").size())))
      << pty.output();
  ASSERT_TRUE(pty.waitForSettings(inRawMode));
  pty.type("q");
  const int status = pty.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'q');
  EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
}

TEST(OnATerminal, ALostTerminalEndsTheProcessAfterRestoring) {
  for (const bool hangupIgnored : {false, true}) {
    Pty pty;
    pty.start([hangupIgnored] {
      if (hangupIgnored) {
        signal(SIGHUP, SIG_IGN);  // as under nohup: the read fails instead
      }
      Console c(direct(InterruptKey::EndsProcess));
      c.write("READY");
      for (;;) {
        c.pollKey();  // must not spin on a dead terminal
      }
      return 0;
    });
    ASSERT_TRUE(pty.waitFor("READY"));
    pty.hangUp();
    const int status = pty.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << hangupIgnored;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
  }
}

// A typed line is edited in the console's own line mode from keys read raw:
// the console echoes what it stores (a Cyrillic letter as one character, the
// erase key as backspace, blank, backspace) and Enter's line end.
TEST(OnATerminal, ALineIsEditedInTheConsolesLineModeFromRawKeys) {
  Pty pty;
  pty.start([] {
    Console c(Settings{});
    c.write("> ");
    const LineRead line = c.readLine(kLineKept);
    c.write("[" + line.bytes + "]C" + std::to_string(c.cursorColumn()));
    return line.status == LineRead::Status::Line ? 0 : 1;
  });
  ASSERT_TRUE(pty.waitFor("> "));
  ASSERT_TRUE(pty.waitForSettings(inRawMode));
  pty.type("1вж\x7f\r");
  ASSERT_TRUE(pty.waitFor("[1в]C0")) << pty.output();
  EXPECT_NE(pty.output().find("> 1вж\b \b\r\n[1в]C0"), std::string::npos) << pty.output();
  EXPECT_EQ(pty.wait(), 0);
  EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
}

// A plain terminal (TERM=dumb, or no TERM) gets the text, its line ends and
// BS, and no escape sequence: not for the clear and its colours (nor their
// undoing at the end), the cursor, a taller window's scrolling region or the
// line mode's erase; the line is still edited and the settings come back.
TEST(OnATerminal, APlainTerminalGetsNoEscapeSequence) {
  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    const std::string name = term ? term : "no TERM";
    Pty pty(40);
    pty.start(
        [] {
          Console c(Settings{});
          c.clearScreen(Colours::LightGreyOnBlack);
          c.setCursorVisible(false);
          c.write("> ");
          const LineRead line = c.readLine(kLineKept);
          c.setCursorVisible(true);
          c.write("[" + line.bytes + "]");
          c.cursorLeft();
          c.write("!");
          return 0;
        },
        term);
    ASSERT_TRUE(pty.waitFor("> ")) << name;
    ASSERT_TRUE(pty.waitForSettings(inRawMode)) << name;
    pty.type(
        "13\x7f"
        "2\r");
    EXPECT_EQ(pty.wait(), 0) << name;
    EXPECT_EQ(pty.output(), "> 13\b \b2\r\n[12]\b!\r\n") << name;
    EXPECT_TRUE(sameSettings(pty.settings(), pty.before())) << name;
  }
}

// A line typed between two reads waits unechoed, as in a keyboard buffer,
// and is echoed by the console when the next read takes it, as a line typed
// during a read is.
TEST(OnATerminal, ALineTypedBetweenReadsIsEchoedWhenItIsRead) {
  Pty pty;
  pty.start([] {
    Console c(Settings{});
    c.write("> ");
    const LineRead first = c.readLine(kLineKept);
    c.write("[" + first.bytes + "]");
    c.flush();  // the wait below is the test's own, not the console's
    pollfd in{0, POLLIN, 0};
    poll(&in, 1, -1);  // a whole line waits
    const LineRead second = c.readLine(kLineKept);
    c.write("[" + second.bytes + "]C" + std::to_string(c.cursorColumn()));
    return 0;
  });
  ASSERT_TRUE(pty.waitFor("> "));
  ASSERT_TRUE(pty.waitForSettings(inRawMode));
  pty.type("1\r");
  ASSERT_TRUE(pty.waitFor("[1]"));
  pty.type("2\r");
  EXPECT_EQ(pty.wait(), 0);
  // The end adds a line end after the row's text, for the shell's prompt.
  EXPECT_EQ(pty.output().substr(pty.output().find("> ")), "> 1\r\n[1]2\r\n[2]C0\r\n");
  EXPECT_TRUE(sameSettings(pty.settings(), pty.before()));
}

// ------------------------------------------------------- the saved terminals

// A pseudo-terminal's master side and its terminal's name.
struct PtyPair {
  int master;
  std::string name;
};

PtyPair openPtyPair() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  return PtyPair{master, ptsname(master)};
}

// Each terminal is saved once, by its device, whatever name reaches it; two
// are saved, and a third is refused rather than taking another's place, so
// that the restore puts back every terminal the console changed.
TEST(TheRestoreState, SavesEachTerminalOnceAndRefusesAThird) {
  const PtyPair ptys[] = {openPtyPair(), openPtyPair(), openPtyPair()};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int fd[3];
    termios before[3];
    for (int i = 0; i < 3; ++i) {
      fd[i] = open(ptys[i].name.c_str(), O_RDWR | O_NOCTTY);
      tcgetattr(fd[i], &before[i]);
    }
    const int secondName = open(ptys[0].name.c_str(), O_RDWR | O_NOCTTY);
    posix::startRestore(fd[0], false, "probe");
    int failures = 0;
    posix::SavedTty* first = posix::saveTty(fd[0]);
    posix::SavedTty* again = posix::saveTty(secondName);
    posix::SavedTty* second = posix::saveTty(fd[1]);
    posix::SavedTty* third = posix::saveTty(fd[2]);
    failures |= (first == nullptr || again != first) << 0;
    failures |= (second == nullptr || second == first) << 1;
    failures |= (third != nullptr) << 2;
    if (first != nullptr && second != nullptr) {
      for (posix::SavedTty* tty : {again, second}) {
        termios raw = tty->original;
        cfmakeraw(&raw);
        posix::setTtyMode(*tty, raw);
      }
      posix::stopRestore();
      for (int i = 0; i < 2; ++i) {
        termios after{};
        tcgetattr(fd[i], &after);
        failures |= !sameSettings(after, before[i]) << (3 + i);
      }
    }
    _exit(failures);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  for (const PtyPair& p : ptys) {
    close(p.master);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failures, bit by bit: 0 one terminal through two names, "
                                       "1 a second terminal, 2 a third refused, 3-4 restored";
}

// ------------------------------------------------------- with no terminal

struct Captured {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs body in a child with no controlling terminal, `input` on its standard
// input and its standard output and error captured.
Captured runWithoutTerminal(const std::string& input, const std::function<int()>& body) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  // A child that ends through exit() flushes the stdio buffers it was forked
  // with: the test's own pending output must not reach the captured streams.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      close(fd);
    }
    _exit(body());
  }
  close(out[1]);
  close(err[1]);
  // The read end stays open here until the input is in the pipe, so that a
  // child that ends without reading it cannot make this write a SIGPIPE.
  EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in[0]);
  close(in[1]);
  Captured c;
  for (auto [fd, text] : {std::pair{out[0], &c.out}, std::pair{err[0], &c.err}}) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
      text->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
  }
  waitpid(pid, &c.status, 0);
  return c;
}

TEST(WithoutATerminal, OutputIsTheProgramsBytesAndKeysComeFromStandardInput) {
  const Captured run = runWithoutTerminal("12\r\nxy\x1b", [] {
    Console c(direct(InterruptKey::Break, 24));
    c.clearScreen(Colours::LightGreyOnBlack);
    c.setCursorVisible(false);
    c.write(k80 + "\r\n\xa2");
    c.cursorLeft();  // within the row: BS
    c.cursorLeft();  // across the row edge: no byte
    c.write("\xa3");
    c.lineEnd();
    c.writeErrorOutput("err\r\n");
    const LineRead line = c.readLine(kLineKept);
    int failures = 0;
    failures |= (line.status != LineRead::Status::Line || line.bytes != "12") << 0;
    failures |= (c.readKey() != PcKey{'x', 0}) << 1;
    failures |= (c.pollKey() != PcKey{'y', 0}) << 2;
    failures |= (c.readKey() != PcKey{27, 0}) << 3;  // at the end of input: no Esc timeout
    failures |= (c.readKey() != std::nullopt) << 4;
    failures |= (c.pollKey() != std::nullopt || !c.keysEnded()) << 5;
    return failures;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.out, k80 + "\r\n\xa2\b\xa3\r\n");
  EXPECT_EQ(run.err, "err\r\n");
}

// Puts the device that is always full on descriptor fd.
void onFullDevice(int fd) {
  const int full = open("/dev/full", O_WRONLY);
  dup2(full, fd);
  close(full);
}

// factor2's way, with a name for the error messages.
const Settings kProbe{.programName = "probe"};

struct FailedWrite {
  const char* name;
  std::function<int()> body;  // runs in the child
  int status;
  std::string out;
  std::string err;
};

TEST(WithoutATerminal, AFailedWriteOrWaitIsReportedAndTheRunEndsWithAFailure) {
  const std::string full = "probe: write error: No space left on device\n";
  const std::string closed = "probe: write error: Bad file descriptor\n";
  const FailedWrite cases[] = {
      {"the dialogue on a full device ends the run",
       []() -> int {
         onFullDevice(STDOUT_FILENO);
         Console c(kProbe);
         c.write("prompt");
         c.writeErrorOutput("went on");
         return 0;
       },
       1, "", full},
      {"a report on a full standard output keeps its status",
       []() -> int {
         onFullDevice(STDOUT_FILENO);
         Console c(kProbe);
         c.writeStandardOutput("Runtime error 106");
         c.writeStandardOutput("\r\n");
         c.end(106);
       },
       106, "", full},
      {"a report on a full error output keeps its status, nowhere to say why",
       []() -> int {
         onFullDevice(STDERR_FILENO);
         Console c(kProbe);
         c.write("prompt");
         c.writeErrorOutput("Floating point error");
         c.end(3);
       },
       3, "prompt", ""},
      {"a run whose report failed does not end as a success",
       []() -> int {
         onFullDevice(STDOUT_FILENO);
         Console c(kProbe);
         c.writeStandardOutput("report");
         c.end(0);
       },
       1, "", full},
      {"the screen on a standard output closed at the start: said before any read",
       []() -> int {
         close(STDOUT_FILENO);
         Console c(kProbe);
         c.readLine(kLineKept);
         c.writeErrorOutput("went on");
         return 0;
       },
       1, "", closed},
      {"a direct screen with no terminal falls back to the closed standard output",
       []() -> int {
         close(STDOUT_FILENO);
         Console c(kDirectProbe);
         c.readKey();
         c.writeErrorOutput("went on");
         return 0;
       },
       1, "", closed},
      {"a failed wait for a key is reported as the wait's, not as a write's",
       []() -> int {
         Console c(kProbe);
         // A call before the limit, so that a sanitizer's check of the
         // console's type, which opens files of its own, is done.
         (void)c.keysEnded();
         // Fewer descriptors allowed than a key wait watches: poll fails.
         const rlimit one{1, 1};
         setrlimit(RLIMIT_NOFILE, &one);
         c.readKey();
         c.writeErrorOutput("went on");
         return 0;
       },
       1, "", "probe: poll error: Invalid argument\n"},
      {"without a name, the name the process was started by",
       []() -> int {
         onFullDevice(STDOUT_FILENO);
         Console c(Settings{});
         c.write("prompt");
         return 0;
       },
       1, "",
       std::string(program_invocation_short_name) + ": write error: No space left on device\n"},
  };
  for (const FailedWrite& w : cases) {
    const Captured run = runWithoutTerminal("12\n", w.body);
    ASSERT_TRUE(WIFEXITED(run.status)) << w.name;
    EXPECT_EQ(WEXITSTATUS(run.status), w.status) << w.name;
    EXPECT_EQ(run.out, w.out) << w.name;
    EXPECT_EQ(run.err, w.err) << w.name;
  }
}

// A non-blocking standard output that is full for a moment is waited for.
TEST(WithoutATerminal, AFullNonBlockingPipeIsWaitedForNotFailed) {
  const std::string big(256 * 1024, 'x');
  const Captured run = runWithoutTerminal("", [&big] {
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    Console c(kProbe);
    c.write(big);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.out.size(), big.size());
  EXPECT_EQ(run.err, "");
}

struct ClosedPipe {
  const char* name;
  int fd;                               // the stream that is a pipe nobody reads
  std::function<void(Console&)> write;  // runs in the child
};

// How a child that wrote to a pipe nobody reads ended, and what its error
// output said (unless that was the pipe).
struct PipeRun {
  int status;
  std::string err;
};

// Runs `write` in a child whose stream `fd` is a pipe whose reader is gone,
// with SIGPIPE ignored from the start when `sigpipeIgnored`.
PipeRun runOnClosedPipe(int fd, const std::function<void(Console&)>& write, bool sigpipeIgnored) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  close(out[0]);  // nobody reads: the first write meets a closed pipe
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (sigpipeIgnored) {
      signal(SIGPIPE, SIG_IGN);
    }
    if (fd != STDERR_FILENO) {
      dup2(err[1], STDERR_FILENO);
    }
    dup2(out[1], fd);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    Console c(kProbe);
    write(c);
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  PipeRun run{};
  char buffer[256];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) {
    run.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(err[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

// A write to a pipe whose reader is gone ends the process by SIGPIPE, as it
// would without the console: the dialogue's, and a report's too (whose
// status would otherwise stand).
TEST(WithoutATerminal, AClosedOutputEndsTheProcessQuietly) {
  const ClosedPipe cases[] = {
      {"the dialogue", STDOUT_FILENO,
       [](Console& c) {
         for (;;) {
           c.write("more output\r\n");
         }
       }},
      {"a report on standard output", STDOUT_FILENO,
       [](Console& c) {
         c.writeStandardOutput("Runtime error 106\r\n");
         c.end(106);
       }},
      {"a report on the error output", STDERR_FILENO,
       [](Console& c) {
         c.writeErrorOutput("Floating point error\r\n");
         c.end(3);
       }},
  };
  for (const ClosedPipe& w : cases) {
    const auto [status, said] = runOnClosedPipe(w.fd, w.write, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << w.name << ": status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGPIPE) << w.name;
    EXPECT_EQ(said, "") << w.name;
  }
}

// Started with SIGPIPE ignored, as a caller may start it, the process keeps
// it ignored: a write to a pipe whose reader is gone is a write error like
// any other, as other Unix tools take it then.
TEST(WithoutATerminal, AClosedPipeIsAWriteErrorWhenSigpipeWasIgnoredAtTheStart) {
  struct IgnoredPipe {
    const char* name;
    int fd;                               // the stream that is a pipe nobody reads
    std::function<void(Console&)> write;  // runs in the child
    int status;
    std::string err;
  };
  const std::string broken = "probe: write error: Broken pipe\n";
  const IgnoredPipe cases[] = {
      {"the dialogue", STDOUT_FILENO,
       [](Console& c) {
         for (;;) {
           c.write("more output\r\n");
         }
       },
       1, broken},
      {"a report on standard output keeps its status", STDOUT_FILENO,
       [](Console& c) {
         c.writeStandardOutput("Runtime error 106\r\n");
         c.end(106);
       },
       106, broken},
      {"a report on the error output keeps its status, nowhere to say why", STDERR_FILENO,
       [](Console& c) {
         c.writeErrorOutput("Floating point error\r\n");
         c.end(3);
       },
       3, ""},
  };
  for (const IgnoredPipe& w : cases) {
    const auto [status, said] = runOnClosedPipe(w.fd, w.write, true);
    ASSERT_TRUE(WIFEXITED(status)) << w.name << ": signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), w.status) << w.name;
    EXPECT_EQ(said, w.err) << w.name;
  }
}

// Started with standard input closed and no terminal: no key can come, and
// the console must say so at once instead of waiting on a descriptor of its
// own that took the number 0.
TEST(WithoutATerminal, AClosedStandardInputGivesNoKey) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    close(0);
    alarm(10);  // a wait that never ends fails the test instead of hanging it
    Console c(direct(InterruptKey::Break));
    const bool none = c.readKey() == std::nullopt && c.keysEnded();
    c.write(none ? "none" : "key");
    c.flush();
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(text, "none");
}

TEST(WithoutATerminal, LinesAndLastLineWithoutLineEnd) {
  const Captured run = runWithoutTerminal("first\nsecond", [] {
    Console c(Settings{});
    const LineRead a = c.readLine(kLineKept);
    const LineRead b = c.readLine(kLineKept);
    const LineRead e = c.readLine(kLineKept);
    c.write(a.bytes + "|" + b.bytes + "|" +
            (e.status == LineRead::Status::EndOfInput ? "end" : "more"));
    return 0;
  });
  EXPECT_EQ(run.out, "first|second|end");
}

// Read whole, a redirected line keeps the first bytes its reader asks for and
// says when more followed; read in pieces, a line of any length comes whole,
// byte for byte. What a read leaves of a line is passed over by the next read
// of a line or of a key, so a key never comes from a line's rest.
TEST(WithoutATerminal, RedirectedLinesWholeOrInPieces) {
  const std::string kept(kLineKept, 'k');
  const std::string longLine = std::string(300000, ' ') + "12" + std::string(70000, '0');
  const std::string input = kept + "\r\n" +  // just fits, CR LF dropped
                            kept + "+\n" +   // one byte too many
                            kept + std::string(20000, 'x') + "\n" +
                            "12\r\n" +                              // the line after a long one
                            longLine + "\r\n" +                     // in pieces, whole
                            "ab" + std::string(5000, 'y') + "\n" +  // one piece taken
                            "cd" + std::string(5000, 'y') + "\nz";  // one piece, then a key
  const Captured run = runWithoutTerminal(input, [&kept, &longLine] {
    Console c(Settings{});
    std::string failed;  // the names of the checks that failed, written out
    const auto check = [&failed](bool ok, const char* name) {
      failed += ok ? "" : std::string(name) + ";";
    };
    const LineRead fits = c.readLine(kLineKept);
    check(fits.bytes == kept && !fits.truncated, "fits");
    const LineRead over = c.readLine(kLineKept);
    check(over.bytes == kept && over.truncated, "one over");
    const LineRead longer = c.readLine(kLineKept);
    check(longer.bytes == kept && longer.truncated, "longer");
    const LineRead next = c.readLine(kLineKept);
    check(next.bytes == "12" && !next.truncated, "the line after");
    std::string pieces;
    check(c.startLine(), "a long line begins");
    for (std::string_view piece = c.linePiece(); !piece.empty(); piece = c.linePiece()) {
      pieces += piece;
    }
    check(pieces == longLine, "the long line whole");
    check(c.startLine() && c.linePiece().substr(0, 3) == "aby", "the line after it");
    check(c.startLine() && c.linePiece().substr(0, 3) == "cdy", "its rest passed over");
    check(c.readKey() == PcKey{'z', 0}, "a key after a line's rest");
    check(c.readLine(kLineKept).status == LineRead::Status::EndOfInput, "the end, whole");
    check(!c.startLine(), "the end, in pieces");
    c.write(failed);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.out, "") << "the checks that failed";
}

}  // namespace
}  // namespace console
