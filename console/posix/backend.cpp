// The POSIX platform's I/O: the output streams and their held writes, the key
// source, its raw mode and the waits for keys, and the reads of redirected
// standard input; and this build's makePlatform.
#include "console/posix/backend.hpp"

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

namespace console::posix {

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

// Whether a failure to write to `out` means its terminal hung up.
bool terminalHungUp(const Output& out, Failure failure) {
  return failure.error == EIO && out.renders;
}

}  // namespace

terminal::TerminalType terminalTypeFromEnvironment() {
  // LC_CTYPE alone: LC_ALL would bring the locale's decimal comma to strtod.
  std::setlocale(LC_CTYPE, "");
  const char* term = std::getenv("TERM");
  return terminal::terminalTypeFor(term ? std::optional<std::string_view>(term) : std::nullopt,
                                   nl_langinfo(CODESET));
}

Backend::Backend(const Settings& settings)
    : settings_(settings), type_(terminalTypeFromEnvironment()) {
  openClosedStandardStreams(closedAtStart_);
  ttyFd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  screen_ = settings_.screen == ScreenTarget::Direct && ttyFd_ >= 0
                ? Output{ttyFd_, true}
                : Output{STDOUT_FILENO, isatty(STDOUT_FILENO) == 1};

  startRestore(screen_.fd, settings_.interrupt == InterruptKey::Break,
               settings_.programName ? settings_.programName : program_invocation_short_name);
  // Nothing of the dialogue could be shown: said now, before any key is awaited.
  if (screen_.fd == STDOUT_FILENO && closedAtStart_[STDOUT_FILENO]) {
    endAfter(Failure{"write", EBADF});
  }
  keyFd_ = isatty(STDIN_FILENO) == 1 ? STDIN_FILENO  // the terminal the lines are typed at
           : ttyFd_ >= 0             ? ttyFd_
                                     : STDIN_FILENO;
  keyIsTty_ = isatty(keyFd_) == 1;
  if (keyIsTty_) {
    // The user's own editing keys (stty), from the settings found at the start.
    termios found{};
    tcgetattr(keyFd_, &found);
    const auto key = [](cc_t c) {
      return c == _POSIX_VDISABLE ? std::uint8_t{0} : static_cast<std::uint8_t>(c);
    };
    keys_.erase = found.c_cc[VERASE] == _POSIX_VDISABLE ? 127 : key(found.c_cc[VERASE]);
    keys_.edit = LineEditKeys{.kill = key(found.c_cc[VKILL]),
                              .wordErase = key(found.c_cc[VWERASE]),
                              .endOfInput = key(found.c_cc[VEOF])};
  }
  // Keys are read raw from the start, so that nothing typed before a read is
  // echoed by the terminal: the console echoes it when a read takes it. A
  // process in the background leaves the terminal alone until it reads.
  if (keyIsTty_ && (settings_.rawKeysFromStart || tcgetpgrp(keyFd_) == getpgrp())) {
    makeKeysRaw();
  }
}

Backend::~Backend() {
  show();
  stopRestore();
  if (ttyFd_ >= 0) {
    close(ttyFd_);
  }
  if (failedReportFd_ >= 0) {
    reportFailure(Failure{"write", failedReportError_});
  }
}

void Backend::end(int status) {
  show();
  {
    SignalBlock block;
    restoreNow(true);
  }
  status &= 0xFF;
  if (failedReportFd_ >= 0) {
    reportFailure(Failure{"write", failedReportError_});
    failedReportFd_ = -1;
    if (status == 0) {
      status = 1;  // the report was not shown: the run did not succeed
    }
  }
  std::exit(status);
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
  if (out.fd <= STDERR_FILENO && closedAtStart_[out.fd]) {
    show();
    if (what == Written::Report) {
      failedReportFd_ = out.fd;
      failedReportError_ = EBADF;
      return;
    }
    endAfter(Failure{"write", EBADF});
  }
  if (what == Written::Dialogue) {
    if (holdOutput(out.fd, bytes)) {
      heldRenders_ = out.renders;
      return;
    }
    show();
    if (holdOutput(out.fd, bytes)) {
      heldRenders_ = out.renders;
      return;
    }
  } else {
    show();
    if (out.fd == failedReportFd_) {
      return;
    }
  }
  const Failure failure = writeAll(out.fd, bytes);
  if (!failure) {
    return;
  }
  if (what == Written::Report && std::strcmp(failure.call, "write") == 0 &&
      !(failure.error == EPIPE && closedPipeEndsProcess()) && !terminalHungUp(out, failure)) {
    failedReportFd_ = out.fd;
    failedReportError_ = failure.error;
    return;
  }
  writeFailed(out, failure);
}

void Backend::show() {
  if (nothingHeld()) {
    return;
  }
  const Output out{heldDescriptor(), heldRenders_};
  if (const Failure failure = showHeld()) {
    writeFailed(out, failure);
  }
}

void Backend::writeFailed(const Output& out, Failure failure) {
  if (terminalHungUp(out, failure)) {
    terminalLost();
  }
  endAfter(failure);
}

WindowSize Backend::windowSize(const Output& out) const {
  winsize size{};
  if (!out.renders || ioctl(out.fd, TIOCGWINSZ, &size) != 0) {
    return WindowSize{};
  }
  return WindowSize{.rows = size.ws_row, .columns = size.ws_col};
}

void Backend::makeKeysRaw() {
  keyTty_ = saveTty(keyFd_);
  if (keyTty_ == nullptr) {
    return;
  }
  SavedTty& tty = *keyTty_;
  termios mode = tty.original;
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  // The bytes written reach the terminal as they are: the console's line ends
  // are CR LF already, which ONLCR would send as CR CR LF.
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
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
  if (crWasLf && ioctl(keyFd_, FIONREAD, &waiting) == 0 && waiting > 0) {
    typedWithCrAsLf_ = static_cast<std::size_t>(waiting);
  } else {
    typedWithCrAsLf_ = 0;
  }
}

bool Backend::linesFromTerminal() const {
  return isatty(STDIN_FILENO) == 1;
}

std::optional<std::size_t> Backend::readStandardInput(char* buffer, std::size_t size) {
  show();
  const ssize_t n = ::read(STDIN_FILENO, buffer, size);
  if (n < 0 && errno == EINTR) {
    return std::nullopt;
  }
  return n > 0 ? static_cast<std::size_t>(n) : 0;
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

KeyInput Backend::readKeyBytes(std::string& bytes, int timeoutMs) {
  show();
  if (keyTty_ == nullptr) {
    makeKeysRaw();  // a process started in the background, at its first read
  }
  KeyInput result = KeyInput::Timeout;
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
  terminalLost();  // a terminal in raw mode reads 0 bytes only when it hung up
}

KeyInput Backend::waitForStandardInput(int timeoutMs) {
  show();
  KeyInput result = KeyInput::Bytes;
  waitForInput(STDIN_FILENO, timeoutMs, result);
  return result;
}

// Waits until fd can be read (true), or sets result to Timeout or Interrupted
// (a signal, or a wake-up by a handler) and gives false.
bool Backend::waitForInput(int fd, int timeoutMs, KeyInput& result) {
  const int wakeFd = wakeDescriptor();
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) {
    if (errno != EINTR) {
      endAfter(Failure{"poll", errno});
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
  return posix::breakCount();
}

PlatformEvents Backend::takeEvents() {
  const bool resumed = takeResumed();
  const bool handedBack = takeHandedBack();
  const bool resized = takeResized();
  return PlatformEvents{.resumed = resumed, .handedBack = handedBack, .resized = resized};
}

void Backend::noteChange(ScreenChange change, bool inForce) {
  posix::noteChange(change, inForce);
}

void Backend::noteMidRow(bool midRow) {
  posix::noteMidRow(midRow);
}

}  // namespace console::posix

namespace console {

std::unique_ptr<Platform> makePlatform(const Settings& settings) {
  return std::make_unique<posix::Backend>(settings);
}

TerminalCharset platformCharset() {
  return posix::terminalTypeFromEnvironment().charset;
}

}  // namespace console
