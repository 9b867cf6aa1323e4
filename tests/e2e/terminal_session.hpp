// The end-to-end harness: runs a built program as a person would, on a
// pseudo-terminal whose output is fed into libvterm (a real VT emulator, UTF-8,
// 80 x 25 unless told otherwise, TERM=xterm-256color, the C locale; a test may
// name another TERM, a locale, and a single-byte character set that the
// terminal speaks instead of UTF-8), and lets a test type keys, wait for text,
// read the screen rows and the exit status, and compare the terminal settings
// before and after the run. Between the test and the program stands a tiny
// job-control shell (a forked process, the session leader of the terminal), so
// the program runs in the terminal's foreground process group as under an
// interactive shell: Ctrl-C and Ctrl-Z reach it through the line discipline, a
// stop hands the terminal back, and `resume` continues it like `fg`. The test
// keeps its own descriptor of the terminal, so the settings can be read at any
// time, also after the program's end. To type a key at a moment the program
// itself marks (after the wait line, before the heading), the test traces the
// program and holds it at one of its system calls (`typeAndHoldOnceShown`),
// where no tracing is possible it skips. Every wait has a timeout: a test fails
// when the awaited thing never comes; a wait is never a timing assertion, and
// none waits for a quiet period: each waits for a named event (a text shown,
// the cursor placed, raw input on, the program blocked reading the terminal,
// its stop or end). Type only after waiting for what a person would see first
// (the prompt; for a key read raw, also `waitForRawInput`, or the terminal
// would echo the key; before reading rows that no awaited text marks,
// `waitUntilReading`). `runRedirected` runs a program with no terminal at all.
// A typical run:
//
//   e2e::TerminalSession s(PROGRAM_PATH);
//   ASSERT_TRUE(s.waitForText("множители: ")) << s.dump();
//   s.type("12\r");
//   ASSERT_TRUE(s.waitForText("Нажмите любую клавишу...")) << s.dump();
//   ASSERT_TRUE(s.waitForRawInput());
//   s.type("a");
//   EXPECT_EQ(s.waitExit(), 97);
//   EXPECT_EQ(s.writtenRow(3), "2 ^ 2     3 ^ 1     ");
//   EXPECT_TRUE(s.terminalRestored()) << s.settingsChange();
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

inline constexpr Millis kWaitTimeout{10'000};
inline constexpr Millis kExitTimeout{20'000};

// Terminal settings like a freshly opened Linux pseudo-terminal: cooked input
// (ICANON, ECHO, ECHOE, ECHOK, ECHOCTL, ECHOKE, ISIG, IEXTEN), ICRNL and IXON,
// OPOST with ONLCR, CS8, 38400 baud and the usual control characters (VERASE
// 127, VINTR ^C, VQUIT ^\, VSUSP ^Z, VEOF ^D, VMIN 1, VTIME 0). IUTF8 is off
// as on a fresh pty, so a test can see whether a program sets it itself.
termios cookedSettings();

// A readable account of where two settings differ in c_iflag, c_oflag,
// c_lflag, c_cflag or c_cc; empty when they are the same.
std::string settingsDifference(const termios& before, const termios& after);

// The key code of function key Fn, for `TerminalSession::press`.
inline VTermKey functionKey(int n) {
  return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
}

// How a TerminalSession starts its program.
struct SessionOptions {
  int rows = 25;
  int cols = 80;
  termios settings = cookedSettings();  // the terminal's settings when the program starts
  // When set, standard input is a pipe holding these bytes, then its end;
  // otherwise it is the terminal.
  std::optional<std::string> standardInput;
  // When true, standard output is a pipe whose bytes `capturedOutput` gives;
  // otherwise it is the terminal. The error output is always the terminal.
  bool captureOutput = false;
  // The program's TERM; nullopt: none at all.
  std::optional<std::string> term = "xterm-256color";
  // Entries ("NAME=value") added to the program's environment, which is the
  // test's own without its TERM and locale (LANG, LC_*, LOCPATH).
  std::vector<std::string> environment;
  // The character set the terminal speaks, as iconv names it: besides UTF-8,
  // a single-byte one (KOI8-R, CP1251, ...), whose bytes the terminal shows
  // as its characters and sends for typed text, as a terminal run through a
  // converter such as luit does.
  std::string encoding = "UTF-8";
};

// One cell of the emulated screen.
struct Cell {
  std::string text;  // UTF-8; a blank for an empty cell
  bool defaultForeground = true;
  bool defaultBackground = true;
  // The palette index of a colour that an SGR request set (30-37: 0-7 and so
  // on), or -1 for the terminal's default colour or a direct RGB one.
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// One program running on an emulated terminal. Output is taken from the
// terminal only inside the calls below (no background thread), so the screen
// changes only when the test asks for it.
class TerminalSession {
 public:
  // Starts `program` (an absolute path, no arguments) on a rows x cols terminal.
  explicit TerminalSession(std::string program, int rows = 25, int cols = 80);
  // Starts argv[0] with these arguments; throws std::runtime_error when it cannot start.
  TerminalSession(std::vector<std::string> argv, const SessionOptions& options);
  // Kills the program's process group if it still runs, and reaps everything.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Waits until some screen row contains `utf8` (within one row, trailing
  // blanks count); false when it did not come in time or can no longer come.
  bool waitForText(std::string_view utf8, Millis timeout = kWaitTimeout);
  // Takes in the output the terminal holds at this moment, without waiting for
  // more, and says whether some row then contains `utf8`: right after `type`,
  // false proves that the text was not written before the keys arrived.
  bool showsNow(std::string_view utf8);
  // Waits until the cursor stands at (row, col), counted from 0.
  bool waitForCursor(int row, int col, Millis timeout = kWaitTimeout);
  // Waits until the program is blocked reading the terminal with every key
  // typed so far taken: it has done all they asked, all it wrote is shown,
  // and a key typed now is the next it reads (a line being typed in the
  // terminal's own line editing counts: it waits for the rest). A read with a
  // time limit (a lone Esc to decide, a keyboard looked at now and then)
  // counts once the limit of the first one seen has passed. Seen from outside
  // in the kernel's entry of the program's system call; false when it does
  // not come in time or the program stopped or ended. Throws
  // std::runtime_error where the kernel does not show it
  // (`whyWaitsCannotBeSeen`), and std::logic_error while the program is held.
  bool waitUntilReading(Millis timeout = kWaitTimeout);
  // Waits until the program has switched the terminal to raw input (ICANON and
  // ECHO off), the sign that a key typed now is read as a key, not echoed.
  bool waitForRawInput(Millis timeout = kWaitTimeout);

  // Sends bytes to the terminal as typed keys (Enter is "\r", Backspace "\x7f"),
  // given in UTF-8 and sent in the terminal's character set. Throws
  // std::runtime_error when they cannot be delivered in time, or a character
  // has no byte in that set.
  void type(std::string_view bytes);
  // Presses a key as the emulated terminal encodes it, honouring the cursor-key
  // mode the program set (e.g. VTERM_KEY_LEFT, functionKey(1)).
  void press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  // Sends a signal to the program's process group.
  void sendSignal(int signal);
  // Gives the window a new size, as a user dragging its edge: the emulator
  // takes the new size (cells outside it are gone, new ones blank), then the
  // terminal, which sends SIGWINCH to the program.
  void resize(int rows, int cols);
  // Closes the terminal as a closed window or a dropped line does: the
  // program's session gets SIGHUP and its terminal reads and writes fail.
  // After this the screen no longer changes and the settings cannot be read.
  void hangUp();

  // Every screen row in UTF-8 with its trailing blanks removed.
  std::vector<std::string> rows() const;
  // Row r (from 0) with its trailing blanks removed.
  std::string row(int r) const;
  // Row r exactly as wide as the screen, trailing blanks kept.
  std::string fullRow(int r) const;
  // Row r up to its last written cell: blanks the program wrote count, cells
  // that were only cleared do not (so a row that must end in written blanks
  // can be told from one that merely looks so).
  std::string writtenRow(int r) const;
  // Rows that scrolled off the top, oldest first, trailing blanks removed.
  const std::vector<std::string>& scrolledOff() const { return scrolledOff_; }
  // The cell at (row, col).
  Cell cell(int row, int col) const;
  // The cursor as (row, col), counted from 0.
  std::pair<int, int> cursor() const;
  // Whether the program left the cursor visible.
  bool cursorVisible() const { return cursorVisible_; }
  // The cursor's shape as the terminal was last told it (VTERM_PROP_CURSORSHAPE_*).
  int cursorShape() const { return cursorShape_; }
  // The rows the terminal scrolls, as (top, bottom) counted from 0: the
  // emulator's own answer to a request for its scrolling region (DECRQSS),
  // asked after it has taken in what the terminal holds now. Ask when the
  // program has ended or is still, so that no sequence is cut in two.
  std::pair<int, int> scrollRegion();
  // The colours and attributes the next character written would get (its
  // text empty).
  Cell pen() const;
  // The screen between vertical bars, one row a line, for failure messages.
  std::string dump() const;

  // Waits for the program to end: its exit status, or 128 + the signal that
  // ended it; nullopt when it still runs after `timeout`. Shows all its output.
  // A held program must be let go first (std::logic_error).
  std::optional<int> waitExit(Millis timeout = kExitTimeout);
  // The signal that ended the program, once it has ended by one.
  std::optional<int> terminatingSignal() const;
  // Waits until the program is stopped by job control (Ctrl-Z, SIGTSTP, ...);
  // the shell has then taken the terminal back. Gives the stop signal.
  std::optional<int> waitStopped(Millis timeout = kWaitTimeout);
  // Continues a stopped program in the foreground, as `fg` does.
  void resume();

  // Why this harness cannot hold a program between two of its system calls
  // (no ptrace: a user-mode emulator, a filter of system calls), with the
  // reason; nullopt when it can. A test that needs `typeAndHoldOnceShown`
  // skips with this reason rather than pass without proving its point.
  static std::optional<std::string> whyProgramsCannotBeHeld();
  // Where `typeAndHoldOnceShown` holds the program: at the exit of the system
  // call that put the text on the screen, or at the entry of its next system
  // call (for these programs, after a computation that makes none).
  enum class HoldAt { TheWrite, NextSystemCall };
  // Types `keys` with the program traced (ptrace; the harness is its
  // ancestor), watches each of its system calls, and holds it where `where`
  // says once the terminal shows `utf8`: while held the program runs no
  // instruction, so the screen shows what it wrote up to there and nothing
  // after, and keys typed now reach its input queue (their signals sent)
  // before it goes on. True when held so; false when the text never came in
  // time or the program ended or stopped by job control (it is then no longer
  // traced). Signals that reach it meanwhile are passed on unchanged. Throws
  // std::runtime_error when tracing fails (`whyProgramsCannotBeHeld`).
  bool typeAndHoldOnceShown(std::string_view keys, std::string_view utf8,
                            HoldAt where = HoldAt::NextSystemCall, Millis timeout = kWaitTimeout);
  // Why `waitUntilReading` cannot see the program's system calls here, with
  // the reason; nullopt when it can.
  static std::optional<std::string> whyWaitsCannotBeSeen();
  // Whether the program is held by `typeAndHoldOnceShown`.
  bool held() const { return traced_; }
  // Lets a held program go on, no longer traced; a signal sent while it was
  // held is delivered to it now as to any running program.
  void letGo();

  // The settings when the program started.
  const termios& before() const { return before_; }
  // The settings now (after the program's end: those it left behind);
  // throws std::runtime_error after a hang-up.
  termios current() const;
  // Where the settings now differ from those at the start; empty when the same.
  std::string settingsChange() const;
  // Whether the settings now equal those at the start.
  bool terminalRestored() const { return settingsChange().empty(); }

  // What the program wrote to a captured standard output (SessionOptions).
  const std::string& capturedOutput() const { return captured_; }
  // Every byte the terminal was given so far, as it was given (after the
  // line discipline's output processing), in the terminal's character set.
  const std::string& terminalOutput() const { return received_; }

 private:
  enum class Phase { Running, Stopped, Ended };

  // Frees everything the session holds; the destructor's work.
  void release();
  // Resumes the traced program from a ptrace stop until its next system call,
  // delivering `signal` (0: none).
  void traceOn(int signal);
  // Detaches from the traced program, which is at a ptrace stop or, when
  // `running`, is first interrupted; a signal caught at that stop is handed
  // back to it.
  void untrace(bool running);
  // Pumps until `done()` holds (true), or the timeout passes or nothing more
  // can come (false); `slice` bounds each pump for conditions that no output
  // announces, such as terminal settings.
  template <class Done>
  bool waitUntil(Done done, Millis timeout, Millis slice);
  // Takes output and reports for at most `wait`; true when something came.
  bool pump(Millis wait);
  // Whether typed input waits in the terminal that the program has not read.
  bool inputPending() const;
  // Reads everything the terminal holds now into the emulator.
  void drainTerminal();
  // Reads what the captured standard output holds now.
  void drainOutputPipe();
  // Handles one report of the job-control shell.
  void readReport();
  // Whether nothing can change any more: the program ended, its output shown.
  bool finished() const;
  // Writes the emulator's answers and typed keys waiting to go to the terminal.
  void flushToTerminal();
  void feed(const char* bytes, std::size_t length);
  void start(std::vector<std::string> argv, const SessionOptions& options);

  static void onOutput(const char* bytes, std::size_t length, void* self);
  static int onTermProp(VTermProp prop, VTermValue* value, void* self);
  static int onPushLine(int cols, const VTermScreenCell* cells, void* self);

  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  int reports_ = -1;     // job-control shell -> test
  int commands_ = -1;    // test -> job-control shell
  int outputPipe_ = -1;  // captured standard output, or -1
  pid_t shell_ = -1;
  pid_t program_ = -1;  // also the program's process group
  Phase phase_ = Phase::Running;
  int waitStatus_ = 0;
  int stopSignal_ = 0;
  bool traced_ = false;  // ptrace-attached by typeAndHoldOnceShown
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  termios before_{};
  std::string toTerminal_;
  std::string captured_;
  std::string received_;
  // While the emulator is asked something: its answer, which is kept from
  // the terminal's input.
  std::optional<std::string> answer_;
  // For a single-byte character set: the UTF-8 text of each byte shown, and
  // the converter of typed text to it; unset for UTF-8.
  std::optional<std::vector<std::string>> shownAs_;
  std::string encoding_;
  std::vector<std::string> scrolledOff_;
};

// Skips the running test, giving the reason, when the harness cannot hold a
// program (`TerminalSession::whyProgramsCannotBeHeld`): a test that must type
// at a moment the program marks never passes without having done so.
#define E2E_SKIP_UNLESS_PROGRAMS_CAN_BE_HELD()                                          \
  do {                                                                                  \
    if (const auto why = ::e2e::TerminalSession::whyProgramsCannotBeHeld()) {           \
      GTEST_SKIP() << "no way to hold the program between two of its writes: " << *why; \
    }                                                                                   \
  } while (false)

// The outcome of a run without a terminal.
struct RedirectedResult {
  std::string output;  // bytes written to standard output
  std::string errors;  // bytes written to the error output
  // Exit status, or 128 + the ending signal; nullopt when the run was killed
  // because it had not ended in time.
  std::optional<int> status;
  // The most resident memory the program or a child it waited for had, in
  // KiB (ru_maxrss; it counts what the process had when it was forked too).
  long peakMemoryKiB = 0;
};

// Runs argv[0] in a new session with no controlling terminal (so /dev/tty
// cannot be opened), standard input a pipe holding `input` then its end, and
// standard output and error output pipes; kills it after `timeout`.
RedirectedResult runRedirected(const std::vector<std::string>& argv, std::string_view input,
                               Millis timeout = kExitTimeout);

}  // namespace e2e
