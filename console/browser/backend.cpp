// The console's browser platform: the same Backend as the POSIX terminal's,
// for a program compiled to WebAssembly and run in a page, where the terminal
// is the page's terminal element (web/page.js). It speaks UTF-8 to an 80 x 25
// window whose keys are read raw; the page's side does what a terminal's line
// discipline would: it queues typed bytes from before the runtime starts on,
// and turns the interrupt, quit and suspend keys into the signals the
// program's interrupt setting asks for (factor_page_signal below). A wait for
// keys suspends the program (Asyncify) until the page has bytes or the time
// is up, so the page's event loop runs meanwhile and no timer polls. The end
// of the run writes the restore bytes a terminal would get, tells the page the
// status and leaves the instance suspended for good: no exit unwinds through
// the page.
#include "console/backend.hpp"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/escapes.hpp"

namespace {

// The page's window, fixed: its font follows the window, the grid does not.
constexpr int kPageRows = 25;
constexpr int kPageColumns = 80;
constexpr int kSigint = 2;

// The run's state that a terminal's restore keeps: output held until the next
// visible step, the screen changes in force, whether the cursor stands after
// text in its row, and the Ctrl-Breaks counted by the page.
struct PageState {
  std::string held;
  console::terminal::Change changes[3] = {};  // in the order they were made
  int changeCount = 0;
  bool midRow = false;
  bool breakMode = false;
  bool ended = false;
  long breaks = 0;
};

PageState state;

}  // namespace

// The page's side of each call is in web/page.js; clang-format leaves these
// JavaScript bodies alone, as it would break their operators.
// clang-format off

// Hands bytes to the page's terminal as they are (UTF-8 and escape sequences).
EM_JS(void, factor_page_write, (const char* bytes, int length), {
  Module.factorPage.write(HEAPU8.slice(bytes, bytes + length));
});

// Tells the page how the interrupt key acts: 0 ends the process, 1 counts
// Ctrl-Break, 2 is an ordinary key.
EM_JS(void, factor_page_interrupt_mode, (int mode), {
  Module.factorPage.interruptMode(Module, mode);
});

// Waits until the page has key bytes and copies up to `capacity` of them:
// their count, 0 when `timeoutMs` ran out (-1: no limit), -1 when a signal
// came meanwhile. The program is suspended while it waits.
EM_JS(int, factor_page_read_keys, (char* buffer, int capacity, int timeoutMs), {
  return Asyncify.handleSleep(function(wakeUp) {
    Module.factorPage.waitForKeys(timeoutMs, function(result) {
      if (typeof result == "number") {
        wakeUp(result);
        return;
      }
      var n = Math.min(result.length, capacity);
      HEAPU8.set(result.subarray(0, n), buffer);
      Module.factorPage.unread(result.subarray(n));
      wakeUp(n);
    });
  });
});

// Tells the page the run ended with `status`; it takes no more keys and
// drops the instance.
EM_JS(void, factor_page_ended, (int status), {
  Module.factorPage.ended(status);
});

// Suspends the program for good, after its end: nothing unwinds through the
// page, and the instance is dropped as it stands.
EM_JS(void, factor_page_halt, (), {
  return Asyncify.handleSleep(function(wakeUp) {});
});

// clang-format on

namespace {

// The bytes that give the page's terminal back as a real terminal's restore
// does: what is held, a line end when the cursor stands after text in its
// row, then every change undone in the reverse order of making.
std::string restoreBytes() {
  std::string bytes = std::move(state.held);
  state.held.clear();
  if (state.midRow) {
    bytes += "\r\n";
  }
  for (int i = state.changeCount - 1; i >= 0; --i) {
    switch (state.changes[i]) {
      case console::terminal::Change::Colours:
        bytes += console::terminal::kSgrDefault;
        break;
      case console::terminal::Change::ScrollRegion:
        bytes += console::terminal::kScrollRegionReset;
        break;
      case console::terminal::Change::CursorHidden:
        bytes += console::terminal::kCursorShow;
        break;
    }
  }
  state.changeCount = 0;
  return bytes;
}

// Finishes the run: restores the page's terminal and reports the status.
void finishRun(int status) {
  const std::string bytes = restoreBytes();
  if (!bytes.empty()) {
    factor_page_write(bytes.data(), static_cast<int>(bytes.size()));
  }
  state.ended = true;
  factor_page_ended(status & 0xFF);
}

}  // namespace

// A signal from the page's keys, taken while the program is suspended:
// Ctrl-Break counts under the break setting; the interrupt and quit keys
// otherwise end the run with the status a shell shows for them (the page
// then drops the suspended program).
extern "C" EMSCRIPTEN_KEEPALIVE void factor_page_signal(int sig) {
  if (state.ended) {
    return;
  }
  if (sig == kSigint && state.breakMode) {
    ++state.breaks;
    return;
  }
  finishRun(128 + sig);
}

namespace console::terminal {

TerminalType terminalTypeFromEnvironment() {
  return terminalTypeFor("xterm-256color", "UTF-8");
}

Backend::Backend(const Settings& settings)
    : settings_(settings), type_(terminalTypeFromEnvironment()) {
  screen_ = Output{1, true};
  keyIsTty_ = true;
  state = PageState{};
  state.breakMode = settings.interrupt == InterruptKey::Break;
  switch (settings.interrupt) {
    case InterruptKey::EndsProcess:
      factor_page_interrupt_mode(0);
      break;
    case InterruptKey::Break:
      factor_page_interrupt_mode(1);
      break;
    case InterruptKey::Ordinary:
      factor_page_interrupt_mode(2);
      break;
  }
}

Backend::~Backend() {
  show();
}

void Backend::end(int status) {
  show();
  finishRun(status);
  factor_page_halt();
  __builtin_unreachable();
}

Output Backend::standardOutput() const {
  return screen_;
}

Output Backend::errorOutput() const {
  return screen_;
}

void Backend::write(const Output&, std::string_view bytes, Written what) {
  state.held.append(bytes);
  if (what == Written::Report) {
    show();
  }
}

void Backend::show() {
  if (!state.held.empty()) {
    factor_page_write(state.held.data(), static_cast<int>(state.held.size()));
    state.held.clear();
  }
}

int Backend::windowRows() const {
  return kPageRows;
}

int Backend::windowColumns() const {
  return kPageColumns;
}

int Backend::windowColumns(const Output&) {
  return kPageColumns;
}

bool Backend::linesFromTerminal() const {
  return true;
}

std::optional<std::size_t> Backend::readStandardInput(char*, std::size_t) {
  return std::size_t{0};  // never asked: lines are typed at the page
}

Output Backend::keyTerminal() const {
  return screen_;
}

KeyInput Backend::readKeyBytes(std::string& bytes, int timeoutMs) {
  show();
  char buffer[256];
  const int n = factor_page_read_keys(buffer, static_cast<int>(sizeof buffer), timeoutMs);
  if (n < 0) {
    return KeyInput::Interrupted;
  }
  if (n == 0) {
    return KeyInput::Timeout;
  }
  bytes.append(buffer, static_cast<std::size_t>(n));
  return KeyInput::Bytes;
}

KeyInput Backend::waitForStandardInput(int) {
  return KeyInput::Ended;  // never asked: keys come from the page
}

// ---- the restore state the console records in

void noteChange(Change change, bool inForce) {
  int at = 0;
  while (at < state.changeCount && state.changes[at] != change) {
    ++at;
  }
  if (inForce && at == state.changeCount) {
    state.changes[state.changeCount++] = change;
  } else if (!inForce && at < state.changeCount) {
    for (int i = at + 1; i < state.changeCount; ++i) {
      state.changes[i - 1] = state.changes[i];
    }
    --state.changeCount;
  }
}

void noteMidRow(bool midRow) {
  state.midRow = midRow;
}

long breakCount() {
  return state.breaks;
}

bool takeResumed() {
  return false;  // a page has no job control
}

bool takeHandedBack() {
  return false;
}

bool takeResized() {
  return false;  // the grid stays 80 x 25; only its font follows the window
}

}  // namespace console::terminal
