// A platform for the console's own tests: it records what the facade writes
// and notes, stream by stream, and plays the key bytes, waits and events of a
// script, so that the facade and its redraw are tested without a terminal or
// a process of their own. The facade's test defines makePlatform to hand
// the next Console the one it prepared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/platform.hpp"

namespace console::testing {

// How a Console's end reaches a test: Platform::end throws it.
struct Ended {
  int status;
};

// One step of a key wait: the bytes it gives, or its other outcome, with the
// events (and Ctrl-Breaks) that came with it.
struct KeyStep {
  KeyInput input = KeyInput::Bytes;
  std::string bytes;
  PlatformEvents events;
  long breaks = 0;

  // Key bytes typed.
  static KeyStep typed(std::string bytes) {
    KeyStep step;
    step.bytes = std::move(bytes);
    return step;
  }
  // A wait whose time ran out.
  static KeyStep timeout() {
    KeyStep step;
    step.input = KeyInput::Timeout;
    return step;
  }
  // A wait that events cut short: `breaks` Ctrl-Breaks, a resume, a new size.
  static KeyStep interrupted(PlatformEvents events, long breaks = 0) {
    KeyStep step;
    step.input = KeyInput::Interrupted;
    step.events = events;
    step.breaks = breaks;
    return step;
  }
};

class RecordingPlatform final : public Platform {
 public:
  static constexpr int kScreenFd = 1;
  static constexpr int kErrorFd = 2;
  static constexpr int kKeyTerminalFd = 5;

  // ---- set by a test
  terminal::TerminalType type;  // UTF-8, escape sequences taken
  bool screenRenders = true;
  bool keysFromTerminalToo = true;  // keys from a terminal, not redirected input
  bool linesTyped = true;           // lines typed at a terminal
  WindowSize window{.rows = 25, .columns = 80};
  TerminalKeys keys;
  std::deque<KeyStep> keySteps;  // what the key waits give, in order
  std::string standardInput;     // redirected standard input, read in pieces
  std::size_t readSize = 3;      // the most bytes one read of it gives

  // ---- recorded
  std::map<int, std::string> written;  // every byte written, by descriptor
  std::map<int, std::string> reports;  // the bytes written as reports, by descriptor
  std::vector<std::pair<ScreenChange, bool>> changes;
  std::vector<int> keyWaits;  // each key wait's timeout in milliseconds

  Output screen() const override { return Output{.fd = kScreenFd, .renders = screenRenders}; }
  Output standardOutput() const override { return screen(); }
  Output errorOutput() const override { return Output{.fd = kErrorFd, .renders = false}; }
  Output keyTerminal() const override { return Output{.fd = kKeyTerminalFd, .renders = true}; }
  void write(const Output& out, std::string_view bytes, Written what) override {
    written[out.fd] += bytes;
    if (what == Written::Report) {
      reports[out.fd] += bytes;
    }
  }
  void show() override {}
  [[noreturn]] void end(int status) override { throw Ended{status}; }

  const terminal::TerminalType& terminalType() const override { return type; }
  WindowSize windowSize(const Output&) const override { return window; }
  const TerminalKeys& terminalKeys() const override { return keys; }

  bool keysFromTerminal() const override { return keysFromTerminalToo; }
  // The next step of the script; Ended once it has run out.
  KeyInput readKeyBytes(std::string& bytes, int timeoutMs) override {
    keyWaits.push_back(timeoutMs);
    if (keySteps.empty()) {
      return KeyInput::Ended;
    }
    KeyStep step = std::move(keySteps.front());
    keySteps.pop_front();
    bytes += step.bytes;
    pending_ = step.events;
    breaks_ += step.breaks;
    return step.input;
  }
  bool linesFromTerminal() const override { return linesTyped; }
  std::optional<std::size_t> readStandardInput(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, readSize, standardInput.size()});
    standardInput.copy(buffer, n);
    standardInput.erase(0, n);
    return n;
  }
  // Redirected input is always readable: a read gives bytes or its end.
  KeyInput waitForStandardInput(int) override { return KeyInput::Bytes; }

  long breakCount() const override { return breaks_; }
  PlatformEvents takeEvents() override { return std::exchange(pending_, PlatformEvents{}); }
  void noteChange(ScreenChange change, bool inForce) override {
    changes.emplace_back(change, inForce);
  }
  void noteMidRow(bool) override {}

  // Sets the events the facade takes next.
  void raise(PlatformEvents events) { pending_ = events; }

 private:
  PlatformEvents pending_;
  long breaks_ = 0;
};

}  // namespace console::testing
