// The backend's I/O: the output streams and their writes, the key source and
// its raw mode, and the lines read from redirected standard input.
#include "console/backend.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace console::terminal {

namespace {

// Whether two descriptors are the same character device.
bool sameDevice(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode);
}

// Opens /dev/null on each of descriptors 0 to 2 that the process was started
// without, so that no descriptor the console opens later (the terminal, the
// wake pipe) takes a standard stream's number and is read or written as it;
// marks each such stream in `closed`.
void openClosedStandardStreams(bool (&closed)[3]) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      closed[fd] = true;
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) {
        ::close(opened);  // a lower number was free after all
      }
    }
  }
}

}  // namespace

TerminalType terminalTypeFromEnvironment() {
  // LC_CTYPE alone: LC_ALL would bring the locale's decimal comma to strtod.
  std::setlocale(LC_CTYPE, "");
  const char* term = std::getenv("TERM");
  return terminalTypeFor(term ? std::optional<std::string_view>(term) : std::nullopt,
                         nl_langinfo(CODESET));
}

Backend::Backend(const Settings& settings)
    : settings_(settings), type_(terminalTypeFromEnvironment()) {
  openClosedStandardStreams(closedAtStart_);
  if (settings_.screen == ScreenTarget::Direct) {
    openTerminal();
  }
  screen_ = ttyFd_ >= 0 ? Output{ttyFd_, true} : Output{STDOUT_FILENO, isatty(STDOUT_FILENO) == 1};

  startRestore(screen_.fd, screen_.renders, settings_.interrupt == InterruptKey::Break,
               settings_.programName ? settings_.programName : program_invocation_short_name);
  // Nothing of the dialogue could be shown: said now, before any key is awaited.
  if (screen_.fd == STDOUT_FILENO && closedAtStart_[STDOUT_FILENO]) {
    outputFailed(EBADF);
  }
  // Keys are read raw from the start, so that nothing typed before a read is
  // echoed by the terminal: the console echoes it when a read takes it. A
  // process in the background leaves the terminal alone until it reads.
  chooseKeySource();
  if (settings_.rawKeysFromStart || (keyIsTty_ && tcgetpgrp(keyFd_) == getpgrp())) {
    prepareKeys();
  }
}

Backend::~Backend() {
  stopRestore();
  if (ttyFd_ >= 0) {
    close(ttyFd_);
  }
  if (failedReportFd_ >= 0) {
    reportWriteError(failedReportError_);
  }
}

void Backend::end(int status) {
  restore();
  status &= 0xFF;
  if (failedReportFd_ >= 0) {
    reportWriteError(failedReportError_);
    failedReportFd_ = -1;
    if (status == 0) {
      status = 1;  // the report was not shown: the run did not succeed
    }
  }
  std::exit(status);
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

void Backend::write(const Output& out, std::string_view bytes, Written what) {
  if (what == Written::Report && out.fd == failedReportFd_) {
    return;
  }
  const bool closed = out.fd <= STDERR_FILENO && closedAtStart_[out.fd];
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = closed ? -1 : ::write(out.fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    const int error = closed ? EBADF : n < 0 ? errno : EIO;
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
    if (what == Written::Report && error != EPIPE) {
      failedReportFd_ = out.fd;
      failedReportError_ = error;
      return;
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

int Backend::windowColumns(const Output& out) {
  return windowSize(out).ws_col;
}

void Backend::noteChange(Change change, bool inForce) {
  terminal::noteChange(change, inForce);
}

void Backend::noteMidRow(bool midRow) {
  terminal::noteMidRow(midRow);
}

void Backend::setRawMode(int fd) {
  SavedTty& tty = ttyOf(fd);
  termios mode = tty.original;
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  switch (settings_.interrupt) {
    case InterruptKey::EndsProcess:
      break;  // the user's ISIG: interrupt, quit and suspend stay signals
    case InterruptKey::Break:
      mode.c_lflag |= ISIG | NOFLSH;
      mode.c_cc[VSUSP] = _POSIX_VDISABLE;
      mode.c_cc[VQUIT] = _POSIX_VDISABLE;
      break;
    case InterruptKey::Ordinary:
      mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
      break;
  }
  const bool crWasLf = ((tty.changed ? tty.current : tty.original).c_iflag & ICRNL) != 0;
  setTtyMode(tty, mode);
  // Keys typed before the raw mode came through ICRNL: their LF is Enter's CR.
  int waiting = 0;
  if (crWasLf && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
    typedWithCrAsLf_ = static_cast<std::size_t>(waiting);
  } else {
    typedWithCrAsLf_ = 0;
  }
}

bool Backend::linesFromTerminal() const {
  return isatty(STDIN_FILENO) == 1;
}

void Backend::dropRestOfCutLine() {
  if (!skippingCutLine_) {
    return;
  }
  const char* begin = input_.data() + inputStart_;
  const std::size_t size = input_.size() - inputStart_;
  if (const void* lf = std::memchr(begin, '\n', size)) {
    inputStart_ += static_cast<std::size_t>(static_cast<const char*>(lf) - begin) + 1;
    skippingCutLine_ = false;
  } else {
    inputStart_ = input_.size();
    skippingCutLine_ = !inputEnded_;
  }
}

RawLine Backend::readLine(std::size_t kept) {
  RawLine line;
  bool endedByLineFeed = false;
  for (dropRestOfCutLine(); skippingCutLine_ && fillInput(); dropRestOfCutLine()) {
  }
  // Up to kept + 2 bytes are collected before the line feed is found: a CR
  // may stand before it, and one byte more than kept tells that the line is
  // longer. Each byte is looked at once, however long the line.
  const std::size_t collect = kept + 2;
  for (;;) {
    if (inputStart_ == input_.size() && !fillInput()) {
      line.status = line.bytes.empty() ? LineRead::Status::EndOfInput : LineRead::Status::Line;
      break;
    }
    const char* begin = input_.data() + inputStart_;
    const std::size_t size = input_.size() - inputStart_;
    const void* lf = std::memchr(begin, '\n', size);
    const std::size_t upTo =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : size;
    const std::size_t taken = std::min(upTo, collect - line.bytes.size());
    line.bytes.append(begin, taken);
    inputStart_ += taken;
    if (line.bytes.size() == collect && !(lf != nullptr && taken == upTo)) {
      line.status = LineRead::Status::Line;
      skippingCutLine_ = true;
      break;
    }
    if (lf != nullptr) {
      ++inputStart_;  // the line feed
      line.status = LineRead::Status::Line;
      endedByLineFeed = true;
      break;
    }
  }
  if (endedByLineFeed && !line.bytes.empty() && line.bytes.back() == '\r') {
    line.bytes.pop_back();
  }
  if (line.bytes.size() > kept) {
    line.bytes.resize(kept);
    line.truncated = true;
  }
  return line;
}

// Reads more of redirected standard input into input_; false at its end.
bool Backend::fillInput() {
  if (inputEnded_) {
    return false;
  }
  if (inputStart_ > 0 && inputStart_ * 2 >= input_.size()) {
    input_.erase(0, inputStart_);
    inputStart_ = 0;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) {
      if (resumeHook_) {
        resumeHook_();
      }
      continue;
    }
    inputEnded_ = true;
    return false;
  }
}

void Backend::chooseKeySource() {
  if (keyFd_ >= 0) {
    return;
  }
  openTerminal();
  if (isatty(STDIN_FILENO) == 1) {
    keyFd_ = STDIN_FILENO;  // the terminal the lines are typed at
  } else {
    keyFd_ = ttyFd_ >= 0 ? ttyFd_ : STDIN_FILENO;
  }
  keyIsTty_ = isatty(keyFd_) == 1;
}

Output Backend::keyTerminal() const {
  if (!keyIsTty_) {
    return Output{STDOUT_FILENO, false};
  }
  // Standard input may be open for reading only: the echo goes to /dev/tty
  // when that is the same terminal.
  const bool sameTty = ttyFd_ >= 0 && sameDevice(ttyFd_, keyFd_);
  return Output{sameTty ? ttyFd_ : keyFd_, true};
}

TerminalKeys Backend::prepareKeys() {
  chooseKeySource();
  if (!keyIsTty_) {
    return TerminalKeys{};
  }
  if (!keysRaw_) {
    setRawMode(keyFd_);
    keysRaw_ = true;
  }
  // The user's own editing keys (stty), from the settings found at the start.
  const cc_t* cc = ttyOf(keyFd_).original.c_cc;
  const auto key = [](cc_t c) {
    return c == _POSIX_VDISABLE ? std::uint8_t{0} : static_cast<std::uint8_t>(c);
  };
  TerminalKeys keys;
  keys.erase = cc[VERASE] == _POSIX_VDISABLE ? 127 : static_cast<std::uint8_t>(cc[VERASE]);
  keys.edit = LineEditKeys{
      .kill = key(cc[VKILL]), .wordErase = key(cc[VWERASE]), .endOfInput = key(cc[VEOF])};
  return keys;
}

KeyInput Backend::readKeyBytes(std::string& bytes, int timeoutMs) {
  prepareKeys();
  KeyInput result = KeyInput::Timeout;
  if (!keyIsTty_ && keyFd_ == STDIN_FILENO) {
    // Redirected keys share the line reader's buffer and are handed over one
    // byte at a time, so that no key read takes bytes a later read needs;
    // the rest of a line a read cut short is never a key.
    for (;;) {
      dropRestOfCutLine();
      if (inputStart_ < input_.size()) {
        bytes += input_[inputStart_++];
        return KeyInput::Bytes;
      }
      if (inputEnded_) {
        return KeyInput::Ended;
      }
      if (!waitForInput(STDIN_FILENO, timeoutMs, result)) {
        return result;
      }
      fillInput();
    }
  }
  if (!waitForInput(keyFd_, timeoutMs, result)) {
    return result;
  }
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
  const int wakeFd = wakeDescriptor();
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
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
  if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
    drainWake();
    result = KeyInput::Interrupted;
    return false;
  }
  return true;
}

long Backend::breakCount() const {
  return terminal::breakCount();
}

bool Backend::takeResumed() {
  return terminal::takeResumed();
}

bool Backend::takeResized() {
  return terminal::takeResized();
}

void Backend::restore() {
  SignalBlock block;
  restoreNow(true);
}
}  // namespace console::terminal
