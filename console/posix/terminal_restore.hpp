// The terminal's restore state: one per process, shared with its signal
// handlers, and the only owner of what they read. It holds the saved terminal
// modes, the screen changes in force (undone in reverse order), the screen
// output held until the next visible step, and the flags the handlers raise
// (Ctrl-Break, a resume, a new window size). The console records its changes
// here directly; the backend saves and sets the modes and holds and shows
// the output. The handlers only set flags or restore: they write the held
// bytes and the undo sequences with write(2) and call tcsetattr, all safe in
// a handler; they never draw or allocate. Every way out of the process goes
// through `restoreNow`: a normal end (the Backend's destructor, exit()), every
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
#include <cstddef>
#include <string_view>

#include "console/platform.hpp"

namespace console::posix {

// The modes of one terminal: as found at the start, and as the console set them.
struct SavedTty {
  int fd;
  dev_t device;
  termios original;
  termios current;
  bool changed;
};

// A system call that failed, and its errno; empty when none did.
struct Failure {
  const char* call = nullptr;  // "write", "poll"
  int error = 0;
  explicit operator bool() const { return call != nullptr; }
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

// ---- the run

// Makes the restore state ready for a run whose screen is `screenFd` and
// installs the signal handlers; under `breakMode` SIGINT is counted as
// Ctrl-Break instead of ending the process. The program's name (a string
// that lives as long as the process) starts its error messages.
void startRestore(int screenFd, bool breakMode, const char* programName);
// Restores the terminal and puts the previous signal handlers back.
void stopRestore();
// Writes the held output, then undoes every terminal change (handler-safe).
// `final` marks the end of the run, after which a resume does not take the
// terminal back.
void restoreNow(bool final);

// ---- what the console records and asks

// Records that a change is in force (undone at the end) or no longer is.
void noteChange(ScreenChange change, bool inForce);
// Records whether the screen's cursor stands after text in its row (on a
// rendered screen), so that the restore ends the row and the shell's prompt
// starts a row of its own.
void noteMidRow(bool midRow);
// How many times Ctrl-Break was pressed since the start.
long breakCount();
// Whether the process was resumed after a suspension since the last call.
bool takeResumed();
// Whether a resume since the last call followed a suspension for which the
// terminal was given back (restored, its row ended), so that the shell had
// it meanwhile.
bool takeHandedBack();
// Whether the window changed its size since the last call.
bool takeResized();

// ---- the terminals' modes

// The saved modes of the terminal behind fd, recorded when first asked for;
// a terminal reached through a second name (standard input and /dev/tty) is
// the same device and gets the same record. nullptr when two other
// terminals are saved already: that one must be left as it is.
SavedTty* saveTty(int fd);
// Puts the terminal in `mode` and records it as the console's current mode.
void setTtyMode(SavedTty& tty, const termios& mode);

// ---- output held until the next visible step

// Holds bytes for descriptor fd; false, holding nothing, when other bytes
// are held for another descriptor or the bytes do not fit beside those held.
bool holdOutput(int fd, std::string_view bytes);
// Whether no byte is held.
bool nothingHeld();
// The descriptor the held bytes are for (-1 when none are held).
int heldDescriptor();
// Writes the held bytes out and lets them go, even when the write fails;
// gives the call that failed.
Failure showHeld();
// Writes all bytes to fd, retrying on EINTR and waiting while it is full
// (EAGAIN); gives the call that failed.
Failure writeAll(int fd, std::string_view bytes);

// ---- waking a key wait

// The descriptor that becomes readable when a handler wakes a key wait.
int wakeDescriptor();
// Empties the wake-up pipe after a wait saw it readable.
void drainWake();

// ---- ending after a failure

// Restores the terminal and ends the process as a hang-up does.
[[noreturn]] void terminalLost();
// Whether a write to a pipe whose reader is gone ends the process by
// SIGPIPE, as it would without the console: unless the process was started
// with SIGPIPE ignored, when it is a write error like any other.
bool closedPipeEndsProcess();
// Restores the terminal and ends the process after a failed call: by SIGPIPE
// for a write to a closed pipe (where closedPipeEndsProcess); else the
// failure is reported and the status is 1.
[[noreturn]] void endAfter(Failure failure);
// Writes "<program>: <call> error: <reason>" and a line end to the error
// output, where that still works (a failing error output is left alone).
void reportFailure(Failure failure);

}  // namespace console::posix
