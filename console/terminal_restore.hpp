// The terminal's restore state, shared by the whole process with its signal
// handlers: the saved terminal modes, the prebuilt string that undoes every
// screen setting in force, and the flags the handlers raise (Ctrl-Break, a
// resume, a new window size). The handlers only set flags or restore: they
// write the prebuilt string and call tcsetattr, both safe in a handler; they
// never draw or allocate. Every way out of the process goes through
// `restoreNow`: a normal end (the Backend's destructor, exit()), every
// signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
// SIGIO, SIGPWR, SIGSTKFLT, the real-time signals) and the crashes (SIGABRT,
// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS): restore, then re-raise
// with the default action, so the status and a core dump are the signal's
// own; a lost terminal and a failed write. A signal the process was started
// to ignore stays ignored.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <csignal>

namespace console::terminal {

// A terminal change that is undone when the process ends.
enum class Change { Colours, ScrollRegion, CursorHidden };

// The modes of one terminal: as found at the start, and as the console set them.
struct SavedTty {
  int fd;
  dev_t device;
  termios original;
  termios current;
  bool changed;
};

// Blocks the handled signals for its lifetime, so that normal code can change
// the restore state without a handler seeing half of it.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

// Makes the restore state ready for a run whose screen is `screenFd` (rendered
// when `screenRenders`) and installs the signal handlers; under `breakMode`
// SIGINT is counted as Ctrl-Break instead of ending the process. The program's
// name (a string that lives as long as the process) starts its error messages.
void startRestore(int screenFd, bool screenRenders, bool breakMode, const char* programName);
// Restores the terminal and puts the previous signal handlers back.
void stopRestore();
// Undoes every terminal change (handler-safe). `final` marks the end of the
// run, after which a resume does not take the terminal back.
void restoreNow(bool final);
// Restores the terminal and ends the process as a hang-up does.
[[noreturn]] void terminalLost();
// Restores the terminal and ends the process after a failed write: by SIGPIPE
// for a closed pipe; else the write error is reported and the status is 1.
[[noreturn]] void outputFailed(int error);
// Writes "<program>: write error: <reason>" and a line end to the error
// output, where that still works (a failing error output is left alone).
void reportWriteError(int error);
// Records that a change is in force (undone at the end) or no longer is, and
// rebuilds the prebuilt undo string.
void noteChange(Change change, bool inForce);
// Records whether the screen's cursor stands after text in its row, so that
// the restore ends the row and the shell's prompt starts a row of its own.
void noteMidRow(bool midRow);
// The saved modes of the terminal behind fd, recorded when first asked for.
SavedTty& ttyOf(int fd);
// Puts the terminal in `mode` and records it as the console's current mode.
void setTtyMode(SavedTty& tty, const termios& mode);
// The descriptor that becomes readable when a handler wakes a key wait.
int wakeDescriptor();
// Empties the wake-up pipe after a wait saw it readable.
void drainWake();
// How many times Ctrl-Break was pressed since the start.
long breakCount();
// Whether the process was resumed after a suspension since the last call.
bool takeResumed();
// Whether the window changed its size since the last call.
bool takeResized();

}  // namespace console::terminal
