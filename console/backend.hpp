// The terminal backend's I/O: where each output stream goes, the key source
// and its raw mode (keys are always read raw; the console's line mode edits
// typed lines), the bounded line reads of redirected standard input, and the
// writes that retry until every byte is out. It changes the terminal only
// through the restore state, so every setting it or the console made is
// undone at the end, on error exits and on signals. The renderer
// (renderer.hpp) makes the bytes; the escape sequences are listed in
// escapes.hpp.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/line_mode.hpp"
#include "console/terminal_restore.hpp"
#include "console/terminal_type.hpp"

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

// A line read from redirected standard input: its first bytes, at most the
// bound the read was given, without the line end (LF, or CR LF).
struct RawLine {
  LineRead::Status status = LineRead::Status::EndOfInput;
  std::string bytes;
  bool truncated = false;  // the line went on; the rest is dropped by the next read
};

// The keys of the terminal the keys come from, as its saved settings have them.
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
  Bytes,        // bytes were appended
  Timeout,      // the time ran out
  Interrupted,  // a signal came (Ctrl-Break, a resume): look at the flags again
  Ended,        // no byte can come any more (end of redirected input)
};

class Backend {
 public:
  // Takes the streams and, for ScreenTarget::Direct or rawKeysFromStart, the
  // terminal; installs the signal handlers. One Backend exists at a time.
  // When the screen is standard output and the process was started without
  // it, the write error is reported and the process ends with status 1.
  explicit Backend(const Settings& settings);
  // Restores every terminal setting, removes the signal handlers, and
  // reports a failed report that `end` did not.
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  Output screen() const { return screen_; }
  // What the terminals of this run speak, read from the environment at the start.
  const TerminalType& terminalType() const { return type_; }
  Output standardOutput() const;
  Output errorOutput() const;

  // Writes all bytes to the stream, retrying on EINTR and EAGAIN; a stream the
  // process was started without fails as closed (EBADF). A closed pipe ends
  // the process by SIGPIPE and a lost terminal by SIGHUP. Any other failure
  // of the dialogue ends the run with the write error reported and status 1;
  // that of a report is kept for `end`, and later reports to that stream are
  // dropped. Each end comes after the terminal is restored.
  void write(const Output& out, std::string_view bytes, Written what = Written::Dialogue);
  // Restores the terminal and ends the process with the status; after a
  // failed report the write error is reported first, and 0 becomes 1.
  [[noreturn]] void end(int status);
  // The screen terminal's number of rows, 0 when unknown.
  int windowRows() const;
  // The screen terminal's number of columns, 0 when unknown.
  int windowColumns() const;
  // The number of columns of a terminal output, 0 when unknown.
  static int windowColumns(const Output& out);
  // Records that a change is in force (undone at the end) or no longer is.
  void noteChange(Change change, bool inForce);
  // Records whether the screen's cursor stands after text in its row, so that
  // the end adds a line end and the shell's prompt starts a row of its own.
  void noteMidRow(bool midRow);

  // Whether lines are typed at a terminal (standard input is one), so that the
  // console's line mode edits them from the keys, rather than read as bytes.
  bool linesFromTerminal() const;
  // Reads one line from redirected standard input, keeping at most `kept`
  // bytes of it; the rest of a longer line is passed over by the next read
  // of a line or a key, never stored, so an endless line costs no memory.
  RawLine readLine(std::size_t kept);
  // Makes the key source ready (raw mode on a terminal) and gives its keys.
  TerminalKeys prepareKeys();
  // Whether keys come from a terminal (after prepareKeys), not from redirected input.
  bool keysFromTerminal() const { return keyIsTty_; }
  // Where the echo of typed lines goes when the screen is not that terminal.
  Output keyTerminal() const;
  // Waits up to timeoutMs (-1: no limit) for key bytes and appends them.
  KeyInput readKeyBytes(std::string& bytes, int timeoutMs);
  // How many times Ctrl-Break was pressed (InterruptKey::Break).
  long breakCount() const;
  // Whether the process was resumed after a suspension since the last call.
  bool takeResumed();
  // Whether the window changed its size since the last call.
  bool takeResized();
  // Sets what a blocking line read calls when a signal interrupts it, so that
  // the screen comes back after a resume while the user types.
  void setResumeHook(std::function<void()> hook) { resumeHook_ = std::move(hook); }

  // Restores the terminal now (also done by the destructor).
  void restore();

 private:
  // Puts the terminal behind fd in raw mode, with the interrupt key as the
  // settings say.
  void setRawMode(int fd);
  // Opens /dev/tty once; ttyFd_ stays -1 when there is no controlling terminal.
  void openTerminal();
  // Chooses where keys come from: standard input when it is a terminal,
  // else the controlling terminal, else redirected standard input.
  void chooseKeySource();
  // Reads more of standard input into input_; false at its end.
  bool fillInput();
  // Passes over the buffered rest of a line that a read cut short, up to and
  // including its line feed; reads nothing.
  void dropRestOfCutLine();
  // Waits until fd can be read (true), or for the timeout or a wake-up (false).
  bool waitForInput(int fd, int timeoutMs, KeyInput& result);

  Settings settings_;
  TerminalType type_;
  Output screen_;
  bool closedAtStart_[3] = {};  // standard streams the process was started without
  int failedReportFd_ = -1;     // the stream where a report could not be written
  int failedReportError_ = 0;
  int ttyFd_ = -1;  // /dev/tty, when opened
  bool ttyTried_ = false;
  int keyFd_ = -1;
  bool keyIsTty_ = false;
  bool keysRaw_ = false;
  // Key bytes that were typed before the raw mode, while ICRNL made Enter a
  // LF: as many as waited in the queue when the raw mode began.
  std::size_t typedWithCrAsLf_ = 0;
  // Bytes read from redirected standard input; those from inputStart_ on are
  // unused. It holds at most one read's worth besides what is unused.
  std::string input_;
  std::size_t inputStart_ = 0;
  bool skippingCutLine_ = false;  // the rest of a cut line is still to be passed over
  std::function<void()> resumeHook_;
  bool inputEnded_ = false;
};

}  // namespace console::terminal
