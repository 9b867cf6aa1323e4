// The text console that the four programs drive: an 80 x 25 PC text screen of
// CP866 cells and a keyboard of PC keys, built on today's terminals. A program
// sees only this interface; the screen model, the key decoder, the line mode
// and the platform of the build (platform.hpp) stand behind it. Without a
// terminal, the screen's bytes go to standard output unchanged and keys come
// from standard input.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard.hpp"
#include "console/line_source.hpp"
#include "console/pc_key.hpp"
#include "console/settings.hpp"
#include "console/text/charset.hpp"
#include "console/text_screen.hpp"

namespace console {

// The console of one process. Constructing it takes the terminal; every setting
// it changed is undone when it is destroyed, when the process ends through
// `end`, and on the terminating signals.
class Console : public TextScreen, public Keyboard {
 public:
  explicit Console(const Settings& settings);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Clears every row of the screen and homes the cursor, in the given colours.
  void clearScreen(Colours colours);
  // Writes CP866 bytes at the cursor; CR, LF and BS act as on a PC teletype.
  void write(std::string_view cp866) override;
  // Writes a line end (CR LF).
  void lineEnd() override;
  // Shows everything written so far. Output is held and written at each
  // point where it must be seen: before a key or a line is awaited, at the
  // end and on every way out; a program calls this before a computation
  // that writes nothing for long, so that what it wrote is on the screen
  // meanwhile.
  void flush();
  // Writes an error report, CP866 bytes, to the error output (rendered when it
  // is the terminal). A write that fails there (but for a closed pipe) does
  // not end the run: `end` reports it, and the report's own status stands.
  void writeErrorOutput(std::string_view cp866);
  // Writes an error report, CP866 bytes, to standard output (rendered when it
  // is the terminal); a failure is kept for `end` as by writeErrorOutput.
  void writeStandardOutput(std::string_view cp866);

  // Moves the cursor one column left (column 0 goes to column 79 of the row
  // above). Without a terminal a move within a row goes out as BS.
  void cursorLeft() override;
  // The cursor's column, 0 to 79.
  int cursorColumn() const override;
  // Shows or hides the text cursor.
  void setCursorVisible(bool visible);

  // Reads one line from standard input. Typed at a terminal, it is edited in
  // the console's line mode (model/line_mode.hpp) from keys read raw, echoed at the
  // cursor through the screen, Enter's line end included; keys typed before
  // the read count and are echoed when the read takes them, and keys after
  // Enter stay for the next read. Redirected, it is read as bytes up to LF
  // (a CR before it dropped, as is a CR that ends the input), of which the
  // first `kept` are kept and the rest passed over (model/redirected_input.hpp):
  // a reader with a longest line asks for one byte more, to tell a longer
  // one. A typed line holds at most 127 characters.
  LineRead readLine(std::size_t kept);
  // Begins reading a line of standard input in pieces (linePiece), after
  // passing over what the pieces left of the line before; false when the
  // input has ended. Typed, the line is edited whole as readLine edits it and
  // handed over as one piece; redirected, its bytes are handed over as they
  // are read, so a line of any length costs no more memory than a short one.
  bool startLine();
  // The next bytes of the line startLine began, valid until the next console
  // call; empty at its end. What is left unread when the next line or a key
  // is read is passed over, never a key.
  std::string_view linePiece();
  // Waits for one key, without echo; nullopt when no key can come any more
  // (the end of redirected input; a terminal that is lost ends the process).
  // Under InterruptKey::Break each Ctrl-Break comes as a key of code 0, scan 0.
  std::optional<PcKey> readKey() override;
  // Takes a key that is waiting or arrives within `wait`; nullopt when none
  // came. The wait sleeps in the kernel, so a polling loop leaves the CPU idle.
  std::optional<PcKey> pollKey(std::chrono::milliseconds wait = std::chrono::milliseconds{
                                   0}) override;
  // Whether no key can come any more (redirected input has ended): a loop
  // that polls for a key must stop then.
  bool keysEnded() const override;
  // Whether Ctrl-Break was pressed since the start (InterruptKey::Break only).
  bool breakPending() const;

  // Restores the terminal and ends the process with the status (0 to 255).
  // After a report that could not be written, the write error is reported
  // first, and a status of 0 becomes 1.
  [[noreturn]] void end(int status);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Standard input's lines as a LineSource: the console's line reads, one at a
// time, each keeping its first `kept` bytes; a last line cut short by the end
// of input still counts.
class StandardInputLines : public LineSource {
 public:
  StandardInputLines(Console& console, std::size_t kept) : console_(console), kept_(kept) {}
  std::optional<std::string> nextLine() override;

 private:
  Console& console_;
  std::size_t kept_;
  bool ended_ = false;
};

// Standard input's lines as a LineStream: each line in pieces, of any length.
class StandardInputStream : public LineStream {
 public:
  explicit StandardInputStream(Console& console) : console_(console) {}
  bool nextLine() override;
  std::string_view nextPiece() override { return console_.linePiece(); }

 private:
  Console& console_;
  bool ended_ = false;
};

// The character set that a console made now would speak to the terminal, as
// the locale says; for texts written before a console is made, such as the
// answers to the command line. Touches no terminal.
TerminalCharset localeCharset();

}  // namespace console
