// The line input and the key wait of factor3. Every key the line input does
// not name is ignored without echo: the other control codes (Tab, Ctrl-C and
// every Ctrl combination), 127, the codes 128 to 255 (so no CP866 letter can
// be typed) and the extended keys other than Left Arrow.
#include "factor3/line_editor.hpp"

#include <string_view>

#include "console/pc_key.hpp"

namespace factor3 {

void LineEditor::eraseLast(std::string& line) {
  line.pop_back();
  screen_.cursorLeft();
  screen_.write(" ");
  screen_.cursorLeft();
}

std::optional<std::string> LineEditor::nextLine() {
  if (keysEnded_) {
    return std::nullopt;
  }
  std::string line;
  for (;;) {
    const std::optional<console::PcKey> key = keys_.readKey();
    if (!key) {
      keysEnded_ = true;
      screen_.lineEnd();
      if (line.empty()) {
        return std::nullopt;
      }
      return line;
    }
    const bool leftArrow = key->code == 0 && key->scan == console::scan::kLeft;
    if (key->code >= keys::kFirstStored && key->code <= keys::kLastStored) {
      if (line.size() < kMaxLength) {
        line += static_cast<char>(key->code);
        screen_.write(std::string_view(&line.back(), 1));
      }
    } else if (key->code == keys::kBackspace || leftArrow) {
      if (!line.empty()) {
        eraseLast(line);
      }
    } else if (key->code == keys::kEsc) {
      while (!line.empty()) {
        eraseLast(line);
      }
    } else if (key->code == keys::kEnter) {
      screen_.lineEnd();
      return line;
    }
  }
}

void waitForKey(console::Keyboard& keys) {
  while (!keys.pollKey(kKeyPollWait) && !keys.keysEnded()) {
  }
}

}  // namespace factor3
