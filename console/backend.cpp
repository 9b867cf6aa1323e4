// The backend's I/O: the output streams and their writes, the key source, the
// termios modes of line and key reads, and the lines read from standard input.
#include "console/backend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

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

Backend::Backend(const Settings& settings) : settings_(settings) {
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
  if (settings_.rawKeysFromStart) {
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

void Backend::noteChange(Change change, bool inForce) {
  terminal::noteChange(change, inForce);
}

void Backend::noteMidRow(bool midRow) {
  terminal::noteMidRow(midRow);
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
  const bool crWasLf = ((tty.changed ? tty.current : tty.original).c_iflag & ICRNL) != 0;
  setTtyMode(tty, mode);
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
      SavedTty& tty = ttyOf(STDIN_FILENO);
      termios quiet = tty.original;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      setTtyMode(tty, quiet);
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

void Backend::restore() {
  SignalBlock block;
  restoreNow(true);
}
}  // namespace console::terminal
