// ScreenModel: the PC teletype rules for writing, wrapping and scrolling.
#include "console/model/screen_model.hpp"

#include <algorithm>

namespace console {
namespace {

// Text enters through write, which hands each byte to put; put moves the cursor or stores a cell,
// and both LF and a filled last column end in lineFeed, which alone scrolls. These steps keep the
// cursor inside the grid, so put indexes it unchecked. rowText and rows build copies of the cells.
constexpr std::uint8_t kBlank = ' ';

}  // namespace

// Clamping keeps lineFeed's last-row index valid: 0 becomes 1, 30 becomes 25.
ScreenModel::ScreenModel(int scrollRows) : scrollRows_(std::clamp(scrollRows, 1, kRows)) {
  clear();
}

void ScreenModel::write(std::string_view cp866) {
  for (char c : cp866) {
    put(static_cast<std::uint8_t>(c));
  }
}

void ScreenModel::put(std::uint8_t code) {
  switch (code) {
    case '\r':
      column_ = 0;
      return;
    case '\n':
      lineFeed();
      return;
    case '\b':
      column_ = std::max(0, column_ - 1);
      return;
    case '\a':
      return;
    default:
      break;
  }
  cells_[row_][column_] = code;
  if (++column_ == kColumns) {
    column_ = 0;
    lineFeed();
  }
}

void ScreenModel::cursorLeft() {
  if (column_ > 0) {
    --column_;
  } else if (row_ > 0) {
    --row_;
    column_ = kColumns - 1;
  }
}

void ScreenModel::clear() {
  for (auto& r : cells_) {
    r.fill(kBlank);
  }
  row_ = 0;
  column_ = 0;
}

std::uint8_t ScreenModel::cell(int row, int column) const {
  return cells_[row][column];
}

std::string ScreenModel::rowText(int row, bool trimTrailingBlanks) const {
  const auto& r = cells_[row];
  std::string text(r.begin(), r.end());
  if (trimTrailingBlanks) {
    // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(static_cast<char>(kBlank)) + 1);
  }
  return text;
}

std::vector<std::string> ScreenModel::rows(bool trimTrailingBlanks) const {
  std::vector<std::string> all;
  for (int r = 0; r < kRows; ++r) {
    all.push_back(rowText(r, trimTrailingBlanks));
  }
  return all;
}

void ScreenModel::lineFeed() {
  if (row_ == scrollRows_ - 1) {
    // The target starts before the source, so the overlapping forward copy is sound; a one-row
    // area copies nothing.
    std::copy(cells_.begin() + 1, cells_.begin() + scrollRows_, cells_.begin());
    cells_[scrollRows_ - 1].fill(kBlank);
    ++scrollCount_;
  } else if (row_ < kRows - 1) {
    ++row_;
  }
}

}  // namespace console
