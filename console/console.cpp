// Console: ties the screen model, the key decoder, the line mode, the
// reader of redirected input, the renderer and the terminal backend
// together. Every screen operation updates the model; when the stream is a
// terminal, the renderer turns it into terminal bytes folded for the window,
// in the terminal's character set. The backend holds the bytes and writes
// them at once where they must be seen: before keys or a line are awaited,
// on `flush`, at the end and on every way out. A plain terminal (TERM=dumb)
// is sent no escape sequence, so a clear, the colours, the
// cursor's visibility and a redraw give it nothing. A suspension or a new
// window size is acted on at the next console operation, or at once while
// the console waits for keys. After a suspension a screen the program owns
// (it cleared it) is drawn anew; on one it does not own, and on a plain
// terminal, the rows of the line being read (else the cursor's row) are
// written again on a fresh row, as a shell's line editor does, so that what
// the user sees is what will be read.
// Without a terminal the program's CP866 bytes go out unchanged and nothing
// else is written.
#include "console/console.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "console/model/key_decoder.hpp"
#include "console/model/line_mode.hpp"
#include "console/model/redirected_input.hpp"
#include "console/model/screen_model.hpp"
#include "console/terminal/backend.hpp"
#include "console/terminal/renderer.hpp"

namespace console {

namespace {

// The echo of typed lines on the terminal they are typed at, when the screen
// is not that terminal (standard output redirected): a model of its own
// keeps its cursor, so erasing and folding land as on the screen.
class TerminalEcho : public TextScreen {
 public:
  explicit TerminalEcho(terminal::Backend& backend)
      : backend_(backend),
        out_(backend.keyTerminal()),
        layout_(terminal::Backend::windowColumns(out_)) {}

  void write(std::string_view cp866) override {
    std::string bytes;
    terminal::renderWrite(model_, layout_, backend_.terminalType(), cp866, bytes);
    backend_.write(out_, bytes);
  }
  void lineEnd() override { write("\r\n"); }
  void cursorLeft() override {
    std::string bytes;
    terminal::renderCursorLeft(model_, layout_, backend_.terminalType(), bytes);
    backend_.write(out_, bytes);
  }
  int cursorColumn() const override { return model_.column(); }
  // Takes the terminal's width again after its window changed.
  void newWindow() {
    layout_.setColumns(terminal::Backend::windowColumns(out_));
    layout_.layOut(model_);
  }

 private:
  terminal::Backend& backend_;
  terminal::Output out_;
  ScreenModel model_;
  terminal::WindowLayout layout_;
};

}  // namespace

struct Console::Impl {
  explicit Impl(const Settings& s)
      : model(s.scrollRows),
        backend(s),
        input([this](char* buffer, std::size_t size) { return readStandardInput(buffer, size); }) {
    layout.setColumns(backend.windowColumns());
    // The terminal's own erase and editing keys for the decoder and the line
    // mode. A terminal in raw mode sends CR for Enter, so a LF alone is
    // Ctrl-J; in redirected input it ends a line.
    const terminal::TerminalKeys& keys = backend.terminalKeys();
    decoder.setErase(keys.erase);
    decoder.setCharset(backend.terminalType().charset);
    decoder.setLineFeedIsEnter(!backend.keysFromTerminal());
    lineMode = LineMode(keys.edit);
  }

  // Reads redirected standard input for its lines and keys; a suspension or
  // a new window size that interrupts the read is acted on before it goes on.
  std::size_t readStandardInput(char* buffer, std::size_t size) {
    for (;;) {
      if (const std::optional<std::size_t> n = backend.readStandardInput(buffer, size)) {
        return *n;
      }
      refreshIfNeeded();
    }
  }

  // Writes CP866 bytes to an output stream; the screen's bytes always go
  // through the model, another stream's only when it is rendered.
  void output(const terminal::Output& out, std::string_view cp866,
              terminal::Written what = terminal::Written::Dialogue) {
    refreshIfNeeded();
    const terminal::Output screen = backend.screen();
    if (!out.renders) {
      if (out.fd == screen.fd) {
        model.write(cp866);
      }
      backend.write(out, cp866, what);
      return;
    }
    std::string bytes;
    terminal::renderWrite(model, layout, backend.terminalType(), cp866, bytes);
    // Noted before the bytes go out, so that a signal arriving once they are
    // shown already knows the row is open.
    noteRow();
    backend.write(out, bytes, what);
  }

  // Tells the restore whether the terminal's cursor stands after text in its row.
  void noteRow() {
    if (backend.screen().renders) {
      terminal::noteMidRow(terminal::cursorAfterText(model, layout, backend.terminalType()));
    }
  }

  // The scrolling region a cleared screen needs on a window of `windowRows`:
  // on a taller window the program's scrolling stays inside its own rows (a
  // plain terminal has none).
  int regionFor(int windowRows) const {
    const bool plain = backend.terminalType().plain;
    return cleared && !plain && windowRows > model.scrollRows() ? model.scrollRows() : 0;
  }

  // After a suspension or a change of the window's size: puts back the
  // terminal state, and the screen's rows, folded for the window, when the
  // program owns the screen (it cleared it); else, after a suspension that
  // gave the terminal back, the rows of the line being read.
  void refreshIfNeeded() {
    const bool resumed = terminal::takeResumed();
    // Only then does the terminal's cursor stand at the start of a row of
    // its own, where the rows of the line can be written again.
    const bool handedBack = terminal::takeHandedBack();
    const bool resized = terminal::takeResized();
    if (!resumed && !resized) {
      return;
    }
    if (echo) {
      echo->newWindow();
    }
    if (!backend.screen().renders) {
      return;
    }
    if (backend.terminalType().plain) {
      // It cannot be drawn anew, nor has it settings to set again.
      if (handedBack) {
        writeRowsAgain();
      }
      return;
    }
    const int windowRows = backend.windowRows();
    layout.setColumns(backend.windowColumns());
    if (!cleared) {
      layout.layOut(model);  // the rows as a redraw would lay them
    }
    const int region = regionFor(windowRows);
    const terminal::Refresh refresh{.redraw = cleared,
                                    .colours = cleared ? std::optional(colours) : std::nullopt,
                                    .regionWasSet = regionRows > 0,
                                    .regionRows = region,
                                    .cursorHidden = cursorHidden,
                                    .windowRows = windowRows};
    if (region != regionRows) {
      terminal::noteChange(terminal::Change::ScrollRegion, region > 0);
      regionRows = region;
    }
    const std::string bytes =
        terminal::refreshSequence(model, layout, backend.terminalType(), refresh);
    noteRow();
    if (!bytes.empty()) {
      backend.write(backend.screen(), bytes);
    }
    if (handedBack && !cleared) {
      writeRowsAgain();
    }
  }

  // Writes the rows of the line being read (else the cursor's row) again on
  // the terminal's current row.
  void writeRowsAgain() {
    int fromRow = model.row();
    if (lineStart) {
      const long scrolled = model.scrollCount() - lineStart->scrolls;
      fromRow = static_cast<int>(std::max(0L, lineStart->row - scrolled));
    }
    std::string bytes;
    terminal::renderRowsAgain(model, layout, backend.terminalType(), fromRow, bytes);
    noteRow();
    if (!bytes.empty()) {
      backend.write(backend.screen(), bytes);
    }
  }

  // Gives the next key, waiting for it until `deadline` (without limit when
  // there is none); a pending Esc is decided when its time is up.
  std::optional<PcKey> nextKey(std::optional<KeyDecoder::Clock::time_point> deadline) {
    for (;;) {
      refreshIfNeeded();
      if (terminal::breakCount() > breaksGiven) {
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
      const terminal::KeyInput got = backend.keysFromTerminal()
                                         ? backend.readKeyBytes(bytes, timeoutMs)
                                         : redirectedKeyBytes(bytes, timeoutMs);
      switch (got) {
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

  // Takes the next byte of redirected standard input for a key, waiting up
  // to timeoutMs for it; redirected keys share the line reads' buffer and
  // are handed over one byte at a time, so that no key read takes bytes a
  // later read needs.
  terminal::KeyInput redirectedKeyBytes(std::string& bytes, int timeoutMs) {
    for (;;) {
      if (const std::optional<char> byte = input.takeBufferedByte()) {
        bytes += *byte;
        return terminal::KeyInput::Bytes;
      }
      if (input.ended()) {
        return terminal::KeyInput::Ended;
      }
      const terminal::KeyInput ready = backend.waitForStandardInput(timeoutMs);
      if (ready != terminal::KeyInput::Bytes) {
        return ready;
      }
      input.fill();
    }
  }

  // Edits one typed line in the line mode, echoing on `screen` when it is
  // the terminal the keys come from, else on that terminal itself.
  LineRead editLine(TextScreen& screen) {
    TextScreen* target = &screen;
    if (!backend.screen().renders) {
      if (!echo) {
        echo.emplace(backend);
      }
      target = &*echo;
    }
    lineMode.clear();
    lineStart = LineStart{model.row(), model.scrollCount()};
    for (;;) {
      const std::optional<PcKey> key = nextKey(std::nullopt);
      if (!key) {
        const bool empty = lineMode.line().empty();
        return LineRead{.status = empty ? LineRead::Status::EndOfInput : LineRead::Status::Line,
                        .bytes = lineMode.line()};
      }
      switch (lineMode.take(*key, *target)) {
        case LineMode::Step::Editing:
          break;
        case LineMode::Step::Line:
        case LineMode::Step::Pushed:
          return LineRead{.status = LineRead::Status::Line, .bytes = lineMode.line()};
        case LineMode::Step::EndOfInput:
          return LineRead{.status = LineRead::Status::EndOfInput, .bytes = {}};
      }
    }
  }

  ScreenModel model;
  terminal::WindowLayout layout;
  KeyDecoder decoder;
  LineMode lineMode;
  terminal::Backend backend;
  RedirectedInput input;
  std::optional<TerminalEcho> echo;
  Colours colours = Colours::TerminalDefault;
  bool cleared = false;
  // Where the line being read began on the screen (its row, and the scrolls
  // so far, which move it up), while a line is read.
  struct LineStart {
    long row;
    long scrolls;
  };
  std::optional<LineStart> lineStart;
  int regionRows = 0;
  bool cursorHidden = false;
  bool keysEnded = false;
  long breaksGiven = 0;
};

Console::Console(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}

Console::~Console() = default;

void Console::clearScreen(Colours colours) {
  Impl& m = *impl_;
  m.refreshIfNeeded();
  m.colours = colours;
  m.cleared = true;
  const terminal::Output screen = m.backend.screen();
  if (!screen.renders) {
    m.model.clear();
    return;
  }
  m.layout.setColumns(m.backend.windowColumns());
  m.regionRows = m.regionFor(m.backend.windowRows());
  const terminal::TerminalType& type = m.backend.terminalType();
  std::string bytes;
  terminal::renderClear(m.model, m.layout, type, colours, m.regionRows, bytes);
  if (!type.plain) {
    terminal::noteChange(terminal::Change::Colours, true);
  }
  if (m.regionRows > 0) {
    terminal::noteChange(terminal::Change::ScrollRegion, true);
  }
  m.noteRow();
  if (!bytes.empty()) {
    m.backend.write(screen, bytes);
  }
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
  m.refreshIfNeeded();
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
  terminal::renderCursorLeft(m.model, m.layout, m.backend.terminalType(), bytes);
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
  m.refreshIfNeeded();
  m.cursorHidden = !visible;
  const terminal::Output screen = m.backend.screen();
  if (!screen.renders || m.backend.terminalType().plain) {
    return;
  }
  terminal::noteChange(terminal::Change::CursorHidden, !visible);
  m.backend.write(screen, visible ? terminal::kCursorShow : terminal::kCursorHide);
}

LineRead Console::readLine() {
  Impl& m = *impl_;
  m.refreshIfNeeded();
  if (m.backend.linesFromTerminal()) {
    LineRead line = m.editLine(*this);
    m.lineStart.reset();
    return line;
  }
  return m.input.readLine(kLineBytesKept);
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
  return terminal::breakCount() > 0;
}

void Console::flush() {
  impl_->refreshIfNeeded();
  impl_->backend.show();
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

TerminalCharset localeCharset() {
  return terminal::terminalTypeFromEnvironment().charset;
}

}  // namespace console
