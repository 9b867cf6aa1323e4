// The console's browser platform: the program compiled to WebAssembly and
// run in a page, whose terminal is the page's terminal element (web/page.js).
// It speaks UTF-8 to an 80 x 25 window whose keys are read raw. The program
// runs in a worker (web/worker.js); the page's side does what a terminal's
// line discipline would: it keeps typed bytes from before the runtime starts
// on, ends the run on the interrupt and quit keys with the restore bytes this
// platform keeps it told of, drops the suspend key, or passes Ctrl-Break on
// (factor_page_signal below), as the program's interrupt setting asks. A
// wait for keys suspends the program (Asyncify) until the worker has bytes
// or the time is up, so no timer polls. The end of the run writes the bytes
// that put a terminal back, tells the page the status and leaves the
// instance suspended for good: no exit unwinds through the page. A page has
// no redirected streams, no job control and no window of another size.
#include "console/platform.hpp"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/terminal/escapes.hpp"

namespace {

// The page's window, fixed: its font follows the window, the grid does not.
constexpr int kPageRows = 25;
constexpr int kPageColumns = 80;
constexpr int kSigint = 2;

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

// Tells the page the bytes that would put its terminal back now (the row
// ended, the changes undone), so that a signal the page takes while the
// program computes can end the run at once.
EM_JS(void, factor_page_restore, (const char* bytes, int length), {
  Module.factorPage.restore(HEAPU8.slice(bytes, bytes + length));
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

namespace console {
namespace {

class PagePlatform;

// The page's terminal: UTF-8 with escape sequences, as an xterm-256color
// terminal in a UTF-8 locale is. Made directly, not from the names, so no
// code page conversion (iconv's tables) comes into the module.
terminal::TerminalType pageTerminal() {
  return terminal::TerminalType{.charset = TerminalCharset(), .plain = false};
}

// The one platform of the run, for the page's signals.
PagePlatform* running = nullptr;

class PagePlatform final : public Platform {
 public:
  explicit PagePlatform(const Settings& settings)
      : breakMode_(settings.interrupt == InterruptKey::Break), type_(pageTerminal()) {
    running = this;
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
  ~PagePlatform() override {
    show();
    running = nullptr;
  }
  PagePlatform(const PagePlatform&) = delete;
  PagePlatform& operator=(const PagePlatform&) = delete;

  // Every stream is the page's terminal.
  Output screen() const override { return kPage; }
  Output standardOutput() const override { return kPage; }
  Output errorOutput() const override { return kPage; }
  Output keyTerminal() const override { return kPage; }

  void write(const Output&, std::string_view bytes, Written what) override {
    held_.append(bytes);
    if (what == Written::Report) {
      show();
    }
  }

  void show() override {
    if (!held_.empty()) {
      factor_page_write(held_.data(), static_cast<int>(held_.size()));
      held_.clear();
    }
  }

  [[noreturn]] void end(int status) override {
    finish(status);
    factor_page_halt();
    __builtin_unreachable();
  }

  const terminal::TerminalType& terminalType() const override { return type_; }
  WindowSize windowSize(const Output&) const override { return {kPageRows, kPageColumns}; }
  // Backspace sends DEL; Ctrl-U, Ctrl-W and Ctrl-D edit as a terminal's defaults.
  const TerminalKeys& terminalKeys() const override { return keys_; }

  bool keysFromTerminal() const override { return true; }

  KeyInput readKeyBytes(std::string& bytes, int timeoutMs) override {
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

  bool linesFromTerminal() const override { return true; }
  // Never asked: lines are typed at the page, which has no redirected input.
  std::optional<std::size_t> readStandardInput(char*, std::size_t) override {
    return std::size_t{0};
  }
  KeyInput waitForStandardInput(int) override { return KeyInput::Ended; }

  long breakCount() const override { return breaks_; }
  // No suspension and no other window size come in a page.
  PlatformEvents takeEvents() override { return {}; }

  void noteChange(ScreenChange change, bool inForce) override {
    int at = 0;
    while (at < changeCount_ && changes_[at] != change) {
      ++at;
    }
    if (inForce && at == changeCount_) {
      changes_[changeCount_++] = change;
    } else if (!inForce && at < changeCount_) {
      for (int i = at + 1; i < changeCount_; ++i) {
        changes_[i - 1] = changes_[i];
      }
      --changeCount_;
    }
    tellRestore();
  }
  void noteMidRow(bool midRow) override {
    if (midRow != midRow_) {
      midRow_ = midRow;
      tellRestore();
    }
  }

  // Ctrl-Break from the page's keys under the break setting, taken while
  // the program waits; the page ends a run on the other signals itself.
  void signal(int sig) {
    if (!ended_ && sig == kSigint && breakMode_) {
      ++breaks_;
    }
  }

 private:
  static constexpr Output kPage{1, true};

  // Ends the run: what is held, then the restore tail, as a terminal is put
  // back; then the page is told the status.
  void finish(int status) {
    std::string bytes = std::move(held_);
    held_.clear();
    bytes += restoreTail();
    changeCount_ = 0;
    if (!bytes.empty()) {
      factor_page_write(bytes.data(), static_cast<int>(bytes.size()));
    }
    ended_ = true;
    factor_page_ended(status & 0xFF);
  }

  // The line end when the cursor stands after text in its row, then every
  // change undone in the reverse order of making.
  std::string restoreTail() const {
    std::string bytes;
    if (midRow_) {
      bytes += "\r\n";
    }
    for (int i = changeCount_ - 1; i >= 0; --i) {
      switch (changes_[i]) {
        case ScreenChange::Colours:
          bytes += terminal::kSgrDefault;
          break;
        case ScreenChange::ScrollRegion:
          bytes += terminal::kScrollRegionReset;
          break;
        case ScreenChange::CursorHidden:
          bytes += terminal::kCursorShow;
          break;
      }
    }
    return bytes;
  }

  // Hands the page the restore tail as it stands now.
  void tellRestore() const {
    const std::string bytes = restoreTail();
    factor_page_restore(bytes.data(), static_cast<int>(bytes.size()));
  }

  bool breakMode_;
  terminal::TerminalType type_;
  TerminalKeys keys_;
  std::string held_;
  ScreenChange changes_[3] = {};  // in force, in the order they were made
  int changeCount_ = 0;
  bool midRow_ = false;
  bool ended_ = false;
  long breaks_ = 0;
};

}  // namespace

std::unique_ptr<Platform> makePlatform(const Settings& settings) {
  return std::make_unique<PagePlatform>(settings);
}

TerminalCharset platformCharset() {
  return pageTerminal().charset;
}

}  // namespace console

// Ctrl-Break from the page (web/page.js), while the program is suspended.
extern "C" EMSCRIPTEN_KEEPALIVE void factor_page_signal(int sig) {
  if (console::running != nullptr) {
    console::running->signal(sig);
  }
}
