// Fuzz target of the console's line mode. The first three bytes are the
// terminal's kill, word-erase and end-of-input keys (0: switched off), the
// next two the cursor's column and row where the line starts; every further
// byte is a key of that code, and a 0 byte is an extended key whose scan code
// is the byte after it. The keys go to the line mode one at a time, and each
// step, the stored line and the cursor are compared with a plain model of
// the keys: extended keys ignored; CR and LF end the line with a line end;
// Backspace rubs out the last character, the kill key all of them, the
// word-erase key the blanks and tabs at the end and the word before them;
// the end-of-input key hands the line over, or ends the input on an empty
// line; codes from 32 up and Tab are stored up to 127 characters (a bell for
// more), a tab shown as blanks to the next multiple of 8 columns; every
// other key ignored. Where a line ends, and after the last key, the echo is
// compared with the model's and the screen with the line: the echo rebuilds
// the stored line from the start, blanks after it, across row ends and
// scrolling.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/model/line_mode.hpp"
#include "console/pc_key.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/echo_check.hpp"
#include "fuzz/support/input.hpp"

namespace {

using console::LineMode;
using console::PcKey;
using Step = LineMode::Step;

constexpr std::size_t kLimit = 127;
constexpr int kColumns = console::ScreenModel::kColumns;
constexpr int kRows = console::ScreenModel::kRows;

// The plain model of one line: what it stores, the columns each character's
// echo takes, and what it echoes.
class ModelLine {
 public:
  ModelLine(console::LineEditKeys keys, int startColumn) : keys_(keys), startColumn_(startColumn) {}

  // The key's effect, as the line mode's step.
  Step take(const PcKey& key) {
    const std::uint8_t code = key.code;
    if (code == 0) {
      return Step::Editing;
    }
    if (code == 13 || code == 10) {
      echo += "<LE>";
      return Step::Line;
    }
    if (code == 8) {
      rubOut();
    } else if (code == keys_.kill) {
      while (!line.empty()) {
        rubOut();
      }
    } else if (code == keys_.wordErase) {
      const auto blank = [&] { return line.back() == ' ' || line.back() == '\t'; };
      while (!line.empty() && blank()) {
        rubOut();
      }
      while (!line.empty() && !blank()) {
        rubOut();
      }
    } else if (code == keys_.endOfInput) {
      return line.empty() ? Step::EndOfInput : Step::Pushed;
    } else if (code >= 32 || code == 9) {
      store(static_cast<char>(code));
    }
    return Step::Editing;
  }

  std::string line;
  std::string shown;  // the columns of the echo: characters, tabs as blanks
  std::size_t widest = 0;
  std::string echo;

 private:
  void store(char c) {
    if (line.size() == kLimit) {
      echo += '\a';
      return;
    }
    line += c;
    const std::size_t column = (static_cast<std::size_t>(startColumn_) + shown.size()) % kColumns;
    const std::size_t width = c == '\t' ? 8 - column % 8 : 1;
    widths_.push_back(width);
    shown += c == '\t' ? std::string(width, ' ') : std::string(1, c);
    echo += c == '\t' ? std::string(width, ' ') : std::string(1, c);
    widest = std::max(widest, shown.size());
  }
  void rubOut() {
    if (line.empty()) {
      return;
    }
    for (std::size_t k = 0; k < widths_.back(); ++k) {
      echo += "<L> <L>";
    }
    shown.resize(shown.size() - widths_.back());
    line.pop_back();
    widths_.pop_back();
  }

  console::LineEditKeys keys_;
  int startColumn_;
  std::vector<std::size_t> widths_;
};

// The step's name.
const char* name(Step s) {
  switch (s) {
    case Step::Editing:
      return "Editing";
    case Step::Line:
      return "Line";
    case Step::Pushed:
      return "Pushed";
    case Step::EndOfInput:
      return "EndOfInput";
  }
  return "?";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteStream bytes(data, size);
  console::LineEditKeys editKeys;
  editKeys.kill = bytes.next();
  editKeys.wordErase = bytes.next();
  editKeys.endOfInput = bytes.next();
  const int startColumn = bytes.next() % kColumns;
  const int startRow = bytes.next() % kRows;
  const auto input = [&] { return fuzz::shown(fuzz::asText(data, size)); };

  LineMode mode(editKeys);
  int lineNumber = 0;
  auto screen = std::make_unique<fuzz::EchoScreen>(kRows, startRow, startColumn);
  ModelLine want(editKeys, startColumn);
  // Compares the echo and the screen of the line so far with the model's.
  const auto checkEcho = [&](bool lineEnded) {
    FUZZ_EXPECT(screen->log == want.echo, "input \"" << input() << "\", line " << lineNumber
                                                     << ": echo \"" << fuzz::shown(screen->log)
                                                     << "\", expected \"" << fuzz::shown(want.echo)
                                                     << '"');
    fuzz::expectEchoShows(screen->model,
                          {startRow, startColumn, want.shown, want.widest, lineEnded},
                          fuzz::asText(data, size), lineNumber);
  };
  for (std::size_t k = 0; !bytes.empty(); ++k) {
    const std::uint8_t code = bytes.next();
    const PcKey key = code == 0 ? PcKey{0, bytes.next()} : PcKey{code, 0};
    const Step got = mode.take(key, *screen);
    const Step expected = want.take(key);
    FUZZ_EXPECT(got == expected && mode.line() == want.line,
                "input \"" << input() << "\", key " << k << ": " << name(got) << " \""
                           << fuzz::shown(mode.line()) << "\", expected " << name(expected) << " \""
                           << fuzz::shown(want.line) << '"');
    if (got != Step::Editing) {
      checkEcho(got == Step::Line);
      mode.clear();
      ++lineNumber;
      screen = std::make_unique<fuzz::EchoScreen>(kRows, startRow, startColumn);
      want = ModelLine(editKeys, startColumn);
    }
  }
  checkEcho(false);
  return 0;
}
