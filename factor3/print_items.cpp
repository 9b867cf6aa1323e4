// The print items of factor3 over the console's text screen, which wraps a
// character written in column 79 to the next row on its own.
#include "factor3/print_items.hpp"

#include <cmath>

#include "dialogue/fixed_float.hpp"

namespace factor3 {

std::string numberText(float value) {
  // The shortest fixed form that reads back as the value: for the whole
  // numbers the program writes, exactly their digits.
  std::string text(1, value < 0.0f ? '-' : ' ');
  text += dialogue::shortestFixed(std::fabs(value));
  text += ' ';
  return text;
}

void PrintItems::textItem(std::string_view cp866) {
  if (screen_.cursorColumn() + static_cast<int>(cp866.size()) > console::TextScreen::kColumns) {
    lineEnd();
  }
  screen_.write(cp866);
}

void PrintItems::numberItem(float value) {
  textItem(numberText(value));
}

void PrintItems::zoneStep() {
  const int column = screen_.cursorColumn();
  const int blanks = kZoneWidth - column % kZoneWidth;
  if (column + blanks + kZoneWidth >= console::TextScreen::kColumns) {
    lineEnd();
  } else {
    screen_.write(std::string(static_cast<std::size_t>(blanks), ' '));
  }
}

void PrintItems::lineEnd() {
  screen_.lineEnd();
}

}  // namespace factor3
