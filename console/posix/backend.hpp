// The POSIX platform of the console: the process's streams, its terminal and
// the signals that reach it, behind the seam of console/platform.hpp. Where
// each output stream goes and the writes to it, held until the next visible
// step and then written whole; where keys come from and their raw mode (keys
// are always read raw; the console's line mode edits typed lines), and the
// waits for them; the reads of redirected standard input, whose lines and
// bytes model/redirected_input.hpp makes. It changes the terminal only
// through the restore state (terminal_restore.hpp), so every setting it or the
// console made is undone at the end, on error exits and on signals. The
// renderer (terminal/renderer.hpp) makes the bytes; the escape sequences are
// listed in terminal/escapes.hpp.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/platform.hpp"
#include "console/posix/terminal_restore.hpp"
#include "console/settings.hpp"
#include "console/terminal/terminal_type.hpp"

namespace console::posix {

// The terminal type the environment names: the character set of the user's
// locale (it first takes LC_CTYPE from the environment, and only LC_CTYPE:
// LC_NUMERIC stays "C", which the readers' number conversions rely on), and
// a plain terminal for TERM=dumb or no TERM.
terminal::TerminalType terminalTypeFromEnvironment();

// The POSIX platform: the process's descriptors, its controlling terminal
// and the signals that reach it.
class Backend final : public Platform {
 public:
  // Takes the streams and the terminal, reads the key terminal's editing
  // keys, and installs the signal handlers; the keys are made raw now for
  // rawKeysFromStart or a process in the terminal's foreground, else at the
  // first key read. One Backend exists at a time. When the screen is
  // standard output and the process was started without it, the write error
  // is reported and the process ends with status 1.
  explicit Backend(const Settings& settings);
  // Writes what is held, restores every terminal setting, removes the signal
  // handlers, and reports a failed report that `end` did not.
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // The screen: the controlling terminal for ScreenTarget::Direct when there
  // is one, else standard output.
  Output screen() const override { return screen_; }
  Output standardOutput() const override;
  Output errorOutput() const override;
  // Standard input's terminal, or /dev/tty when that is the same terminal
  // (standard input may be open for reading only).
  Output keyTerminal() const override;
  // A stream the process was started without fails as closed (EBADF). A
  // closed pipe ends the process by SIGPIPE (unless it was started with
  // SIGPIPE ignored) and a lost terminal by SIGHUP. Each end comes after the
  // terminal is restored.
  void write(const Output& out, std::string_view bytes, Written what) override;
  // Each stream's held bytes go out in one write.
  void show() override;
  [[noreturn]] void end(int status) override;

  const terminal::TerminalType& terminalType() const override { return type_; }
  // The size the terminal driver gives (TIOCGWINSZ).
  WindowSize windowSize(const Output& out) const override;
  // From the key terminal's settings at the start (stty erase, kill, werase, eof).
  const TerminalKeys& terminalKeys() const override { return keys_; }

  // Keys come from standard input when it is a terminal, else from the
  // controlling terminal, else from redirected standard input.
  bool keysFromTerminal() const override { return keyIsTty_; }
  KeyInput readKeyBytes(std::string& bytes, int timeoutMs) override;
  // Whether standard input is a terminal.
  bool linesFromTerminal() const override;
  std::optional<std::size_t> readStandardInput(char* buffer, std::size_t size) override;
  KeyInput waitForStandardInput(int timeoutMs) override;

  // SIGINT under InterruptKey::Break.
  long breakCount() const override;
  // SIGCONT and SIGWINCH, as the signal handlers noted them.
  PlatformEvents takeEvents() override;
  void noteChange(ScreenChange change, bool inForce) override;
  void noteMidRow(bool midRow) override;

 private:
  // Puts the key terminal in raw mode, its output unconverted, with the
  // interrupt key as the settings say; a terminal that cannot be saved is
  // left as it is.
  void makeKeysRaw();
  // Waits until fd can be read (true), or for the timeout or a wake-up (false).
  bool waitForInput(int fd, int timeoutMs, KeyInput& result);
  // Ends the process after a failed write to `out`, as `write` says.
  [[noreturn]] void writeFailed(const Output& out, Failure failure);

  Settings settings_;
  terminal::TerminalType type_;
  Output screen_;
  bool closedAtStart_[3] = {};  // standard streams the process was started without
  int failedReportFd_ = -1;     // the stream where a report could not be written
  int failedReportError_ = 0;
  bool heldRenders_ = false;  // the held bytes are for a terminal
  int ttyFd_ = -1;            // /dev/tty, when there is a controlling terminal
  // Where keys come from: standard input when it is a terminal, else the
  // controlling terminal, else redirected standard input.
  int keyFd_ = -1;
  bool keyIsTty_ = false;
  TerminalKeys keys_;
  SavedTty* keyTty_ = nullptr;  // the key terminal once it is raw
  // Key bytes that were typed before the raw mode, while ICRNL made Enter a
  // LF: as many as waited in the queue when the raw mode began.
  std::size_t typedWithCrAsLf_ = 0;
};

}  // namespace console::posix
