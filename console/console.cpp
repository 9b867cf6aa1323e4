// Console: ties the screen model, the key decoder and the terminal backend
// together. Every screen operation updates the model; when the stream is a
// terminal, the backend's renderer turns it into terminal bytes, and each
// operation reaches the terminal in one write. Without a terminal the
// program's CP866 bytes go out unchanged and nothing else is written.
#include "console/console.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "console/backend.hpp"
#include "console/cp866.hpp"
#include "console/key_decoder.hpp"
#include "console/renderer.hpp"
#include "console/screen_model.hpp"

namespace console {

struct Console::Impl {
  explicit Impl(const Settings& s) : settings(s), model(s.scrollRows), backend(s) {
    backend.setResumeHook([this] { resumeIfNeeded(); });
  }

  // Writes CP866 bytes to an output stream; the screen's bytes always go
  // through the model, another stream's only when it is rendered.
  void output(const terminal::Output& out, std::string_view cp866,
              terminal::Written what = terminal::Written::Dialogue) {
    resumeIfNeeded();
    const terminal::Output screen = backend.screen();
    if (!out.renders) {
      if (out.fd == screen.fd) {
        model.write(cp866);
      }
      backend.write(out, cp866, what);
      return;
    }
    std::string bytes;
    terminal::renderWrite(model, cp866, bytes);
    // Noted before the bytes go out, so that a signal arriving once they are
    // shown already knows the row is open.
    noteRow();
    backend.write(out, bytes, what);
  }

  // Tells the backend whether the cursor stands after text in its row.
  void noteRow() {
    if (backend.screen().renders) {
      backend.noteMidRow(model.column() != 0);
    }
  }

  // After a suspension: puts back the terminal state, and the screen's rows
  // when the program owns the screen (it cleared it).
  void resumeIfNeeded() {
    if (!backend.takeResumed() || !backend.screen().renders) {
      return;
    }
    const std::string bytes = terminal::resumeSequence(
        model, cleared, cleared ? std::optional<Colours>(colours) : std::nullopt, regionRows,
        cursorHidden, backend.windowRows());
    if (!bytes.empty()) {
      backend.write(backend.screen(), bytes);
    }
  }

  // Gives the next key, waiting for it until `deadline` (without limit when
  // there is none); a pending Esc is decided when its time is up.
  std::optional<PcKey> nextKey(std::optional<KeyDecoder::Clock::time_point> deadline) {
    if (!keysPrepared) {
      decoder.setErase(backend.prepareKeys());
      // A terminal in raw mode sends CR for Enter, so a LF alone is Ctrl-J;
      // in redirected input it ends a line.
      decoder.setLineFeedIsEnter(!backend.keysFromTerminal());
      keysPrepared = true;
    }
    for (;;) {
      resumeIfNeeded();
      if (backend.breakCount() > breaksGiven) {
        ++breaksGiven;
        return PcKey{0, 0};  // Ctrl-Break, as a PC's keyboard buffer holds it
      }
      const auto now = KeyDecoder::Clock::now();
      if (auto key = decoder.take(now)) {
        return key;
      }
      if (keysEnded) {
        return std::nullopt;
      }
      // Wait for the first of the deadline and the pending Esc's decision.
      std::optional<KeyDecoder::Clock::time_point> until = deadline;
      if (const auto due = decoder.decisionDue(); due && (!until || *due < *until)) {
        until = due;
      }
      int timeoutMs = -1;
      if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
      }
      std::string bytes;
      switch (backend.readKeyBytes(bytes, timeoutMs)) {
        case terminal::KeyInput::Bytes:
          decoder.feed(bytes, KeyDecoder::Clock::now());
          break;
        case terminal::KeyInput::Ended:
          decoder.endOfInput();
          keysEnded = true;
          break;
        case terminal::KeyInput::Timeout:
          if (deadline && KeyDecoder::Clock::now() >= *deadline) {
            return decoder.take(KeyDecoder::Clock::now());
          }
          break;
        case terminal::KeyInput::Interrupted:
          break;
      }
    }
  }

  Settings settings;
  ScreenModel model;
  KeyDecoder decoder;
  terminal::Backend backend;
  Colours colours = Colours::TerminalDefault;
  bool cleared = false;
  int regionRows = 0;
  bool cursorHidden = false;
  bool keysPrepared = false;
  bool keysEnded = false;
  long breaksGiven = 0;
};

Console::Console(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}

Console::~Console() = default;

void Console::clearScreen(Colours colours) {
  Impl& m = *impl_;
  m.resumeIfNeeded();
  m.colours = colours;
  m.cleared = true;
  const terminal::Output screen = m.backend.screen();
  if (!screen.renders) {
    m.model.clear();
    return;
  }
  // On a taller window the program's scrolling stays inside its own rows.
  const int windowRows = m.backend.windowRows();
  if (windowRows > m.settings.scrollRows) {
    m.regionRows = m.model.scrollRows();
  }
  std::string bytes;
  terminal::renderClear(m.model, colours, m.regionRows, bytes);
  m.backend.noteChange(terminal::Change::Colours, true);
  if (m.regionRows > 0) {
    m.backend.noteChange(terminal::Change::ScrollRegion, true);
  }
  m.noteRow();
  m.backend.write(screen, bytes);
  m.backend.noteScreenCleared();
}

void Console::write(std::string_view cp866) {
  impl_->output(impl_->backend.screen(), cp866);
}

void Console::lineEnd() {
  write("\r\n");
}

void Console::writeErrorOutput(std::string_view cp866) {
  impl_->output(impl_->backend.errorOutput(), cp866, terminal::Written::Report);
}

void Console::writeStandardOutput(std::string_view cp866) {
  impl_->output(impl_->backend.standardOutput(), cp866, terminal::Written::Report);
}

void Console::cursorLeft() {
  Impl& m = *impl_;
  m.resumeIfNeeded();
  const terminal::Output screen = m.backend.screen();
  if (!screen.renders) {
    // Within a row the move is the byte BS, which a screen shown from these
    // bytes takes the same way; across a row edge no byte can say it.
    if (m.model.column() > 0) {
      m.backend.write(screen, "\b");
    }
    m.model.cursorLeft();
    return;
  }
  std::string bytes;
  terminal::renderCursorLeft(m.model, bytes);
  m.noteRow();
  if (!bytes.empty()) {
    m.backend.write(screen, bytes);
  }
}

int Console::cursorColumn() const {
  return impl_->model.column();
}

void Console::setCursorVisible(bool visible) {
  Impl& m = *impl_;
  m.resumeIfNeeded();
  m.cursorHidden = !visible;
  const terminal::Output screen = m.backend.screen();
  if (!screen.renders) {
    return;
  }
  m.backend.noteChange(terminal::Change::CursorHidden, !visible);
  m.backend.write(screen, visible ? terminal::kCursorShow : terminal::kCursorHide);
}

LineRead Console::readLine() {
  Impl& m = *impl_;
  m.resumeIfNeeded();
  terminal::RawLine raw = m.backend.readLine();
  LineRead line;
  line.status = raw.status;
  line.bytes = raw.fromTerminal ? utf8ToCp866(raw.bytes) : std::move(raw.bytes);
  if (raw.echoed && raw.typedAhead && m.backend.screen().renders) {
    // Typed before the read: the terminal echoed it elsewhere (before the
    // screen was cleared, say) or not at all, so it is echoed here, where the
    // PC's line input shows the keys it takes from the keyboard buffer.
    std::string shown;
    for (char c : line.bytes) {
      if (static_cast<unsigned char>(c) >= 0x20) {
        shown += c;
      }
    }
    if (raw.endedByEnter) {
      shown += "\r\n";
    }
    m.output(m.backend.screen(), shown);
  } else if (raw.echoed) {
    // The terminal echoed the line: the model follows it, and the terminal's
    // cursor is brought down to the row where the PC's immediate wrap puts it.
    const std::string bytes =
        terminal::followEcho(m.model, line.bytes, raw.endedByEnter, m.backend.windowColumns());
    m.noteRow();
    if (!bytes.empty() && m.backend.screen().renders) {
      m.backend.write(m.backend.screen(), bytes);
    }
  }
  return line;
}

std::optional<PcKey> Console::readKey() {
  return impl_->nextKey(std::nullopt);
}

std::optional<PcKey> Console::pollKey(std::chrono::milliseconds wait) {
  return impl_->nextKey(KeyDecoder::Clock::now() + wait);
}

bool Console::keysEnded() const {
  return impl_->keysEnded;
}

bool Console::breakPending() const {
  return impl_->backend.breakCount() > 0;
}

std::optional<std::string> StandardInputLines::nextLine() {
  if (ended_) {
    return std::nullopt;
  }
  LineRead line = console_.readLine();
  if (line.status == LineRead::Status::EndOfInput) {
    ended_ = true;
    if (line.bytes.empty()) {
      return std::nullopt;
    }
  }
  return std::move(line.bytes);
}

void Console::end(int status) {
  impl_->backend.end(status);
}

}  // namespace console
