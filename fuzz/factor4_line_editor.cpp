// Fuzz target of factor4's line editor. The first byte places the cursor
// (the column the prompt leaves it in); every further byte is a key of that
// code, and a 0 byte is an extended key whose scan code is the byte after it.
// Lines are read until the editor hands over nothing, each on a fresh screen
// model. Each line is compared with a plain model of the editing keys (its
// length within 126, the keys it took), its echo with the echo the model
// writes, and the screen with the line: where no removal stood at the left
// edge, the echo rebuilds the stored line from the start column and leaves
// blanks after it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/model/screen_model.hpp"
#include "console/testing/doubles.hpp"
#include "factor4/line_editor.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/echo_check.hpp"
#include "fuzz/support/input.hpp"

namespace {

using console::PcKey;

constexpr std::size_t kLimit = 126;
constexpr int kColumns = console::ScreenModel::kColumns;

// The plain model of the editing keys: one line, what it echoes, and the
// previous line for Ctrl-D and Ctrl-F.
struct ModelLine {
  std::optional<std::string> line;  // nullopt when the editor hands over nothing
  std::string echo;
  std::size_t keysTaken = 0;
  bool removedAtLeftEdge = false;
  std::size_t widest = 0;    // the longest the line ever was
  bool endedByKeys = false;  // the keys ran out before an Enter
};

// The model's next line from keys[from...], after `previous`, with the line
// starting in `startColumn`; nothing once the keys have ended a line.
ModelLine modelLine(const std::vector<PcKey>& keys, std::size_t from, const std::string& previous,
                    int startColumn, bool keysEnded) {
  ModelLine m;
  if (keysEnded) {
    return m;  // the end of the keys ended the last line: nothing more, no echo
  }
  std::string line;
  const auto remove = [&] {
    if ((startColumn + line.size()) % kColumns == 0) {
      m.removedAtLeftEdge = true;
    }
    line.pop_back();
    m.echo += "\b \b";
  };
  const auto recall = [&] {
    if (line.size() < kLimit && line.size() < previous.size()) {
      line += previous[line.size()];
      m.echo += line.back();
      return true;
    }
    return false;
  };
  for (std::size_t k = from;; ++k) {
    m.widest = std::max(m.widest, line.size());
    if (k == keys.size()) {
      m.keysTaken = k - from;
      m.endedByKeys = true;
      m.echo += "<LE>";
      if (!line.empty()) {
        m.line = line;
      }
      return m;
    }
    const PcKey key = keys[k];
    if (key.code >= 32) {
      if (line.size() < kLimit) {
        line += static_cast<char>(key.code);
        m.echo += line.back();
      }
    } else if (key.code == 8 || key.code == 19) {
      if (!line.empty()) {
        remove();
      }
    } else if (key.code == 27 || key.code == 1) {
      while (!line.empty()) {
        remove();
      }
    } else if (key.code == 4) {
      recall();
    } else if (key.code == 6) {
      while (recall()) {
      }
    } else if (key.code == 13) {
      m.keysTaken = k + 1 - from;
      m.echo += "<LE>";
      m.line = line;
      return m;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteStream bytes(data, size);
  const int startColumn = bytes.next() % kColumns;
  std::vector<PcKey> keys;
  while (!bytes.empty()) {
    const std::uint8_t code = bytes.next();
    keys.push_back(code == 0 ? PcKey{0, bytes.next()} : PcKey{code, 0});
  }
  const auto input = [&] { return fuzz::shown(fuzz::asText(data, size)); };

  console::testing::ScriptedKeys keyboard(keys);
  // Each line's echo goes to a fresh screen, put in the place of the last.
  fuzz::EchoScreen screen(console::ScreenModel::kRows, 0, startColumn);
  factor4::LineEditor editor(keyboard, screen);
  std::string previous;
  std::size_t taken = 0;
  bool keysEnded = false;
  for (int lineNumber = 0;; ++lineNumber) {
    const ModelLine want = modelLine(keys, taken, previous, startColumn, keysEnded);
    screen = fuzz::EchoScreen(console::ScreenModel::kRows, 0, startColumn);
    const std::optional<std::string> got = editor.nextLine();
    FUZZ_EXPECT(got == want.line, "input \"" << input() << "\", line " << lineNumber << ": \""
                                             << fuzz::shown(got.value_or("(none)"))
                                             << "\", expected \""
                                             << fuzz::shown(want.line.value_or("(none)")) << '"');
    FUZZ_EXPECT(!got || got->size() <= kLimit,
                "input \"" << input() << "\": a line of " << got->size() << " characters");
    FUZZ_EXPECT(keyboard.taken() - taken == want.keysTaken,
                "input \"" << input() << "\", line " << lineNumber << ": took "
                           << keyboard.taken() - taken << " keys, expected " << want.keysTaken);
    FUZZ_EXPECT(screen.log == want.echo, "input \"" << input() << "\", line " << lineNumber
                                                    << ": echo \"" << fuzz::shown(screen.log)
                                                    << "\", expected \"" << fuzz::shown(want.echo)
                                                    << '"');
    if (want.line && !want.removedAtLeftEdge) {
      // The line from the start column, blanks where longer lines stood, and
      // the cursor at the start of the row after the line's last one.
      const std::string& line = *want.line;
      for (std::size_t i = 0; i < std::max(line.size(), want.widest); ++i) {
        const std::size_t at = static_cast<std::size_t>(startColumn) + i;
        const int row = static_cast<int>(at / kColumns);
        const int column = static_cast<int>(at % kColumns);
        const auto shownCell = static_cast<char>(screen.model.cell(row, column));
        const char wanted = i < line.size() ? line[i] : ' ';
        FUZZ_EXPECT(shownCell == wanted,
                    "input \"" << input() << "\", line " << lineNumber << ": cell " << row << ','
                               << column << " shows \\x" << std::hex
                               << +static_cast<std::uint8_t>(shownCell) << ", expected \\x"
                               << +static_cast<std::uint8_t>(wanted));
      }
      const std::size_t end = static_cast<std::size_t>(startColumn) + line.size();
      const int endRow = static_cast<int>(end / kColumns) + 1;
      FUZZ_EXPECT(screen.model.row() == endRow && screen.model.column() == 0,
                  "input \"" << input() << "\", line " << lineNumber << ": cursor at "
                             << screen.model.row() << ',' << screen.model.column() << ", expected "
                             << endRow << ",0");
    }
    taken = keyboard.taken();
    keysEnded = keysEnded || want.endedByKeys;
    if (!got) {
      FUZZ_EXPECT(!editor.nextLine(),
                  "input \"" << input() << "\": a line after the end of the keys");
      return 0;
    }
    previous = *got;
  }
}
