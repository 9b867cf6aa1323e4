// The console's facade: ties the screen model, the key decoder, the line
// mode, the reader of redirected input and the renderer to the platform
// (platform.hpp). Every screen operation updates the model; when the stream
// is a terminal, the renderer turns it into terminal bytes folded for the
// window, in the terminal's character set. The platform holds the bytes and
// writes them at once where they must be seen: before keys or a line are
// awaited, on `flush`, at the end and on every way out. A plain terminal
// (TERM=dumb) is sent no escape sequence, so a clear, the colours, the
// cursor's visibility and a redraw give it nothing. A suspension or a new
// window size is acted on at the next console operation, or at once while
// the console waits for keys. After a suspension a screen the program owns
// (it cleared it) is drawn anew; on one it does not own, and on a plain
// terminal, the rows of the line being read (else the cursor's row) are
// written again on a fresh row, as a shell's line editor does, so that what
// the user sees is what will be read. Without a terminal the program's CP866
// bytes go out unchanged and nothing else is written.
#include "console/console.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "console/model/key_decoder.hpp"
#include "console/model/line_mode.hpp"
#include "console/model/redirected_input.hpp"
#include "console/model/screen_model.hpp"
#include "console/platform.hpp"
#include "console/redraw.hpp"
#include "console/terminal/renderer.hpp"

namespace console {

namespace {

// The echo of typed lines on the terminal they are typed at, when the screen
// is not that terminal (standard output redirected): a model of its own
// keeps its cursor, so erasing and folding land as on the screen.
class TerminalEcho : public TextScreen {
 public:
  explicit TerminalEcho(Platform& platform)
      : platform_(platform),
        out_(platform.keyTerminal()),
        layout_(platform.windowSize(out_).columns) {}

  void write(std::string_view cp866) override {
    std::string bytes;
    terminal::renderWrite(model_, layout_, platform_.terminalType(), cp866, bytes);
    platform_.write(out_, bytes, Written::Dialogue);
  }
  void lineEnd() override { write("\r\n"); }
  void cursorLeft() override {
    std::string bytes;
    terminal::renderCursorLeft(model_, layout_, platform_.terminalType(), bytes);
    platform_.write(out_, bytes, Written::Dialogue);
  }
  int cursorColumn() const override { return model_.column(); }
  // Takes the terminal's width again after its window changed.
  void newWindow() {
    layout_.setColumns(platform_.windowSize(out_).columns);
    layout_.layOut(model_);
  }

 private:
  Platform& platform_;
  Output out_;
  ScreenModel model_;
  terminal::WindowLayout layout_;
};

}  // namespace

struct Console::Impl {
  explicit Impl(const Settings& s)
      : shown(s.scrollRows),
        platform(makePlatform(s)),
        input([this](char* buffer, std::size_t size) { return readStandardInput(buffer, size); }) {
    shown.layout.setColumns(platform->windowSize(platform->screen()).columns);
    // The terminal's own erase and editing keys for the decoder and the line
    // mode. A terminal in raw mode sends CR for Enter, so a LF alone is
    // Ctrl-J; in redirected input it ends a line.
    const TerminalKeys& keys = platform->terminalKeys();
    decoder.setErase(keys.erase);
    decoder.setCharset(platform->terminalType().charset);
    decoder.setLineFeedIsEnter(!platform->keysFromTerminal());
    lineMode = LineMode(keys.edit);
  }

  // Reads redirected standard input for its lines and keys; a suspension or
  // a new window size that interrupts the read is acted on before it goes on.
  std::size_t readStandardInput(char* buffer, std::size_t size) {
    for (;;) {
      if (const std::optional<std::size_t> n = platform->readStandardInput(buffer, size)) {
        return *n;
      }
      refreshIfNeeded();
    }
  }

  // Writes CP866 bytes to an output stream; the screen's bytes always go
  // through the model, another stream's only when it is rendered.
  void output(const Output& out, std::string_view cp866, Written what = Written::Dialogue) {
    refreshIfNeeded();
    const Output screen = platform->screen();
    if (!out.renders) {
      if (out.fd == screen.fd) {
        shown.model.write(cp866);
      }
      platform->write(out, cp866, what);
      return;
    }
    std::string bytes;
    terminal::renderWrite(shown.model, shown.layout, platform->terminalType(), cp866, bytes);
    // Noted before the bytes go out, so that a signal arriving once they are
    // shown already knows the row is open.
    noteRow(shown, *platform);
    platform->write(out, bytes, what);
  }

  // After a resume or a new window size: the echo's terminal and the screen
  // take the window again (redraw.hpp).
  void refreshIfNeeded() {
    const PlatformEvents events = platform->takeEvents();
    if (!events.resumed && !events.resized) {
      return;
    }
    if (echo) {
      echo->newWindow();
    }
    redraw(shown, *platform, events);
  }

  // Gives the next key, waiting for it until `deadline` (without limit when
  // there is none); a pending Esc is decided when its time is up.
  std::optional<PcKey> nextKey(std::optional<KeyDecoder::Clock::time_point> deadline) {
    for (;;) {
      refreshIfNeeded();
      if (platform->breakCount() > breaksGiven) {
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
      const KeyInput got = platform->keysFromTerminal() ? platform->readKeyBytes(bytes, timeoutMs)
                                                        : redirectedKeyBytes(bytes, timeoutMs);
      switch (got) {
        case KeyInput::Bytes:
          decoder.feed(bytes, KeyDecoder::Clock::now());
          break;
        case KeyInput::Ended:
          decoder.endOfInput();
          keysEnded = true;
          break;
        case KeyInput::Timeout:
          if (deadline && KeyDecoder::Clock::now() >= *deadline) {
            return decoder.take(KeyDecoder::Clock::now());
          }
          break;
        case KeyInput::Interrupted:
          break;
      }
    }
  }

  // Takes the next byte of redirected standard input for a key, waiting up
  // to timeoutMs for it; redirected keys share the line reads' buffer and
  // are handed over one byte at a time, so that no key read takes bytes a
  // later read needs.
  KeyInput redirectedKeyBytes(std::string& bytes, int timeoutMs) {
    for (;;) {
      if (const std::optional<char> byte = input.takeBufferedByte()) {
        bytes += *byte;
        return KeyInput::Bytes;
      }
      if (input.ended()) {
        return KeyInput::Ended;
      }
      const KeyInput ready = platform->waitForStandardInput(timeoutMs);
      if (ready != KeyInput::Bytes) {
        return ready;
      }
      input.fill();
    }
  }

  // Edits one typed line in the line mode, echoing on `screen` when it is
  // the terminal the keys come from, else on that terminal itself.
  LineRead editLine(TextScreen& screen) {
    TextScreen* target = &screen;
    if (!platform->screen().renders) {
      if (!echo) {
        echo.emplace(*platform);
      }
      target = &*echo;
    }
    lineMode.clear();
    shown.lineStart = ShownScreen::LineStart{shown.model.row(), shown.model.scrollCount()};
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

  ShownScreen shown;
  KeyDecoder decoder;
  LineMode lineMode;
  std::unique_ptr<Platform> platform;
  RedirectedInput input;
  std::optional<TerminalEcho> echo;
  // The typed line read in pieces, and whether its one piece was handed over.
  std::string typedLine;
  bool typedLineGiven = true;
  bool keysEnded = false;
  long breaksGiven = 0;
};

Console::Console(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}

Console::~Console() = default;

void Console::clearScreen(Colours colours) {
  Impl& m = *impl_;
  m.refreshIfNeeded();
  m.shown.colours = colours;
  m.shown.cleared = true;
  const Output screen = m.platform->screen();
  if (!screen.renders) {
    m.shown.model.clear();
    return;
  }
  const WindowSize window = m.platform->windowSize(screen);
  m.shown.layout.setColumns(window.columns);
  m.shown.regionRows = scrollRegionFor(m.shown, m.platform->terminalType(), window.rows);
  const terminal::TerminalType& type = m.platform->terminalType();
  std::string bytes;
  terminal::renderClear(m.shown.model, m.shown.layout, type, colours, m.shown.regionRows, bytes);
  if (!type.plain) {
    m.platform->noteChange(ScreenChange::Colours, true);
  }
  if (m.shown.regionRows > 0) {
    m.platform->noteChange(ScreenChange::ScrollRegion, true);
  }
  noteRow(m.shown, *m.platform);
  if (!bytes.empty()) {
    m.platform->write(screen, bytes, Written::Dialogue);
  }
}

void Console::write(std::string_view cp866) {
  impl_->output(impl_->platform->screen(), cp866);
}

void Console::lineEnd() {
  write("\r\n");
}

void Console::writeErrorOutput(std::string_view cp866) {
  impl_->output(impl_->platform->errorOutput(), cp866, Written::Report);
}

void Console::writeStandardOutput(std::string_view cp866) {
  impl_->output(impl_->platform->standardOutput(), cp866, Written::Report);
}

void Console::cursorLeft() {
  Impl& m = *impl_;
  m.refreshIfNeeded();
  const Output screen = m.platform->screen();
  if (!screen.renders) {
    // Within a row the move is the byte BS, which a screen shown from these
    // bytes takes the same way; across a row edge no byte can say it.
    if (m.shown.model.column() > 0) {
      m.platform->write(screen, "\b", Written::Dialogue);
    }
    m.shown.model.cursorLeft();
    return;
  }
  std::string bytes;
  terminal::renderCursorLeft(m.shown.model, m.shown.layout, m.platform->terminalType(), bytes);
  noteRow(m.shown, *m.platform);
  if (!bytes.empty()) {
    m.platform->write(screen, bytes, Written::Dialogue);
  }
}

int Console::cursorColumn() const {
  return impl_->shown.model.column();
}

void Console::setCursorVisible(bool visible) {
  Impl& m = *impl_;
  m.refreshIfNeeded();
  m.shown.cursorHidden = !visible;
  const Output screen = m.platform->screen();
  if (!screen.renders || m.platform->terminalType().plain) {
    return;
  }
  m.platform->noteChange(ScreenChange::CursorHidden, !visible);
  m.platform->write(screen, terminal::cursorVisibility(visible), Written::Dialogue);
}

LineRead Console::readLine(std::size_t kept) {
  Impl& m = *impl_;
  m.refreshIfNeeded();
  if (m.platform->linesFromTerminal()) {
    LineRead line = m.editLine(*this);
    m.shown.lineStart.reset();
    return line;
  }
  return m.input.readLine(kept);
}

bool Console::startLine() {
  Impl& m = *impl_;
  m.refreshIfNeeded();
  if (!m.platform->linesFromTerminal()) {
    return m.input.startLine();
  }
  LineRead line = m.editLine(*this);
  m.shown.lineStart.reset();
  m.typedLine = std::move(line.bytes);
  m.typedLineGiven = false;
  return line.status == LineRead::Status::Line;
}

std::string_view Console::linePiece() {
  Impl& m = *impl_;
  if (!m.platform->linesFromTerminal()) {
    return m.input.linePiece();
  }
  if (m.typedLineGiven) {
    return {};
  }
  m.typedLineGiven = true;
  return m.typedLine;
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
  return impl_->platform->breakCount() > 0;
}

void Console::flush() {
  impl_->refreshIfNeeded();
  impl_->platform->show();
}

std::optional<std::string> StandardInputLines::nextLine() {
  if (ended_) {
    return std::nullopt;
  }
  LineRead line = console_.readLine(kept_);
  if (line.status == LineRead::Status::EndOfInput) {
    ended_ = true;
    if (line.bytes.empty()) {
      return std::nullopt;
    }
  }
  return std::move(line.bytes);
}

bool StandardInputStream::nextLine() {
  ended_ = ended_ || !console_.startLine();
  return !ended_;
}

void Console::end(int status) {
  impl_->platform->end(status);
  // Not reached: the compilers do not carry [[noreturn]] through a virtual call.
  std::abort();
}

TerminalCharset localeCharset() {
  return platformCharset();
}

}  // namespace console
