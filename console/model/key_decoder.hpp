// Turns the bytes a terminal sends for key presses into PC keys: a character
// code, or code 0 and a PC scan code. It does no I/O: the caller feeds bytes
// with the time they arrived and asks when a pending decision (a lone Esc, or
// the start of a sequence) falls due.
//
// What it understands: printable ASCII; UTF-8 characters that have a CP866 code
// (Cyrillic letters among them) as that code, or on a terminal of a single-byte
// code page (TerminalCharset) each byte from 128 up as the CP866 code of its
// character, so a letter gives the same code on every terminal; CR as Enter
// (13), and LF too unless it comes from a terminal, where it is Ctrl-J (a LF
// right after a CR in the same bytes fed belongs to the Enter); the erase byte,
// 127 and 8 as Backspace (8); other control bytes as themselves (Tab 9,
// Ctrl-letters 1..26); the cursor, editing and function keys in their CSI and
// SS3 forms, the rxvt and vt220 "ESC [ n ~" forms (with rxvt's modifier finals
// "^", "$" and "@") and the Linux console's "ESC [ [ A".."E", all with any
// modifier parameters, as code 0 and the key's scan code; the keypad's
// application-mode keys as their characters (digits, Enter, Tab, blank,
// = * + , - . /); Shift-Tab (ESC [ Z) as 0/15; Esc followed at once by a letter, a
// digit, "-" or "=" (Alt with that key) as code 0 and the PC's Alt scan code,
// and by a control key as Esc and that key. Every other sequence that starts
// with Esc is swallowed whole, as are invalid UTF-8 and characters with no
// CP866 code.
//
// A terminal sends a whole sequence at once, so one deadline, kEscTimeout after
// its Esc, holds for every unfinished sequence: a lone Esc, ESC [ and ESC O,
// and equally ESC [ [, ESC [ 1, ESC [ 1 ; 5, ESC O 2. When it passes with the
// sequence still open, a lone Esc is the Esc key, ESC O is Alt with Shift-O,
// and every other start is swallowed; the bytes after it are keys of their own,
// never the end of that sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/pc_key.hpp"
#include "console/text/charset.hpp"

namespace console {

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // How long after its Esc an unfinished sequence waits for its rest.
  static constexpr std::chrono::milliseconds kEscTimeout{50};

  // A decoder whose terminal sends `erase` for the erase key.
  explicit KeyDecoder(std::uint8_t erase = 127) : erase_(erase) {}
  // Sets the byte that the terminal's erase key sends (its VERASE).
  void setErase(std::uint8_t erase) { erase_ = erase; }
  // Sets the character set the terminal types in (UTF-8 unless set).
  void setCharset(const TerminalCharset& charset) { charset_ = charset; }
  // Sets whether a LF that does not follow a CR is Enter (13), as in
  // redirected input, or Ctrl-J (10), as from a terminal in raw mode.
  void setLineFeedIsEnter(bool enter) { lineFeedIsEnter_ = enter; }

  // Takes bytes that arrived at `now`, at once (one read).
  void feed(std::string_view bytes, Clock::time_point now);
  // Says that no byte will come any more: a pending Esc is decided at once.
  void endOfInput();
  // The next decoded key, deciding a pending Esc whose time is up at `now`.
  std::optional<PcKey> take(Clock::time_point now);
  // When the pending Esc or unfinished sequence is decided if nothing arrives.
  std::optional<Clock::time_point> decisionDue() const;

 private:
  enum class State {
    Ground,     // between keys
    Escape,     // after ESC
    Csi,        // after ESC [ (and parameters)
    LinuxFKey,  // after ESC [ [
    Ss3,        // after ESC O (and parameters)
    Utf8,       // inside a multi-byte UTF-8 character
  };

  // Takes one byte, first deciding a pending prefix whose time is up.
  void feedByte(std::uint8_t byte, Clock::time_point now);
  // Take one byte in their state and emit the keys of a form they finish.
  void ground(std::uint8_t byte, Clock::time_point now);
  void escape(std::uint8_t byte, Clock::time_point now);
  void csi(std::uint8_t byte, Clock::time_point now);
  void ss3(std::uint8_t byte, Clock::time_point now);
  void utf8(std::uint8_t byte, Clock::time_point now);
  // Decides the pending prefix as if nothing more came.
  void decidePending();
  // Emits the key of a complete CSI sequence with this final byte, if it is one.
  void finishCsi(std::uint8_t finalByte);
  void emit(std::uint8_t code, std::uint8_t scan = 0) { keys_.push_back(PcKey{code, scan}); }
  void emitExtended(std::uint8_t scan) { emit(0, scan); }

  std::uint8_t erase_;
  TerminalCharset charset_;
  bool lineFeedIsEnter_ = true;
  State state_ = State::Ground;
  Clock::time_point escapeTime_{};
  std::string sequence_;  // parameter bytes of a sequence, or the bytes of a UTF-8 character
  bool sequenceTooLong_ = false;
  bool afterCr_ = false;
  bool crInThisFeed_ = false;  // the CR before came in the bytes being fed now
  bool swallowChar_ = false;   // the UTF-8 character being read came with Alt
  std::deque<PcKey> keys_;
};

}  // namespace console
