// The terminal backend: rendering of screen operations into terminal bytes,
// the termios modes, the output and key streams, and the undo of every change
// at the end of the process, on error exits and on signals. The signal
// handlers only set flags or restore: they write a prebuilt byte string and
// call tcsetattr, both safe in a handler; they never draw or allocate.
#include "console/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/cp866.hpp"

namespace console::terminal {

// ---------------------------------------------------------------- rendering

std::string_view colourSequence(Colours colours) {
  return colours == Colours::LightGreyOnBlack ? kSgrLightGrey : kSgrDefault;
}

std::string scrollRegionSequence(int rows) {
  return "\x1b[1;" + std::to_string(rows) + "r";
}

void renderClear(ScreenModel& model, Colours colours, int regionRows, std::string& out) {
  out += colourSequence(colours);
  if (regionRows > 0) {
    out += scrollRegionSequence(regionRows);
  }
  out += kHome;
  out += kEraseScreen;
  model.clear();
}

void renderWrite(ScreenModel& model, std::string_view cp866, std::string& out) {
  for (char c : cp866) {
    const auto code = static_cast<std::uint8_t>(c);
    switch (code) {
      case '\r':
        out += '\r';
        break;
      case '\n':
        // Output post-processing may turn LF into CR LF: harmless only in column 0.
        out += model.column() == 0 ? std::string_view("\n") : kIndex;
        break;
      case '\b':
        if (model.column() > 0) {
          out += '\b';
        }
        break;
      case '\a':
        out += '\a';
        break;
      default:
        appendUtf8(out, cp866Glyph(code));
        if (model.column() == ScreenModel::kColumns - 1) {
          out += "\r\n";
        }
        break;
    }
    model.put(code);
  }
}

std::string followEcho(ScreenModel& model, std::string_view cp866, bool endedByEnter,
                       int windowColumns) {
  const int start = model.column();
  int shown = 0;
  for (char c : cp866) {
    if (static_cast<std::uint8_t>(c) >= 0x20) {
      model.put(static_cast<std::uint8_t>(c));
      ++shown;
    }
  }
  if (!endedByEnter) {
    return {};
  }
  model.lineEnd();
  const int width = windowColumns > 0 ? windowColumns : ScreenModel::kColumns;
  if (width < ScreenModel::kColumns) {
    return {};  // a narrower window folds rows its own way
  }
  // Rows the PC moves down: one per 80 columns filled, and one for Enter. The
  // terminal wraps only before a character that no longer fits its width, and
  // the CR of Enter's echo cancels a wrap still pending.
  const int pcRows = (start + shown) / ScreenModel::kColumns + 1;
  const int terminalRows = shown > 0 ? (start + shown - 1) / width + 1 : 1;
  return std::string(static_cast<std::size_t>(std::max(0, pcRows - terminalRows)), '\n');
}

void renderCursorLeft(ScreenModel& model, std::string& out) {
  if (model.column() > 0) {
    out += '\b';
  } else if (model.row() > 0) {
    out += kUpToLastColumn;
  }
  model.cursorLeft();
}

std::string resumeSequence(const ScreenModel& model, bool redraw, std::optional<Colours> colours,
                           int regionRows, bool cursorHidden, int windowRows) {
  std::string out;
  if (colours) {
    out += colourSequence(*colours);
  }
  if (regionRows > 0) {
    out += kScrollRegionReset;
    out += scrollRegionSequence(regionRows);
  }
  if (redraw) {
    // A window of fewer rows shows what its own scrolling left in view: the
    // rows that end with the cursor's.
    const int shown =
        windowRows > 0 ? std::min(windowRows, ScreenModel::kRows) : ScreenModel::kRows;
    const int first = std::max(0, model.row() - (shown - 1));
    out += kHome;
    out += kEraseScreen;
    for (int r = first; r < first + shown; ++r) {
      const std::string text = model.rowText(r);
      if (!text.empty()) {
        out += "\x1b[" + std::to_string(r - first + 1) + ";1H";
        for (char c : text) {
          appendUtf8(out, cp866Glyph(static_cast<std::uint8_t>(c)));
        }
      }
    }
    out += "\x1b[" + std::to_string(model.row() - first + 1) + ";" +
           std::to_string(model.column() + 1) + "H";
  }
  if (cursorHidden) {
    out += kCursorHide;
  }
  return out;
}

// ------------------------------------------------------ state of the signals

namespace {

constexpr int kMaxTtys = 2;
constexpr std::size_t kMaxUndo = 64;
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGPIPE};
constexpr int kHandledCount = sizeof(kHandled) / sizeof(kHandled[0]);

struct SavedTty {
  int fd;
  dev_t device;
  termios original;
  termios current;
  bool changed;
};

// Everything a signal handler reads or sets. Normal code changes it only with
// the handled signals blocked (SignalBlock).
struct SignalState {
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t restored = 0;
  volatile sig_atomic_t finished = 0;
  volatile sig_atomic_t breakMode = 0;
  volatile sig_atomic_t breaks = 0;
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t midRow = 0;
  int screenFd = -1;
  bool screenRenders = false;
  char undo[kMaxUndo] = {};
  std::size_t undoLength = 0;
  SavedTty ttys[kMaxTtys] = {};
  int ttyCount = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  struct sigaction previous[kHandledCount] = {};
  bool installed[kHandledCount] = {};
};

SignalState g;

// Blocks the handled signals for its lifetime.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kHandled) {
      sigaddset(&set, sig);
    }
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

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

// Undoes every terminal change (handler-safe). `final` marks the end of the
// run, after which a resume does not take the terminal back.
void restoreNow(bool final) {
  if (!g.active || g.restored) {
    if (final) {
      g.finished = 1;
    }
    return;
  }
  g.restored = 1;
  if (final) {
    g.finished = 1;
  }
  if (g.screenRenders && g.midRow) {
    writeQuietly(g.screenFd, "\r\n", 2);
  }
  writeQuietly(g.screenFd, g.undo, g.undoLength);
  // In reverse order of capture: one terminal reached through two names
  // (standard input and /dev/tty) ends with the settings captured first.
  for (int i = g.ttyCount - 1; i >= 0; --i) {
    if (g.ttys[i].changed) {
      tcsetattr(g.ttys[i].fd, TCSANOW, &g.ttys[i].original);
    }
  }
}

// Wakes a key wait (handler-safe).
void wake() {
  if (g.wakeWrite >= 0) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g.wakeWrite, "!", 1);
    errno = saved;
  }
}

// Takes the terminal back after a suspension (handler-safe): the termios
// modes now, the screen at the next console operation.
void reapplyNow() {
  if (!g.active || g.finished) {
    return;
  }
  for (int i = 0; i < g.ttyCount; ++i) {
    if (g.ttys[i].changed) {
      tcsetattr(g.ttys[i].fd, TCSANOW, &g.ttys[i].current);
    }
  }
  g.restored = 0;
  g.resumed = 1;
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
// the terminal back on a resume, suspends, or restores and ends the process.
void onSignal(int sig) {
  const int saved = errno;
  switch (sig) {
    case SIGINT:
      if (g.breakMode) {
        g.breaks = g.breaks + 1;
        wake();
        break;
      }
      restoreNow(true);
      endBySignal(sig);
    case SIGCONT:
      reapplyNow();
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

// Installs the handler of kHandled[index] (SIGPIPE: ignored, so that a closed
// output shows as EPIPE), with every handled signal blocked while it runs.
void installHandler(int index) {
  struct sigaction action {};
  action.sa_handler = kHandled[index] == SIGPIPE ? SIG_IGN : onSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kHandled) {
    sigaddset(&action.sa_mask, sig);
  }
  action.sa_flags = 0;
  sigaction(kHandled[index], &action, nullptr);
}

// Restores the terminal for the shell, stops, and takes the terminal back
// when continued.
void onStop(int sig) {
  restoreNow(false);
  raiseByDefault(sig);
  // Continued (fg): SIGTSTP is blocked again when this handler returns.
  for (int i = 0; i < kHandledCount; ++i) {
    if (kHandled[i] == sig) {
      installHandler(i);
    }
  }
  reapplyNow();
}

// Restores the terminal when the process ends through exit().
void restoreAtExit() {
  restoreNow(true);
}

[[noreturn]] void terminalLost() {
  restoreNow(true);
  endBySignal(SIGHUP);
}

[[noreturn]] void outputFailed(int error) {
  restoreNow(true);
  if (error == EPIPE) {
    endBySignal(SIGPIPE);
  }
  _exit(1);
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

// Whether two descriptors are the same character device.
bool sameDevice(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode);
}

// The saved modes of the terminal behind fd, recorded when first asked for.
SavedTty& ttyOf(int fd) {
  struct stat st {};
  fstat(fd, &st);
  for (int i = 0; i < g.ttyCount; ++i) {
    if (g.ttys[i].device == st.st_rdev) {
      return g.ttys[i];
    }
  }
  SignalBlock block;
  const int index = std::min(g.ttyCount, kMaxTtys - 1);
  SavedTty& saved = g.ttys[index];
  saved.fd = fd;
  saved.device = st.st_rdev;
  tcgetattr(fd, &saved.original);
  saved.current = saved.original;
  saved.changed = false;
  g.ttyCount = index + 1;
  return saved;
}

// Opens /dev/null on each of descriptors 0 to 2 that the process was started
// without, so that no descriptor the console opens later (the terminal, the
// wake pipe) takes a standard stream's number and is read or written as it.
void openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) {
        ::close(opened);  // a lower number was free after all
      }
    }
  }
}

}  // namespace

// ------------------------------------------------------------------ Backend

Backend::Backend(const Settings& settings) : settings_(settings) {
  openClosedStandardStreams();
  if (settings_.screen == ScreenTarget::Direct) {
    openTerminal();
  }
  screen_ = ttyFd_ >= 0 ? Output{ttyFd_, true} : Output{STDOUT_FILENO, isatty(STDOUT_FILENO) == 1};

  SignalBlock block;
  g.active = 1;
  g.restored = 0;
  g.finished = 0;
  g.breakMode = settings_.interrupt == InterruptKey::Break ? 1 : 0;
  g.breaks = 0;
  g.resumed = 0;
  g.midRow = 0;
  g.screenFd = screen_.fd;
  g.screenRenders = screen_.renders;
  g.undoLength = 0;
  g.ttyCount = 0;
  changes().clear();
  int wakePipe[2];
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    g.wakeRead = wakePipe[0];
    g.wakeWrite = wakePipe[1];
  }
  for (int i = 0; i < kHandledCount; ++i) {
    sigaction(kHandled[i], nullptr, &g.previous[i]);
    // A signal the process was started to ignore stays ignored.
    g.installed[i] = g.previous[i].sa_handler != SIG_IGN || kHandled[i] == SIGPIPE;
    if (g.installed[i]) {
      installHandler(i);
    }
  }
  static const bool registered = std::atexit(restoreAtExit) == 0;
  (void)registered;
  if (settings_.rawKeysFromStart) {
    prepareKeys();
  }
}

Backend::~Backend() {
  SignalBlock block;
  restoreNow(true);
  for (int i = 0; i < kHandledCount; ++i) {
    if (g.installed[i]) {
      sigaction(kHandled[i], &g.previous[i], nullptr);
    }
  }
  g.active = 0;
  if (g.wakeRead >= 0) {
    close(g.wakeRead);
    close(g.wakeWrite);
    g.wakeRead = g.wakeWrite = -1;
  }
  if (ttyFd_ >= 0) {
    close(ttyFd_);
  }
}

void Backend::openTerminal() {
  if (!ttyTried_) {
    ttyTried_ = true;
    ttyFd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
}

Output Backend::standardOutput() const {
  if (settings_.screen == ScreenTarget::StandardOutput || screen_.fd == STDOUT_FILENO) {
    return screen_;
  }
  return Output{STDOUT_FILENO, isatty(STDOUT_FILENO) == 1};
}

Output Backend::errorOutput() const {
  return Output{STDERR_FILENO, isatty(STDERR_FILENO) == 1};
}

void Backend::write(const Output& out, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(out.fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    const int error = n < 0 ? errno : EIO;
    if (error == EINTR) {
      continue;
    }
    if (error == EAGAIN) {
      pollfd waitOut{out.fd, POLLOUT, 0};
      poll(&waitOut, 1, -1);
      continue;
    }
    if (error == EIO && out.renders) {
      terminalLost();
    }
    outputFailed(error);
  }
}

namespace {
// The window size of a terminal output; all zero when it is none or unknown.
winsize windowSize(const Output& out) {
  winsize size{};
  if (!out.renders || ioctl(out.fd, TIOCGWINSZ, &size) != 0) {
    return winsize{};
  }
  return size;
}
}  // namespace

int Backend::windowRows() const {
  return windowSize(screen_).ws_row;
}

int Backend::windowColumns() const {
  return windowSize(screen_).ws_col;
}

void Backend::noteChange(Change change, bool inForce) {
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
  const std::size_t length = std::min(text.size(), kMaxUndo);
  std::memcpy(g.undo, text.data(), length);
  g.undoLength = length;
}

void Backend::noteMidRow(bool midRow) {
  g.midRow = midRow ? 1 : 0;
}

void Backend::setMode(int fd, bool raw) {
  SavedTty& tty = ttyOf(fd);
  termios mode = tty.original;
  if (raw) {
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  } else {
    mode.c_lflag |= ICANON;
    mode.c_iflag |= IUTF8;
  }
  switch (settings_.interrupt) {
    case InterruptKey::EndsProcess:
      break;
    case InterruptKey::Break:
      mode.c_lflag |= ISIG | NOFLSH;
      mode.c_cc[VSUSP] = _POSIX_VDISABLE;
      mode.c_cc[VQUIT] = _POSIX_VDISABLE;
      break;
    case InterruptKey::Ordinary:
      mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
      break;
  }
  SignalBlock block;
  const bool crWasLf = ((tty.changed ? tty.current : tty.original).c_iflag & ICRNL) != 0;
  tty.current = mode;
  tty.changed = true;
  tcsetattr(fd, TCSANOW, &mode);
  if (raw) {
    // Keys typed before the raw mode came through ICRNL: their LF is Enter's CR.
    int waiting = 0;
    if (crWasLf && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
      typedWithCrAsLf_ = static_cast<std::size_t>(waiting);
    } else {
      typedWithCrAsLf_ = 0;
    }
  }
}

RawLine Backend::readLine() {
  RawLine line;
  line.fromTerminal = isatty(STDIN_FILENO) == 1;
  if (line.fromTerminal) {
    // Lines that wait now came in the mode that was in force since the last look.
    notePending(echoingBetweenReads_ && (ttyOf(STDIN_FILENO).original.c_lflag & ECHO) != 0);
    setMode(STDIN_FILENO, false);
    line.echoed = (ttyOf(STDIN_FILENO).current.c_lflag & ECHO) != 0;
  }
  bool firstRead = true;
  for (;;) {
    const std::size_t end = input_.find('\n', inputStart_);
    if (end != std::string::npos) {
      line.bytes = input_.substr(inputStart_, end - inputStart_);
      inputStart_ = end + 1;
      if (!line.bytes.empty() && line.bytes.back() == '\r') {
        line.bytes.pop_back();
      }
      line.status = LineRead::Status::Line;
      line.endedByEnter = true;
      break;
    }
    const bool filled = !inputEnded_ && fillInput();
    if (filled && line.fromTerminal && firstRead) {
      line.typedAhead = takePending(lastFill_);
      firstRead = false;
    }
    if (!filled) {
      line.bytes = input_.substr(inputStart_);
      line.status = line.bytes.empty() ? LineRead::Status::EndOfInput : LineRead::Status::Line;
      inputStart_ = input_.size();
      break;
    }
  }
  if (line.fromTerminal) {
    const bool keysHere = keysRaw_ && keyIsTty_ && sameDevice(keyFd_, STDIN_FILENO);
    if (keysHere) {
      setMode(STDIN_FILENO, true);
    } else {
      // Until the next read, keys typed ahead wait unseen, as in a PC's
      // keyboard buffer: the terminal's echo of them would move its cursor
      // away from where the program's next output belongs.
      SignalBlock block;
      SavedTty& tty = ttyOf(STDIN_FILENO);
      termios quiet = tty.original;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tty.current = quiet;
      tty.changed = true;
      tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
      echoingBetweenReads_ = false;
    }
    // Lines that wait now came while the terminal echoed them.
    notePending(line.echoed);
  }
  return line;
}

void Backend::noteScreenCleared() {
  if (isatty(STDIN_FILENO) == 1) {
    notePending(false);
  }
}

// Records the complete lines that came into the input terminal's queue since
// the last look, as echoed by the terminal or not.
void Backend::notePending(bool echoed) {
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting <= 0) {
    pending_.clear();
    return;
  }
  std::size_t known = 0;
  for (const Pending& p : pending_) {
    known += p.bytes;
  }
  const auto now = static_cast<std::size_t>(waiting);
  if (now < known) {
    pending_.clear();  // the queue was flushed or read elsewhere: start afresh
    known = 0;
  }
  if (now > known) {
    pending_.push_back(Pending{now - known, echoed});
  }
}

// Takes `bytes` read from the front of the input terminal's queue; true when
// they were waiting there unechoed.
bool Backend::takePending(std::size_t bytes) {
  const bool unechoed = !pending_.empty() && !pending_.front().echoed;
  while (bytes > 0 && !pending_.empty()) {
    const std::size_t taken = std::min(bytes, pending_.front().bytes);
    pending_.front().bytes -= taken;
    bytes -= taken;
    if (pending_.front().bytes == 0) {
      pending_.pop_front();
    }
  }
  return unechoed;
}

// Reads more of standard input into input_; false at its end (for a terminal:
// an end-of-file key, which ends this read only).
bool Backend::fillInput() {
  const bool tty = isatty(STDIN_FILENO) == 1;
  char buffer[4096];
  if (inputStart_ > 0 && inputStart_ * 2 >= input_.size()) {
    input_.erase(0, inputStart_);
    inputStart_ = 0;
  }
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, static_cast<std::size_t>(n));
      lastFill_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) {
      if (resumeHook_) {
        resumeHook_();
      }
      continue;
    }
    if (n < 0 && errno == EIO && tty) {
      terminalLost();
    }
    if (!tty) {
      inputEnded_ = true;
    }
    return false;
  }
}

std::uint8_t Backend::prepareKeys() {
  if (keyFd_ < 0) {
    openTerminal();
    keyFd_ = ttyFd_ >= 0 ? ttyFd_ : STDIN_FILENO;
    keyIsTty_ = isatty(keyFd_) == 1;
  }
  if (!keyIsTty_) {
    return 127;
  }
  if (!keysRaw_) {
    setMode(keyFd_, true);
    keysRaw_ = true;
  }
  const cc_t erase = ttyOf(keyFd_).original.c_cc[VERASE];
  return erase == _POSIX_VDISABLE ? 127 : static_cast<std::uint8_t>(erase);
}

KeyInput Backend::readKeyBytes(std::string& bytes, int timeoutMs) {
  prepareKeys();
  KeyInput result = KeyInput::Timeout;
  if (!keyIsTty_ && keyFd_ == STDIN_FILENO) {
    // Redirected keys share the line reader's buffer and are handed over one
    // byte at a time, so that no key read takes bytes a later read needs.
    if (inputStart_ == input_.size() && !inputEnded_ &&
        waitForInput(STDIN_FILENO, timeoutMs, result)) {
      fillInput();
    }
    if (inputStart_ < input_.size()) {
      bytes += input_[inputStart_++];
      return KeyInput::Bytes;
    }
    return inputEnded_ ? KeyInput::Ended : result;
  }
  if (!waitForInput(keyFd_, timeoutMs, result)) {
    return result;
  }
  pending_.clear();  // raw reads take bytes out of the terminal's queue
  char buffer[256];
  const ssize_t n = ::read(keyFd_, buffer, sizeof buffer);
  if (n > 0) {
    const std::size_t start = bytes.size();
    bytes.append(buffer, static_cast<std::size_t>(n));
    const std::size_t early = std::min(typedWithCrAsLf_, static_cast<std::size_t>(n));
    std::replace(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + early), '\n', '\r');
    typedWithCrAsLf_ -= early;
    return KeyInput::Bytes;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return KeyInput::Interrupted;
  }
  if (keyIsTty_) {
    terminalLost();  // a terminal in raw mode reads 0 bytes only when it hung up
  }
  inputEnded_ = true;
  return KeyInput::Ended;
}

// Waits until fd can be read (true), or sets result to Timeout or Interrupted
// (a signal, or a wake-up by a handler) and gives false.
bool Backend::waitForInput(int fd, int timeoutMs, KeyInput& result) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {g.wakeRead, POLLIN, 0}};
  const int ready = poll(fds, g.wakeRead >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) {
    if (errno != EINTR) {
      outputFailed(errno);
    }
    result = KeyInput::Interrupted;
    return false;
  }
  if (ready == 0) {
    result = KeyInput::Timeout;
    return false;
  }
  if (g.wakeRead >= 0 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (::read(g.wakeRead, drain, sizeof drain) > 0) {
    }
    result = KeyInput::Interrupted;
    return false;
  }
  return true;
}

long Backend::breakCount() const {
  return g.breaks;
}

bool Backend::takeResumed() {
  if (!g.resumed) {
    return false;
  }
  g.resumed = 0;
  return true;
}

void Backend::restore() {
  SignalBlock block;
  restoreNow(true);
}

}  // namespace console::terminal
