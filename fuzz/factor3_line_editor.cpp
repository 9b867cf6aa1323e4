// Fuzz target of factor3's line input. The first byte places the cursor's
// column and the second its row in the 24-row text area (where the prompt
// leaves it); every further byte is a key of that code, and a 0 byte is an
// extended key whose scan code is the byte after it. Lines are read until the
// editor hands over nothing, each on a fresh screen. Each line is compared
// with a plain model of the keys (codes 32 to 126 stored up to 255
// characters, Backspace and Left Arrow erase the last one, Esc all of them,
// Enter ends the line, the end of the keys ends it as Enter does but an empty
// line is none, every other key ignored), its echo with the echo the model
// writes (a character, or left, blank, left for each erased one), and the
// screen with the line: the echo rebuilds the stored line from the start,
// blanks after it, across row ends and scrolling.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/pc_key.hpp"
#include "console/testing/doubles.hpp"
#include "factor3/line_editor.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/echo_check.hpp"
#include "fuzz/support/input.hpp"

namespace {

using console::PcKey;

constexpr std::size_t kLimit = 255;
constexpr int kTextRows = 24;

// The model's reading of one line from keys[from...].
struct ModelLine {
  std::optional<std::string> line;  // nullopt when the editor hands over nothing
  std::string echo;
  std::size_t keysTaken = 0;
  std::size_t widest = 0;    // the longest the line ever was
  bool endedByKeys = false;  // the keys ran out before an Enter
};

ModelLine modelLine(const std::vector<PcKey>& keys, std::size_t from) {
  ModelLine m;
  std::string line;
  const auto erase = [&] {
    line.pop_back();
    m.echo += "<L> <L>";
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
    if (key.code >= 32 && key.code <= 126) {
      if (line.size() < kLimit) {
        line += static_cast<char>(key.code);
        m.echo += line.back();
      }
    } else if (key.code == 8 || (key.code == 0 && key.scan == 75)) {
      if (!line.empty()) {
        erase();
      }
    } else if (key.code == 27) {
      while (!line.empty()) {
        erase();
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
  const int startColumn = bytes.next() % console::ScreenModel::kColumns;
  const int startRow = bytes.next() % kTextRows;
  std::vector<PcKey> keys;
  while (!bytes.empty()) {
    const std::uint8_t code = bytes.next();
    keys.push_back(code == 0 ? PcKey{0, bytes.next()} : PcKey{code, 0});
  }
  const auto input = [&] { return fuzz::shown(fuzz::asText(data, size)); };

  console::testing::ScriptedKeys keyboard(keys);
  std::size_t taken = 0;
  for (int lineNumber = 0;; ++lineNumber) {
    fuzz::EchoScreen screen(kTextRows, startRow, startColumn);
    factor3::LineEditor editor(keyboard, screen);
    const ModelLine want = modelLine(keys, taken);
    const std::optional<std::string> got = editor.nextLine();
    const auto what = [&] {
      return "input \"" + input() + "\", line " + std::to_string(lineNumber);
    };
    FUZZ_EXPECT(got == want.line, what() << ": \"" << fuzz::shown(got.value_or("(none)"))
                                         << "\", expected \""
                                         << fuzz::shown(want.line.value_or("(none)")) << '"');
    FUZZ_EXPECT(
        keyboard.taken() - taken == want.keysTaken,
        what() << ": took " << keyboard.taken() - taken << " keys, expected " << want.keysTaken);
    FUZZ_EXPECT(screen.log == want.echo, what()
                                             << ": echo \"" << fuzz::shown(screen.log)
                                             << "\", expected \"" << fuzz::shown(want.echo) << '"');
    fuzz::expectEchoShows(screen.model,
                          {startRow, startColumn, want.line.value_or(""), want.widest, true},
                          fuzz::asText(data, size), lineNumber);
    taken = keyboard.taken();
    if (want.endedByKeys) {
      const std::string logBefore = screen.log;
      FUZZ_EXPECT(!editor.nextLine() && screen.log == logBefore,
                  "input \"" << input() << "\": a line or an echo after the end of the keys");
      return 0;
    }
  }
}
