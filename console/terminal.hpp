// The one terminal backend: the only code that knows termios, signals and the
// escape sequences sent to the terminal. It has two halves:
//  - pure functions that turn screen operations into terminal bytes while
//    keeping a ScreenModel, so the rendering can be tested without a tty;
//  - Backend, which owns the process's terminal: where each output stream
//    goes, the key source, the input modes, and the undo of every change it
//    or the console made, at the end, on error exits and on signals.
//
// Every escape sequence the console sends (ESC is 0x1B):
//   kSgrDefault         ESC [ 0 m            the terminal's default colours, no blink
//   kSgrLightGrey       ESC [ 0 ; 37 ; 40 m  light grey on black
//   scroll region       ESC [ 1 ; n r        rows 1..n scroll (DECSTBM)
//   kScrollRegionReset  ESC 7 ESC [ r ESC 8  whole screen scrolls again, cursor kept
//                                            (DECSC, DECSTBM, DECRC: DECSTBM homes it)
//   kHome               ESC [ H              cursor to row 1, column 1
//   cursor position     ESC [ r ; c H        cursor to row r, column c (after a resume)
//   kEraseScreen        ESC [ 2 J            every cell blank
//   kCursorHide         ESC [ ? 25 l         text cursor hidden (DECTCEM)
//   kCursorShow         ESC [ ? 25 h         text cursor shown
//   kIndex              ESC D                one row down, same column, scrolling (IND)
//   kUpToLastColumn     ESC [ A ESC [ 80 G   one row up, then column 80 (CUU, CHA)
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/screen_model.hpp"

namespace console::terminal {

inline constexpr std::string_view kSgrDefault = "\x1b[0m";
inline constexpr std::string_view kSgrLightGrey = "\x1b[0;37;40m";
inline constexpr std::string_view kScrollRegionReset =
    "\x1b"
    "7\x1b[r\x1b"
    "8";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
inline constexpr std::string_view kCursorHide = "\x1b[?25l";
inline constexpr std::string_view kCursorShow = "\x1b[?25h";
inline constexpr std::string_view kIndex =
    "\x1b"
    "D";
inline constexpr std::string_view kUpToLastColumn = "\x1b[A\x1b[80G";

// The SGR sequence of a colour choice.
std::string_view colourSequence(Colours colours);
// The DECSTBM sequence that makes rows 1..rows the scrolling region.
std::string scrollRegionSequence(int rows);
// Appends the bytes that clear the screen in the colours, with a scrolling
// region of `regionRows` rows when it is above 0, and clears the model.
void renderClear(ScreenModel& model, Colours colours, int regionRows, std::string& out);
// Appends the bytes that show CP866 writes and applies them to the model. The
// terminal's deferred wrap at its last column is replaced by the PC's
// immediate one: after a character in column 79 a CR LF follows at once.
void renderWrite(ScreenModel& model, std::string_view cp866, std::string& out);
// Applies a line that the terminal echoed in its line mode to the model: its
// characters from code 32 up, then Enter's line end when `endedByEnter`. Gives
// the line feeds that take the terminal's cursor down to the model's row: the
// terminal defers its wrap and wraps at its own width, so an echo that ends
// at column 80 (or, on a wider window, runs past it) leaves it rows short.
std::string followEcho(ScreenModel& model, std::string_view cp866, bool endedByEnter,
                       int windowColumns);
// Appends the bytes that move the cursor one column left, as the model does.
void renderCursorLeft(ScreenModel& model, std::string& out);
// The bytes that take the terminal back after a suspension: the colours, the
// scrolling region, the model's rows and cursor when `redraw` is set, and the
// cursor's visibility. A window of fewer than 25 rows (`windowRows`, 0 when
// unknown) gets the rows that end with the cursor's, as its scrolling left them.
std::string resumeSequence(const ScreenModel& model, bool redraw, std::optional<Colours> colours,
                           int regionRows, bool cursorHidden, int windowRows);

// A terminal change that is undone when the process ends.
enum class Change { Colours, ScrollRegion, CursorHidden };

// One output stream of the process: its descriptor, and whether it is a
// terminal, so that bytes for it are rendered.
struct Output {
  int fd = 1;
  bool renders = false;
};

// A line read in the OS line mode, as raw bytes.
struct RawLine {
  LineRead::Status status = LineRead::Status::EndOfInput;
  std::string bytes;          // without the line end (LF, or CR LF)
  bool fromTerminal = false;  // typed at a terminal (UTF-8) rather than redirected
  bool echoed = false;        // the terminal echoed it, Enter included when endedByEnter
  bool typedAhead = false;    // typed before the read, so echoed elsewhere or not at all
  bool endedByEnter = false;
};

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
  explicit Backend(const Settings& settings);
  // Restores every terminal setting and removes the signal handlers.
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  Output screen() const { return screen_; }
  Output standardOutput() const;
  Output errorOutput() const;

  // Writes all bytes to the stream. A closed pipe ends the process by SIGPIPE,
  // a lost terminal by SIGHUP, any other failure with status 1: each after the
  // terminal is restored.
  void write(const Output& out, std::string_view bytes);
  // The screen terminal's number of rows, 0 when unknown.
  int windowRows() const;
  // The screen terminal's number of columns, 0 when unknown.
  int windowColumns() const;
  // Records that a change is in force (undone at the end) or no longer is.
  void noteChange(Change change, bool inForce);
  // Records whether the screen's cursor stands after text in its row, so that
  // the end adds a line end and the shell's prompt starts a row of its own.
  void noteMidRow(bool midRow);

  // Reads one line from standard input; a terminal is put in its line mode
  // (canonical, IUTF8) for the read. Lost terminal: as for write.
  RawLine readLine();
  // Makes the key source ready (raw mode on a terminal) and gives its erase byte.
  std::uint8_t prepareKeys();
  // Whether keys come from a terminal (after prepareKeys), not from redirected input.
  bool keysFromTerminal() const { return keyIsTty_; }
  // Waits up to timeoutMs (-1: no limit) for key bytes and appends them.
  KeyInput readKeyBytes(std::string& bytes, int timeoutMs);
  // How many times Ctrl-Break was pressed (InterruptKey::Break).
  long breakCount() const;
  // Whether the process was resumed after a suspension since the last call.
  bool takeResumed();
  // Sets what a blocking line read calls when a signal interrupts it, so that
  // the screen comes back after a resume while the user types.
  void setResumeHook(std::function<void()> hook) { resumeHook_ = std::move(hook); }

  // Restores the terminal now (also done by the destructor).
  void restore();

  // Notes that the screen was cleared: the echo of lines waiting in the
  // input terminal's queue is gone with it.
  void noteScreenCleared();

 private:
  // Puts the terminal behind fd in raw mode, or in the line mode with IUTF8,
  // with the interrupt key as the settings say.
  void setMode(int fd, bool raw);
  // Opens /dev/tty once; ttyFd_ stays -1 when there is no controlling terminal.
  void openTerminal();
  // Reads more of standard input into input_; false at its end.
  bool fillInput();
  // Records the lines that came into the input terminal's queue since the last look.
  void notePending(bool echoed);
  // Takes bytes read from the queue's front; true when they came unechoed.
  bool takePending(std::size_t bytes);
  // Waits until fd can be read (true), or for the timeout or a wake-up (false).
  bool waitForInput(int fd, int timeoutMs, KeyInput& result);

  Settings settings_;
  Output screen_;
  int ttyFd_ = -1;  // /dev/tty, when opened
  bool ttyTried_ = false;
  int keyFd_ = -1;
  bool keyIsTty_ = false;
  bool keysRaw_ = false;
  // Key bytes that were typed before the raw mode, while ICRNL made Enter a LF.
  std::size_t typedWithCrAsLf_ = 0;
  std::string input_;  // bytes read from standard input; those from inputStart_ on are unused
  std::size_t inputStart_ = 0;
  std::size_t lastFill_ = 0;  // bytes that the last fillInput appended
  std::function<void()> resumeHook_;
  bool inputEnded_ = false;
  // Complete lines waiting in the input terminal's queue, oldest first, and
  // whether the terminal's echo of them stands at the cursor: it does for
  // lines typed in the user's own mode after the last clear, not for lines
  // typed before that clear or between two reads (echo off).
  struct Pending {
    std::size_t bytes;
    bool echoed;
  };
  std::deque<Pending> pending_;
  // Whether the input terminal echoes keys now: it does in the user's own mode
  // until the first line read, which leaves the echo off after it.
  bool echoingBetweenReads_ = true;
};

}  // namespace console::terminal
