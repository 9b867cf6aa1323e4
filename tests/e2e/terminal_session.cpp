// A program on an emulated terminal (see terminal_session.hpp). Process layout:
// the test process forks a job-control shell, which becomes the session leader
// of a new pseudo-terminal and forks the program into its own process group,
// the terminal's foreground group. The shell reports the program's start, stops
// and end down a pipe, and continues it on command; the test reads the
// terminal's output into libvterm only inside its calls. A terminal of a
// single-byte character set is libvterm in UTF-8 behind a converter of each
// byte both ways (iconv), as a terminal under luit is.
#include "terminal_session.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "child_process.hpp"
#include "input_wait.hpp"

namespace e2e {
namespace {

using detail::closeFd;
using detail::remainingMillis;

// What the job-control shell tells the test; one write each, so never torn.
struct Report {
  enum Kind : int { Started, Stopped, Ended } kind;
  int value;  // Started: the program's pid (-1: fork failed); Stopped: signal; Ended: wait status
};

void sendReport(int fd, Report::Kind kind, int value) {
  const Report report{kind, value};
  ssize_t n;
  do {
    n = write(fd, &report, sizeof report);
  } while (n < 0 && errno == EINTR);
}

// The program's process group, for the shell's SIGHUP handler.
volatile pid_t gShellProgram = 0;

// A shell passes the hang-up of its terminal on to its job.
extern "C" void forwardHangUp(int) {
  kill(-gShellProgram, SIGHUP);
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The descriptors the job-control shell works with.
struct ShellFds {
  int slave, reports, commands, execErrors, input, output;
};

// Body of the job-control shell; never returns. It takes the terminal as its
// controlling terminal, starts the program as the foreground job, and then
// waits for it: on a stop it takes the terminal back and waits for the test's
// command to continue; on the end it reports the wait status and exits.
[[noreturn]] void runShell(const ShellFds& fd, const detail::ExecImage& image) {
  detail::resetSignals();
  setsid();
  ioctl(fd.slave, TIOCSCTTY, 0);
  setDisposition(SIGTTOU, SIG_IGN);  // lets the shell move the foreground group
  const pid_t program = fork();
  if (program == 0) {
    setpgid(0, 0);
    tcsetpgrp(fd.slave, getpid());
    setDisposition(SIGTTOU, SIG_DFL);
    dup2(fd.slave, STDIN_FILENO);
    dup2(fd.slave, STDOUT_FILENO);
    dup2(fd.slave, STDERR_FILENO);
    if (fd.input >= 0) {
      dup2(fd.input, STDIN_FILENO);
    }
    if (fd.output >= 0) {
      dup2(fd.output, STDOUT_FILENO);
    }
    image.exec(fd.execErrors);  // every other descriptor is close-on-exec
  }
  close(fd.execErrors);
  if (fd.input >= 0) {
    close(fd.input);
  }
  if (fd.output >= 0) {
    close(fd.output);
  }
  if (program < 0) {
    sendReport(fd.reports, Report::Started, -1);
    _exit(1);
  }
  setpgid(program, program);  // both sides set it, whichever runs first
  tcsetpgrp(fd.slave, program);
  gShellProgram = program;
  setDisposition(SIGHUP, forwardHangUp);
  // Like an interactive shell it ignores the keyboard's signals, which reach it
  // while it holds the terminal for a stopped program.
  setDisposition(SIGINT, SIG_IGN);
  setDisposition(SIGQUIT, SIG_IGN);
  setDisposition(SIGTSTP, SIG_IGN);
  sendReport(fd.reports, Report::Started, program);
  for (;;) {
    int status = 0;
    if (waitpid(program, &status, WUNTRACED) < 0) {
      if (errno == EINTR) {
        continue;
      }
      _exit(1);  // the test sees the report pipe close
    }
    if (WIFSTOPPED(status)) {
      tcsetpgrp(fd.slave, getpgrp());
      sendReport(fd.reports, Report::Stopped, WSTOPSIG(status));
      char command = 0;
      ssize_t n;
      do {
        n = read(fd.commands, &command, 1);
      } while (n < 0 && errno == EINTR);
      if (n != 1) {
        kill(-program, SIGKILL);  // the test is gone: end the job
        continue;
      }
      tcsetpgrp(fd.slave, program);
      kill(-program, SIGCONT);
      continue;
    }
    sendReport(fd.reports, Report::Ended, status);
    _exit(0);
  }
}

// Appends code point c to out as UTF-8.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The text of one cell: a blank when empty, nothing for the right half of a
// double-width character (libvterm marks it with the code point -1).
std::string cellText(const VTermScreenCell& cell) {
  if (cell.chars[0] == 0) {
    return " ";
  }
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    if (cell.chars[i] != static_cast<std::uint32_t>(-1)) {
      appendUtf8(text, cell.chars[i]);
    }
  }
  return text;
}

// The text converted from one character set to another by iconv; nullopt
// when a character has no form there. Throws when iconv knows either not.
std::optional<std::string> convert(const std::string& to, const std::string& from,
                                   std::string_view text) {
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv does not convert " + from + " to " + to);
  }
  std::string in(text);
  std::string out(text.size() * 4 + 4, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const bool whole =
      iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  if (!whole) {
    return std::nullopt;
  }
  out.resize(out.size() - outLeft);
  return out;
}

std::string trimRight(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Terminal flags read best in octal, as the system headers define them.
std::string octal(unsigned long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%#lo", v);
  return buf;
}

}  // namespace

termios cookedSettings() {
  termios t{};
  t.c_iflag = ICRNL | IXON;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  t.c_cc[VINTR] = 003;
  t.c_cc[VQUIT] = 034;
  t.c_cc[VERASE] = 0177;
  t.c_cc[VKILL] = 025;
  t.c_cc[VEOF] = 004;
  t.c_cc[VTIME] = 0;
  t.c_cc[VMIN] = 1;
  t.c_cc[VSTART] = 021;
  t.c_cc[VSTOP] = 023;
  t.c_cc[VSUSP] = 032;
  t.c_cc[VREPRINT] = 022;
  t.c_cc[VDISCARD] = 017;
  t.c_cc[VWERASE] = 027;
  t.c_cc[VLNEXT] = 026;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

std::string settingsDifference(const termios& before, const termios& after) {
  std::string out;
  const auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
    if (a != b) {
      out += std::string(name) + " " + octal(a) + " -> " + octal(b) + " (set " + octal(b & ~a) +
             ", cleared " + octal(a & ~b) + "); ";
    }
  };
  flags("c_iflag", before.c_iflag, after.c_iflag);
  flags("c_oflag", before.c_oflag, after.c_oflag);
  flags("c_cflag", before.c_cflag, after.c_cflag);
  flags("c_lflag", before.c_lflag, after.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] != after.c_cc[i]) {
      out += "c_cc[" + std::to_string(i) + "] " + std::to_string(before.c_cc[i]) + " -> " +
             std::to_string(after.c_cc[i]) + "; ";
    }
  }
  return out;
}

namespace {
SessionOptions sized(int rows, int cols) {
  SessionOptions options;
  options.rows = rows;
  options.cols = cols;
  return options;
}
}  // namespace

TerminalSession::TerminalSession(std::string program, int rows, int cols)
    : TerminalSession(std::vector<std::string>{std::move(program)}, sized(rows, cols)) {}

TerminalSession::TerminalSession(std::vector<std::string> argv, const SessionOptions& options)
    : rows_(options.rows), cols_(options.cols) {
  try {
    start(std::move(argv), options);
  } catch (...) {
    release();
    throw;
  }
}

void TerminalSession::start(std::vector<std::string> argv, const SessionOptions& options) {
  if (argv.empty()) {
    throw std::invalid_argument("TerminalSession: no program");
  }
  const std::string name = argv[0];
  encoding_ = options.encoding;
  if (encoding_ != "UTF-8") {
    // What the terminal shows for each byte; U+FFFD where the set has none.
    std::vector<std::string> shown;
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      shown.push_back(convert("UTF-8", encoding_, std::string_view(&c, 1)).value_or("\uFFFD"));
    }
    shownAs_ = std::move(shown);
  }
  termios settings = options.settings;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  if (openpty(&master_, &slave_, nullptr, &settings, &size) != 0) {
    fail("openpty");
  }
  detail::closeOnExec(master_);
  detail::closeOnExec(slave_);
  detail::nonBlocking(master_);
  if (tcgetattr(slave_, &before_) != 0) {
    fail("tcgetattr");
  }

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &TerminalSession::onOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &TerminalSession::onTermProp;
    c.sb_pushline = &TerminalSession::onPushLine;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  int input[2] = {-1, -1}, output[2] = {-1, -1};
  if (options.standardInput) {
    if (pipe2(input, O_CLOEXEC) != 0) {
      fail("pipe2");
    }
    detail::nonBlocking(input[1]);
    const std::string& bytes = *options.standardInput;
    const bool fits = bytes.empty() || write(input[1], bytes.data(), bytes.size()) ==
                                           static_cast<ssize_t>(bytes.size());
    closeFd(input[1]);
    if (!fits) {
      closeFd(input[0]);
      throw std::runtime_error("standard input does not fit in a pipe");
    }
  }
  int reports[2], commands[2], execErrors[2];
  if (pipe2(reports, O_CLOEXEC) != 0 || pipe2(commands, O_CLOEXEC) != 0 ||
      pipe2(execErrors, O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  reports_ = reports[0];
  commands_ = commands[1];
  if (options.captureOutput) {
    if (pipe2(output, O_CLOEXEC) != 0) {
      fail("pipe2");
    }
    outputPipe_ = output[0];
    detail::nonBlocking(outputPipe_);
  }

  const detail::ExecImage image(std::move(argv), options.term, options.environment);
  shell_ = fork();
  if (shell_ == 0) {
    close(master_);
    runShell(ShellFds{slave_, reports[1], commands[0], execErrors[1], input[0], output[1]}, image);
  }
  close(reports[1]);
  close(commands[0]);
  close(execErrors[1]);
  if (input[0] >= 0) {
    close(input[0]);
  }
  if (output[1] >= 0) {
    close(output[1]);
  }
  if (shell_ < 0) {
    close(execErrors[0]);
    fail("fork");
  }

  Report started{};
  ssize_t n;
  do {
    n = read(reports_, &started, sizeof started);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof started) || started.kind != Report::Started ||
      started.value < 0) {
    close(execErrors[0]);
    throw std::runtime_error("cannot start " + name + ": the shell could not fork");
  }
  program_ = started.value;
  if (const int error = detail::execError(execErrors[0]); error != 0) {
    errno = error;
    fail("cannot start " + name);
  }
}

TerminalSession::~TerminalSession() {
  release();
}

void TerminalSession::release() {
  if (program_ > 0 && phase_ != Phase::Ended) {
    kill(-program_, SIGKILL);
  }
  if (traced_) {
    // A traced program's end reaches its parent, the shell, only once the
    // tracer has taken it.
    int status = 0;
    while (waitpid(program_, &status, __WALL) >= 0 || errno == EINTR) {
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        break;
      }
    }
    traced_ = false;
  }
  closeFd(commands_);  // a shell waiting for `resume` ends the job
  if (shell_ > 0) {
    while (waitpid(shell_, nullptr, 0) < 0 && errno == EINTR) {
    }
    shell_ = -1;
  }
  closeFd(reports_);
  closeFd(outputPipe_);
  closeFd(master_);
  closeFd(slave_);
  if (vt_ != nullptr) {
    vterm_free(vt_);
    vt_ = nullptr;
  }
}

void TerminalSession::onOutput(const char* bytes, std::size_t length, void* self) {
  TerminalSession& session = *static_cast<TerminalSession*>(self);
  (session.answer_ ? *session.answer_ : session.toTerminal_).append(bytes, length);
}

int TerminalSession::onTermProp(VTermProp prop, VTermValue* value, void* self) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    static_cast<TerminalSession*>(self)->cursorVisible_ = value->boolean != 0;
  } else if (prop == VTERM_PROP_CURSORSHAPE) {
    static_cast<TerminalSession*>(self)->cursorShape_ = value->number;
  }
  return 1;
}

int TerminalSession::onPushLine(int cols, const VTermScreenCell* cells, void* self) {
  std::string line;
  for (int c = 0; c < cols; ++c) {
    line += cellText(cells[c]);
  }
  static_cast<TerminalSession*>(self)->scrolledOff_.push_back(trimRight(std::move(line)));
  return 1;
}

void TerminalSession::feed(const char* bytes, std::size_t length) {
  received_.append(bytes, length);
  if (!shownAs_) {
    vterm_input_write(vt_, bytes, length);
    return;
  }
  std::string text;
  for (std::size_t k = 0; k < length; ++k) {
    text += (*shownAs_)[static_cast<unsigned char>(bytes[k])];
  }
  vterm_input_write(vt_, text.data(), text.size());
}

void TerminalSession::drainTerminal() {
  if (master_ < 0) {
    return;
  }
  // A read of the master first moves what the kernel still holds in flight
  // into it, so after the program's end this shows everything it wrote.
  std::array<char, 4096> buf;
  for (;;) {
    const ssize_t n = read(master_, buf.data(), buf.size());
    if (n > 0) {
      feed(buf.data(), static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // EAGAIN: nothing more now
    }
  }
}

void TerminalSession::drainOutputPipe() {
  if (outputPipe_ >= 0) {
    detail::appendAvailable(outputPipe_, captured_);
  }
}

void TerminalSession::flushToTerminal() {
  while (master_ >= 0 && !toTerminal_.empty()) {
    const ssize_t n = write(master_, toTerminal_.data(), toTerminal_.size());
    if (n > 0) {
      toTerminal_.erase(0, static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // EAGAIN: the rest goes when the terminal takes it
    }
  }
}

void TerminalSession::readReport() {
  Report report{};
  ssize_t n;
  do {
    n = read(reports_, &report, sizeof report);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof report)) {
    // The shell died without a word (it cannot, short of being killed).
    closeFd(reports_);
    if (phase_ != Phase::Ended) {
      phase_ = Phase::Ended;
      waitStatus_ = SIGKILL;  // a wait status saying "killed by SIGKILL"
    }
    return;
  }
  if (report.kind == Report::Stopped) {
    phase_ = Phase::Stopped;
    stopSignal_ = report.value;
  } else if (report.kind == Report::Ended) {
    phase_ = Phase::Ended;
    waitStatus_ = report.value;
    drainTerminal();
    drainOutputPipe();
  }
}

bool TerminalSession::pump(Millis wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    flushToTerminal();
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    int masterAt = -1, reportsAt = -1, outputAt = -1;
    if (master_ >= 0) {
      masterAt = static_cast<int>(count);
      fds[count++] = {master_, static_cast<short>(POLLIN | (toTerminal_.empty() ? 0 : POLLOUT)), 0};
    }
    if (reports_ >= 0) {
      reportsAt = static_cast<int>(count);
      fds[count++] = {reports_, POLLIN, 0};
    }
    if (outputPipe_ >= 0) {
      outputAt = static_cast<int>(count);
      fds[count++] = {outputPipe_, POLLIN, 0};
    }
    const int ready = poll(fds.data(), count, remainingMillis(deadline));
    if (ready < 0 && errno != EINTR) {
      fail("poll");
    }
    bool got = false;
    if (ready > 0) {
      if (masterAt >= 0 && (fds[masterAt].revents & POLLIN) != 0) {
        drainTerminal();
        got = true;
      }
      if (outputAt >= 0 && fds[outputAt].revents != 0) {
        drainOutputPipe();
        got = true;
      }
      if (reportsAt >= 0 && fds[reportsAt].revents != 0) {
        readReport();
        got = true;
      }
    }
    flushToTerminal();
    if (got || Clock::now() >= deadline) {
      return got;
    }
  }
}

bool TerminalSession::finished() const {
  return phase_ == Phase::Ended;
}

template <class Done>
bool TerminalSession::waitUntil(Done done, Millis timeout, Millis slice) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) {
      return true;
    }
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (finished() || left <= Millis{0}) {
      return false;
    }
    pump(std::min(left, slice));
  }
}

bool TerminalSession::waitForText(std::string_view utf8, Millis timeout) {
  const auto seen = [&] {
    for (int r = 0; r < rows_; ++r) {
      if (fullRow(r).find(utf8) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  return waitUntil(seen, timeout, timeout);
}

bool TerminalSession::showsNow(std::string_view utf8) {
  while (pump(Millis{0})) {
  }
  return waitForText(utf8, Millis{0});
}

bool TerminalSession::waitForCursor(int row, int col, Millis timeout) {
  const auto there = [&] { return cursor() == std::pair{row, col}; };
  return waitUntil(there, timeout, timeout);
}

bool TerminalSession::waitForRawInput(Millis timeout) {
  const auto raw = [&] {
    termios t{};
    return slave_ >= 0 && tcgetattr(slave_, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
  };
  return waitUntil(raw, timeout, Millis{10});
}

bool TerminalSession::inputPending() const {
  // With nothing to read yet, a poll of the terminal's own side first waits
  // for the kernel's worker to hand the typed bytes to the line discipline
  // (and to send the signals they make).
  pollfd fd{slave_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&fd, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (fd.revents & POLLIN) != 0;
}

bool TerminalSession::waitUntilReading(Millis timeout) {
  if (traced_) {
    throw std::logic_error("waitUntilReading: the program is held; letGo first");
  }
  struct stat terminal {};
  if (slave_ < 0 || fstat(slave_, &terminal) != 0) {
    fail("waitUntilReading: the terminal");
  }
  const auto deadline = Clock::now() + timeout;
  // When the time limit of the first limited read seen has surely passed:
  // counted from the end of the look that saw it (the read began before),
  // with the kernel's slack for such timers (at most a two-hundredth of the
  // limit, or 50 us). A later read counts when the look that sees it began
  // after that.
  std::optional<Clock::time_point> limitPassed;
  for (;;) {
    while (pump(Millis{0})) {
    }
    if (phase_ != Phase::Running || master_ < 0) {
      return false;
    }
    const auto lookBegan = Clock::now();
    if (!inputPending()) {
      if (const auto wait = detail::inputWaitOf(program_, terminal.st_rdev)) {
        if (!wait->limit || (limitPassed && lookBegan >= *limitPassed)) {
          drainTerminal();  // takes in what the kernel still holds of its output
          return true;
        }
        if (!limitPassed) {
          limitPassed = Clock::now() + *wait->limit + *wait->limit / 100 + Millis{1};
        }
      }
    }
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (left <= Millis{0}) {
      return false;
    }
    // No output announces the wait: looked at every few milliseconds.
    pump(std::min(left, Millis{2}));
  }
}

void TerminalSession::type(std::string_view bytes) {
  if (master_ < 0) {
    throw std::runtime_error("type: the terminal is closed");
  }
  if (shownAs_) {
    const std::optional<std::string> sent = convert(encoding_, "UTF-8", bytes);
    if (!sent) {
      throw std::runtime_error("type: a character that " + encoding_ + " does not have");
    }
    toTerminal_.append(*sent);
  } else {
    toTerminal_.append(bytes);
  }
  const auto deadline = Clock::now() + kWaitTimeout;
  flushToTerminal();
  while (!toTerminal_.empty()) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (left <= Millis{0}) {
      throw std::runtime_error("type: the terminal takes no more input");
    }
    pump(std::min(left, Millis{10}));
  }
  if (traced_) {
    // The kernel hands typed bytes to the line discipline in a worker; a poll
    // of the terminal's own side with nothing to read yet waits for that
    // worker, so a held program finds the keys (and the signals they make)
    // already there when it goes on.
    pollfd fd{slave_, POLLIN, 0};
    while (poll(&fd, 1, 0) < 0 && errno == EINTR) {
    }
  }
}

void TerminalSession::press(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(vt_, key, modifiers);  // the encoding arrives through onOutput
  type("");
}

void TerminalSession::sendSignal(int signal) {
  kill(-program_, signal);
}

void TerminalSession::resize(int rows, int cols) {
  drainTerminal();  // what was written for the old size is shown at it
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (master_ < 0 || ioctl(master_, TIOCSWINSZ, &size) != 0) {
    fail("resize");
  }
}

void TerminalSession::hangUp() {
  drainTerminal();
  closeFd(master_);
}

std::string TerminalSession::fullRow(int r) const {
  std::string text;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    text += cellText(cell);
  }
  return text;
}

std::string TerminalSession::row(int r) const {
  return trimRight(fullRow(r));
}

std::string TerminalSession::writtenRow(int r) const {
  std::string text;
  std::string cleared;  // cleared cells, kept only when a written one follows
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
    if (cell.chars[0] == 0) {
      cleared += ' ';
    } else {
      text += cleared;
      cleared.clear();
      text += cellText(cell);
    }
  }
  return text;
}

std::vector<std::string> TerminalSession::rows() const {
  std::vector<std::string> all;
  for (int r = 0; r < rows_; ++r) {
    all.push_back(row(r));
  }
  return all;
}

namespace {
// The palette index of a colour set by SGR, or -1 (see Cell).
int paletteIndex(const VTermColor& colour, bool isDefault) {
  return !isDefault && VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}
}  // namespace

Cell TerminalSession::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
  const bool defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
  const bool defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
  return Cell{.text = cellText(c),
              .defaultForeground = defaultForeground,
              .defaultBackground = defaultBackground,
              .foreground = paletteIndex(c.fg, defaultForeground),
              .background = paletteIndex(c.bg, defaultBackground),
              .bold = c.attrs.bold != 0,
              .blink = c.attrs.blink != 0,
              .reverse = c.attrs.reverse != 0};
}

Cell TerminalSession::pen() const {
  VTermState* state = vterm_obtain_state(vt_);
  const auto attribute = [state](VTermAttr attr) {
    VTermValue value{};
    vterm_state_get_penattr(state, attr, &value);
    return value;
  };
  const VTermColor fg = attribute(VTERM_ATTR_FOREGROUND).color;
  const VTermColor bg = attribute(VTERM_ATTR_BACKGROUND).color;
  const bool defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&fg);
  const bool defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&bg);
  return Cell{.text = "",
              .defaultForeground = defaultForeground,
              .defaultBackground = defaultBackground,
              .foreground = paletteIndex(fg, defaultForeground),
              .background = paletteIndex(bg, defaultBackground),
              .bold = attribute(VTERM_ATTR_BOLD).boolean != 0,
              .blink = attribute(VTERM_ATTR_BLINK).boolean != 0,
              .reverse = attribute(VTERM_ATTR_REVERSE).boolean != 0};
}

std::pair<int, int> TerminalSession::scrollRegion() {
  drainTerminal();
  static constexpr std::string_view kAsk = "\x1bP$qr\x1b\\";  // DECRQSS for DECSTBM
  answer_.emplace();
  vterm_input_write(vt_, kAsk.data(), kAsk.size());
  const std::string answer = std::move(*answer_);
  answer_.reset();
  int top = 0;
  int bottom = 0;
  if (std::sscanf(answer.c_str(), "\x1bP1$r%d;%dr", &top, &bottom) != 2) {
    throw std::runtime_error("the emulator did not say its scrolling region");
  }
  return {top - 1, bottom - 1};
}

std::pair<int, int> TerminalSession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

std::string TerminalSession::dump() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    out += '|';
    out += row(r);
    out += "|\n";
  }
  const auto [r, c] = cursor();
  out += "cursor at row " + std::to_string(r) + ", column " + std::to_string(c) + "\n";
  return out;
}

std::optional<int> TerminalSession::waitExit(Millis timeout) {
  if (traced_) {
    throw std::logic_error("waitExit: the program is held; letGo first");
  }
  const auto deadline = Clock::now() + timeout;
  while (phase_ != Phase::Ended) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (left <= Millis{0}) {
      return std::nullopt;
    }
    pump(left);
  }
  return detail::statusCode(waitStatus_);
}

std::optional<int> TerminalSession::terminatingSignal() const {
  if (phase_ == Phase::Ended && WIFSIGNALED(waitStatus_)) {
    return WTERMSIG(waitStatus_);
  }
  return std::nullopt;
}

std::optional<int> TerminalSession::waitStopped(Millis timeout) {
  const auto stopped = [&] { return phase_ == Phase::Stopped; };
  if (waitUntil(stopped, timeout, timeout)) {
    return stopSignal_;
  }
  return std::nullopt;
}

void TerminalSession::resume() {
  if (phase_ != Phase::Stopped) {
    throw std::logic_error("resume: the program is not stopped");
  }
  const char command = 'c';
  if (write(commands_, &command, 1) != 1) {
    fail("resume");
  }
  phase_ = Phase::Running;
}

namespace {
// Whether a ptrace stop is the tracee's job-control stop (a group-stop, which
// PTRACE_SEIZE reports as PTRACE_EVENT_STOP with the stopping signal).
bool groupStop(int status) {
  const int signal = WSTOPSIG(status);
  return status >> 16 == PTRACE_EVENT_STOP &&
         (signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU);
}

// Waits for a traced process's next report, retrying on EINTR.
int waitTraced(pid_t pid, int options, int& status) {
  int r;
  do {
    r = waitpid(pid, &status, options | __WALL);
  } while (r < 0 && errno == EINTR);
  return r;
}
}  // namespace

std::optional<std::string> TerminalSession::whyWaitsCannotBeSeen() {
  return detail::whyInputWaitsCannotBeSeen();
}

std::optional<std::string> TerminalSession::whyProgramsCannotBeHeld() {
  static const std::optional<std::string> why = []() -> std::optional<std::string> {
    const pid_t child = fork();
    if (child < 0) {
      return std::string("fork: ") + std::strerror(errno);
    }
    if (child == 0) {
      for (;;) {
        pause();
      }
    }
    std::optional<std::string> reason;
    int status = 0;
    if (ptrace(PTRACE_SEIZE, child, nullptr, nullptr) != 0) {
      reason = std::string("ptrace(PTRACE_SEIZE) of a child fails: ") + std::strerror(errno);
    } else if (ptrace(PTRACE_INTERRUPT, child, nullptr, nullptr) != 0) {
      reason = std::string("ptrace(PTRACE_INTERRUPT) of a child fails: ") + std::strerror(errno);
    } else if (waitTraced(child, 0, status) != child || !WIFSTOPPED(status)) {
      reason = "a traced child does not stop when interrupted";
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, __WALL) < 0 && errno == EINTR) {
    }
    return reason;
  }();
  return why;
}

void TerminalSession::traceOn(int signal) {
  if (ptrace(PTRACE_SYSCALL, program_, nullptr, reinterpret_cast<void*>(std::intptr_t{signal})) !=
      0) {
    fail("ptrace(PTRACE_SYSCALL)");
  }
}

bool TerminalSession::typeAndHoldOnceShown(std::string_view keys, std::string_view utf8,
                                           HoldAt where, Millis timeout) {
  if (traced_ || phase_ != Phase::Running) {
    throw std::logic_error("typeAndHoldOnceShown: the program is held, stopped or ended");
  }
  if (showsNow(utf8)) {
    throw std::logic_error("typeAndHoldOnceShown: the text is on the screen already");
  }
  if (ptrace(PTRACE_SEIZE, program_, nullptr,
             reinterpret_cast<void*>(std::intptr_t{PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL})) !=
      0) {
    fail("ptrace(PTRACE_SEIZE) of the program");
  }
  traced_ = true;
  if (ptrace(PTRACE_INTERRUPT, program_, nullptr, nullptr) != 0) {
    fail("ptrace(PTRACE_INTERRUPT)");
  }
  // Each ptrace stop, until the program is held: a system call's entry or
  // exit (looked at), the interrupt's own stop (gone on from), a signal about
  // to be delivered (passed on), the program's job-control stop or end (the
  // text did not come).
  bool keysTyped = false;
  bool shown = false;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const int r = waitTraced(program_, WNOHANG, status);
    if (r < 0) {
      fail("waitpid of the traced program");
    }
    if (r == 0) {
      if (Clock::now() >= deadline) {
        untrace(true);
        return false;
      }
      pump(Millis{1});  // keeps the terminal drained, so no write of the program blocks
      continue;
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      traced_ = false;  // the shell now reaps it and reports its end
      return false;
    }
    if (groupStop(status)) {
      untrace(false);  // stays stopped, as it would untraced; the shell reports the stop
      return false;
    }
    const int signal = WSTOPSIG(status);
    if (signal == (SIGTRAP | 0x80)) {
      if (shown) {
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, program_, reinterpret_cast<void*>(sizeof info),
                   &info) <= 0) {
          fail("ptrace(PTRACE_GET_SYSCALL_INFO)");
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
          return true;
        }
      } else if (keysTyped) {
        drainTerminal();  // a read of the master takes in all the program wrote so far
        shown = waitForText(utf8, Millis{0});
        if (shown && where == HoldAt::TheWrite) {
          return true;
        }
      }
      traceOn(0);
    } else if (status >> 16 == PTRACE_EVENT_STOP) {
      traceOn(0);
    } else {
      traceOn(signal);
    }
    if (!keysTyped) {
      keysTyped = true;  // typed only once the program is traced, so no output is missed
      type(keys);
    }
  }
}

void TerminalSession::letGo() {
  if (!traced_) {
    throw std::logic_error("letGo: the program is not held");
  }
  if (ptrace(PTRACE_DETACH, program_, nullptr, nullptr) != 0) {
    fail("ptrace(PTRACE_DETACH)");
  }
  traced_ = false;
}

void TerminalSession::untrace(bool running) {
  // PTRACE_DETACH needs a ptrace stop; a running program is interrupted first.
  int signal = 0;
  if (running && ptrace(PTRACE_INTERRUPT, program_, nullptr, nullptr) == 0) {
    int status = 0;
    if (waitTraced(program_, 0, status) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) {
      traced_ = false;
      return;
    }
    if (status >> 16 == 0 && WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // a signal about to be delivered: handed back
    }
  }
  ptrace(PTRACE_DETACH, program_, nullptr, reinterpret_cast<void*>(std::intptr_t{signal}));
  traced_ = false;
}

termios TerminalSession::current() const {
  termios t{};
  if (slave_ < 0 || tcgetattr(slave_, &t) != 0) {
    fail("the terminal's settings cannot be read");
  }
  return t;
}

std::string TerminalSession::settingsChange() const {
  return settingsDifference(before_, current());
}

}  // namespace e2e
