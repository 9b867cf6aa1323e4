// The terminal backend: the process's I/O with its terminal and streams.
// Where each output stream goes and the writes to it, held until the next
// visible step and then written whole; where keys come from and their raw
// mode (keys are always read raw; the console's line mode edits typed
// lines), and the waits for them; the reads of redirected standard input,
// whose lines and bytes model/redirected_input.hpp makes. It changes the terminal
// only through the restore state (terminal_restore.hpp), so every setting it
// or the console made is undone at the end, on error exits and on signals.
// The renderer (renderer.hpp) makes the bytes; the escape sequences are
// listed in escapes.hpp.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/model/line_mode.hpp"
#include "console/settings.hpp"
#include "console/terminal/terminal_restore.hpp"
#include "console/terminal/terminal_type.hpp"

namespace console::terminal {

// One output stream of the process: its descriptor, and whether it is a
// terminal, so that bytes for it are rendered.
struct Output {
  int fd = 1;
  bool renders = false;
};

// What a write is: part of the program's dialogue, whose failure ends the run
// at once, or an error report, whose failure is kept until the run ends.
enum class Written { Dialogue, Report };

// The editing keys of the terminal the keys come from, as its settings had
// them at the start.
struct TerminalKeys {
  std::uint8_t erase = 127;
  LineEditKeys edit;
};

// The terminal type the environment names: the character set of the user's
// locale (it first takes LC_CTYPE from the environment, and only LC_CTYPE:
// LC_NUMERIC stays "C", which the readers' number conversions rely on), and
// a plain terminal for TERM=dumb or no TERM.
TerminalType terminalTypeFromEnvironment();

// What a wait for key bytes gave.
enum class KeyInput {
  Bytes,        // bytes were appended (or, from waitForStandardInput, are there to read)
  Timeout,      // the time ran out
  Interrupted,  // a signal came (Ctrl-Break, a resume): look at the flags again
  Ended,        // no byte can come any more (end of redirected input)
};

class Backend {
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
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  Output screen() const { return screen_; }
  // What the terminals of this run speak, read from the environment at the start.
  const TerminalType& terminalType() const { return type_; }
  Output standardOutput() const;
  Output errorOutput() const;

  // Writes all bytes to the stream: the dialogue's are held until the next
  // visible step (`show`), a report's go out at once after them. A stream the
  // process was started without fails as closed (EBADF). A closed pipe ends
  // the process by SIGPIPE (unless it was started with SIGPIPE ignored) and a
  // lost terminal by SIGHUP. Any other failure of the dialogue ends the run
  // with the error reported and status 1; that of a report is kept for `end`,
  // and later reports to that stream are dropped. Each end comes after the
  // terminal is restored.
  void write(const Output& out, std::string_view bytes, Written what = Written::Dialogue);
  // Writes what is held, each stream's bytes in one write; a failure ends
  // the process as `write` says.
  void show();
  // Writes what is held, restores the terminal and ends the process with the
  // status; after a failed report the write error is reported first, and 0
  // becomes 1.
  [[noreturn]] void end(int status);
  // The screen terminal's number of rows, 0 when unknown.
  int windowRows() const;
  // The screen terminal's number of columns, 0 when unknown.
  int windowColumns() const;
  // The number of columns of a terminal output, 0 when unknown.
  static int windowColumns(const Output& out);

  // Whether lines are typed at a terminal (standard input is one), so that the
  // console's line mode edits them from the keys, rather than read as bytes.
  bool linesFromTerminal() const;
  // Writes what is held, then reads up to `size` bytes of standard input;
  // 0 at its end or on a failed read, nullopt when a signal interrupted it.
  std::optional<std::size_t> readStandardInput(char* buffer, std::size_t size);
  // The editing keys of the terminal the keys come from, as its settings
  // were at the start.
  const TerminalKeys& terminalKeys() const { return keys_; }
  // Whether keys come from a terminal, not from redirected standard input.
  bool keysFromTerminal() const { return keyIsTty_; }
  // Where the echo of typed lines goes when the screen is not that terminal.
  Output keyTerminal() const;
  // Writes what is held, then waits up to timeoutMs (-1: no limit) for key
  // bytes from the terminal (keysFromTerminal) and appends them.
  KeyInput readKeyBytes(std::string& bytes, int timeoutMs);
  // Writes what is held, then waits up to timeoutMs for redirected standard
  // input to be readable: Bytes when it is, else Timeout or Interrupted.
  KeyInput waitForStandardInput(int timeoutMs);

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
  TerminalType type_;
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

}  // namespace console::terminal
