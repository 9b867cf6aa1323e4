// How the harness sees from outside that a program waits for input from its
// terminal: the kernel's entry of the process's current system call
// (/proc/PID/syscall, shown only while the process is blocked in it), its
// state, its descriptors and the memory its poll() names.
//
// The system call numbers, the form of poll()'s time limit and the layout of
// its memory are learnt once from two children blocked in a read and in a
// poll() of a pipe, so the same code serves a native build and programs run
// under a user-mode emulator, which block in the host's calls (what the kernel
// shows is then the host's, not the build's); they are learnt per kind of
// program (its executable's ELF class and machine), the shell's read from a
// shell, as a 32-bit build on a 64-bit kernel starts both kinds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace e2e::detail {

// One wait of a process for input from a terminal, as seen at one moment.
struct InputWait {
  // The wait's time limit, rounded up to whole milliseconds; nullopt: none.
  std::optional<std::chrono::milliseconds> limit;
};

// The wait for input from the terminal `device` (its st_rdev) that process
// `pid` is blocked in now: a read of it, or a poll() that asks it for input;
// nullopt when the process is running, stopped, gone, or blocked in anything
// else (a write, a wait for a child, a read of another file). Throws
// std::runtime_error when this machine does not show it
// (`whyInputWaitsCannotBeSeen`).
std::optional<InputWait> inputWaitOf(pid_t pid, dev_t device);

// Why this machine does not show a process's current system call to the
// harness, with the reason; nullopt when it does.
std::optional<std::string> whyInputWaitsCannotBeSeen();

}  // namespace e2e::detail
