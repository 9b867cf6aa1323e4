// The console's line mode: each key's effect on the stored line and its echo.
#include "console/model/line_mode.hpp"

#include <string_view>

namespace console {
namespace {

using keycode::kBackspace, keycode::kEnter;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;

// Whether a stored character separates words for the word-erase key.
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

void LineMode::clear() {
  line_.clear();
  widths_.clear();
}

void LineMode::store(std::uint8_t code, TextScreen& echo) {
  if (line_.size() >= kMaxLength) {
    echo.write("\a");
    return;
  }
  line_ += static_cast<char>(code);
  if (code == kTab) {
    const int width = kTabWidth - echo.cursorColumn() % kTabWidth;
    widths_.push_back(width);
    echo.write(std::string(static_cast<std::size_t>(width), ' '));
  } else {
    widths_.push_back(1);
    echo.write(std::string_view(&line_.back(), 1));
  }
}

void LineMode::rubOut(TextScreen& echo) {
  if (line_.empty()) {
    return;
  }
  // Back one column, a blank, back again, for each column of the echo; from
  // column 0 the cursor goes up to the end of the row above, where the
  // character stands.
  for (int k = 0; k < widths_.back(); ++k) {
    echo.cursorLeft();
    echo.write(" ");
    echo.cursorLeft();
  }
  line_.pop_back();
  widths_.pop_back();
}

LineMode::Step LineMode::take(const PcKey& key, TextScreen& echo) {
  const std::uint8_t code = key.code;
  if (code == 0) {
    return Step::Editing;  // function and cursor keys (and Ctrl-Break) edit nothing
  }
  if (code == kEnter || code == kLineFeed) {
    echo.lineEnd();
    return Step::Line;
  }
  if (code == kBackspace) {
    rubOut(echo);
    return Step::Editing;
  }
  if (code == keys_.kill) {
    while (!line_.empty()) {
      rubOut(echo);
    }
    return Step::Editing;
  }
  if (code == keys_.wordErase) {
    while (!line_.empty() && isBlank(line_.back())) {
      rubOut(echo);
    }
    while (!line_.empty() && !isBlank(line_.back())) {
      rubOut(echo);
    }
    return Step::Editing;
  }
  if (code == keys_.endOfInput) {
    return line_.empty() ? Step::EndOfInput : Step::Pushed;
  }
  if (code >= 32 || code == kTab) {
    store(code, echo);
  }
  return Step::Editing;
}

}  // namespace console
