// The echo of a line editor, for the editor targets: a text screen that
// records every call as bytes (a line end as "<LE>", a move left as "<L>")
// into a log and also plays it on a screen model, and the check that the
// model shows what the stored line should look like. The check counts
// positions along the rows from the line's start, as the echo runs on
// through the row ends, and knows how far the screen must have scrolled when
// the echo passed the bottom of the scrolling area.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/model/screen_model.hpp"
#include "console/testing/doubles.hpp"
#include "console/text_screen.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/input.hpp"

namespace fuzz {

// A text screen whose calls go to a log and to a screen model.
class EchoScreen : public console::TextScreen {
 public:
  // A screen whose scrolling area is rows 0..scrollRows-1, the cursor at
  // (row, column) after a row of '>' up to it, as a prompt leaves it.
  EchoScreen(int scrollRows, int row, int column) : model(scrollRows) {
    console::testing::placeCursor(model, row, 0);
    model.write(std::string(static_cast<std::size_t>(column), '>'));
  }
  void write(std::string_view cp866) override {
    log += cp866;
    model.write(cp866);
  }
  void lineEnd() override {
    log += "<LE>";
    model.lineEnd();
  }
  void cursorLeft() override {
    log += "<L>";
    model.cursorLeft();
  }
  int cursorColumn() const override { return model.column(); }

  std::string log;
  console::ScreenModel model;
};

// What the screen should show of a line whose echo started at (row, column):
// `shown`, the columns its characters take, then blanks up to `widest`
// columns (the most the echo ever took), and the cursor right after `shown`,
// or at the start of the next row when a line end followed.
struct EchoLayout {
  int row = 0;
  int column = 0;
  std::string shown;
  std::size_t widest = 0;
  bool lineEnded = false;
};

// Fails, naming the input and the line, unless the screen shows the layout.
inline void expectEchoShows(const console::ScreenModel& model, const EchoLayout& want,
                            std::string_view input, int lineNumber) {
  // The failure message's start, written only when a check fails.
  const auto what = [&] {
    return "input \"" + shown(input) + "\", line " + std::to_string(lineNumber);
  };
  constexpr long kColumns = console::ScreenModel::kColumns;
  const long start = want.row * kColumns + want.column;
  const long widest = static_cast<long>(std::max(want.widest, want.shown.size()));
  const long end = start + static_cast<long>(want.shown.size());
  // The lowest row the cursor reached, counted as if the screen never scrolled.
  long lowest = (start + widest) / kColumns;
  if (want.lineEnded) {
    lowest = std::max(lowest, end / kColumns + 1);
  }
  const long scrolls = std::max(0L, lowest - (model.scrollRows() - 1));
  FUZZ_EXPECT(model.scrollCount() == scrolls, what()
                                                  << ": the screen scrolled " << model.scrollCount()
                                                  << " times, expected " << scrolls);
  for (long i = 0; i < widest; ++i) {
    const long at = start + i;
    const int row = static_cast<int>(at / kColumns - scrolls);
    const int column = static_cast<int>(at % kColumns);
    if (row < 0) {
      continue;  // scrolled off the top: longer than the editors' lines can be
    }
    const auto cell = static_cast<std::uint8_t>(model.cell(row, column));
    const auto wanted = static_cast<std::uint8_t>(
        i < static_cast<long>(want.shown.size()) ? want.shown[static_cast<std::size_t>(i)] : ' ');
    FUZZ_EXPECT(cell == wanted, what() << ": cell " << row << ',' << column << " shows \\x"
                                       << std::hex << +cell << ", expected \\x" << +wanted);
  }
  const int cursorRow =
      static_cast<int>((want.lineEnded ? end / kColumns + 1 : end / kColumns) - scrolls);
  const int cursorColumn = want.lineEnded ? 0 : static_cast<int>(end % kColumns);
  FUZZ_EXPECT(model.row() == cursorRow && model.column() == cursorColumn,
              what() << ": cursor at " << model.row() << ',' << model.column() << ", expected "
                     << cursorRow << ',' << cursorColumn);
}

}  // namespace fuzz
