// The seam between the console's facade and the platform it runs on: the one
// interface a platform fills, and the one place that says what differs from
// one platform to the next.
//
// A platform is a terminal of some kind (a POSIX terminal, a terminal in a
// web page) together with the process's streams around it. The facade keeps
// the screen model, renders every screen operation into terminal bytes
// (terminal/renderer.hpp) and decodes key bytes into PC keys
// (model/key_decoder.hpp); a platform never draws or decodes on its own. A
// platform provides:
// - the streams: the screen, standard output, error output and the terminal
//   the keys are typed at, each saying whether it takes rendered bytes; the
//   writes to them, held until the next visible step (`show`); the end of
//   the process with a status, after the terminal is put back as it was;
// - what the terminal is: its type (character set, plain or not), its window
//   size, and its erase and line-editing keys;
// - the input: the terminal's key bytes, waited for with a timeout, and
//   standard input when it is redirected, read or waited for;
// - the interrupt key as the settings say (ending the process, counted as
//   Ctrl-Break, or an ordinary key of code 3);
// - the events that come on their own: Ctrl-Break (counted), a resume after a
//   suspension, a new window size, each taken once by the facade;
// - the undo of what the facade changed on the terminal (colours, scrolling
//   region, hidden cursor) and the end of a row left open, at every way out.
// Which platform a build has is the build's choice: it links exactly one
// platform's definitions of makePlatform and platformCharset (CMake's
// console_platform_sources). The smallest platform is the tests' recording
// one (testing/recording_platform.hpp); facade_test.cpp shows what the
// facade makes of a platform's answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/model/line_mode.hpp"
#include "console/settings.hpp"
#include "console/terminal/terminal_type.hpp"
#include "console/text/charset.hpp"

namespace console {

// One output stream of the process: the descriptor that tells it from the
// others, and whether it is a terminal, so that bytes for it are rendered.
struct Output {
  int fd = 1;
  bool renders = false;
};

// What a write is: part of the program's dialogue, whose failure ends the run
// at once, or an error report, whose failure is kept until the run ends.
enum class Written { Dialogue, Report };

// What a wait for input gave.
enum class KeyInput {
  Bytes,        // bytes were appended (or, from waitForStandardInput, are there to read)
  Timeout,      // the time ran out
  Interrupted,  // an event came (Ctrl-Break, a resume, a new size): look at them again
  Ended,        // no byte can come any more (end of redirected input)
};

// The editing keys of the terminal the keys come from, as its settings had
// them at the start.
struct TerminalKeys {
  std::uint8_t erase = 127;
  LineEditKeys edit;
};

// A window's size in character cells; 0 where it is unknown.
struct WindowSize {
  int rows = 0;
  int columns = 0;
};

// A change the facade makes on the screen terminal, undone when the process ends.
enum class ScreenChange { Colours, ScrollRegion, CursorHidden };

// The events that came on their own since the facade last asked.
struct PlatformEvents {
  bool resumed = false;  // the process went on after a suspension
  // The terminal was given back during that suspension (restored, its row
  // ended), so its cursor now stands at the start of a row of its own.
  bool handedBack = false;
  bool resized = false;  // the window changed its size
};

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- the streams

  // Where the screen's bytes go.
  virtual Output screen() const = 0;
  // Where the program's standard output goes (the screen's stream when it is the same).
  virtual Output standardOutput() const = 0;
  // Where error reports go.
  virtual Output errorOutput() const = 0;
  // Where the echo of typed lines goes when the screen is not the terminal
  // the keys are typed at.
  virtual Output keyTerminal() const = 0;
  // Writes all bytes to the stream: the dialogue's are held until the next
  // visible step, a report's go out at once after them. A failed write of the
  // dialogue ends the run with the error reported and status 1 (a lost
  // terminal ends it as a hang-up does); a failed report is kept for `end`.
  virtual void write(const Output& out, std::string_view bytes, Written what) = 0;
  // Writes what is held; a failure ends the process as `write` says.
  virtual void show() = 0;
  // Writes what is held, puts the terminal back and ends the process with the
  // status; after a failed report the error is reported first, and 0 becomes 1.
  [[noreturn]] virtual void end(int status) = 0;

  // ---- the terminal

  // What the terminals of this run speak, fixed at the start.
  virtual const terminal::TerminalType& terminalType() const = 0;
  // The size of the window behind a rendered stream; 0 x 0 when unknown.
  virtual WindowSize windowSize(const Output& out) const = 0;
  // The erase and editing keys of the terminal the keys come from.
  virtual const TerminalKeys& terminalKeys() const = 0;

  // ---- the input

  // Whether keys come from a terminal, not from redirected standard input.
  virtual bool keysFromTerminal() const = 0;
  // Writes what is held, then waits up to timeoutMs (-1: no limit) for key
  // bytes from the terminal and appends them; Interrupted when an event came.
  virtual KeyInput readKeyBytes(std::string& bytes, int timeoutMs) = 0;
  // Whether lines are typed at a terminal, so that the facade's line mode
  // edits them from the keys, rather than read from standard input as bytes.
  virtual bool linesFromTerminal() const = 0;
  // Writes what is held, then reads up to `size` bytes of standard input;
  // 0 at its end or on a failed read, nullopt when an event interrupted it.
  virtual std::optional<std::size_t> readStandardInput(char* buffer, std::size_t size) = 0;
  // Writes what is held, then waits up to timeoutMs for standard input to be
  // readable: Bytes when it is, else Timeout or Interrupted.
  virtual KeyInput waitForStandardInput(int timeoutMs) = 0;

  // ---- the events and the undo

  // How many times Ctrl-Break was pressed since the start.
  virtual long breakCount() const = 0;
  // The events since the last call, each given once.
  virtual PlatformEvents takeEvents() = 0;
  // Records that a change to the screen terminal is in force (undone at
  // every way out) or no longer is.
  virtual void noteChange(ScreenChange change, bool inForce) = 0;
  // Records whether the screen's cursor stands after text in its row, so that
  // the way out ends the row and whatever comes next starts a row of its own.
  virtual void noteMidRow(bool midRow) = 0;
};

// The platform of this build for a process that uses the console as the
// settings say; it takes the terminal now. One exists at a time.
std::unique_ptr<Platform> makePlatform(const Settings& settings);

// The character set a platform made now would speak to its terminal; it
// touches no terminal.
TerminalCharset platformCharset();

}  // namespace console
