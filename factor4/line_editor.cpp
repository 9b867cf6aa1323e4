// The line editor of factor4: the keys it acts on and their echo. Every key
// not named here (Ctrl-Z, the other control keys, function and cursor keys)
// is ignored without any echo.
#include "factor4/line_editor.hpp"

namespace factor4 {
namespace {

// Removing a character: back one column, blank it, back again. At the left
// edge of the screen the cursor does not move up, so a character standing at
// the end of the row above stays visible, though it is no longer in the line.
constexpr std::string_view kRubOut = "\b \b";

// Whether a key gives a character the line can store.
bool isCharacter(const console::PcKey& key) {
  return key.code >= 32;
}

}  // namespace

bool LineEditor::recallOne(std::string& line) {
  if (line.size() >= kMaxLength || line.size() >= previous_.size()) {
    return false;
  }
  const char c = previous_[line.size()];
  line += c;
  screen_.write(std::string_view(&c, 1));
  return true;
}

std::string LineEditor::handOver(const std::string& line) {
  previous_ = line;
  return line;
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
      return handOver(line);
    }
    if (isCharacter(*key)) {
      if (line.size() < kMaxLength) {
        line += static_cast<char>(key->code);
        screen_.write(std::string_view(&line.back(), 1));
      }
      continue;
    }
    switch (key->code) {
      case keys::kBackspace:
      case keys::kCtrlS:
        if (!line.empty()) {
          line.pop_back();
          screen_.write(kRubOut);
        }
        break;
      case keys::kEsc:
      case keys::kCtrlA:
        while (!line.empty()) {
          line.pop_back();
          screen_.write(kRubOut);
        }
        break;
      case keys::kCtrlD:
        recallOne(line);
        break;
      case keys::kCtrlF:
        while (recallOne(line)) {
        }
        break;
      case keys::kEnter:
        screen_.lineEnd();
        return handOver(line);
      default:
        break;
    }
  }
}

}  // namespace factor4
