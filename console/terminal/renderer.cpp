// The renderer: each screen operation becomes the terminal bytes that show it,
// with the PC's immediate wrap after column 79, the fold at a narrower
// window's edge, and the PC's line ends, every cell in the terminal's
// character set; the model and the layout follow every byte. A plain
// terminal has a path of its own, which sends no escape sequence.
#include "console/terminal/renderer.hpp"

#include <algorithm>
#include <cstdint>

namespace console::terminal {

namespace {

constexpr int kLastColumn = ScreenModel::kColumns - 1;

}  // namespace

void WindowLayout::setColumns(int columns) {
  width_ = columns > 0 ? std::min(columns, ScreenModel::kColumns) : ScreenModel::kColumns;
  wider_ = columns > ScreenModel::kColumns;
}

void WindowLayout::reset() {
  folds_.fill(1);
  pastEdge_ = false;
}

void WindowLayout::reach(int row, int column) {
  int& folds = folds_[static_cast<std::size_t>(row)];
  folds = std::max(folds, column / width_ + 1);
}

void WindowLayout::scroll(int scrollRows) {
  std::copy(folds_.begin() + 1, folds_.begin() + scrollRows, folds_.begin());
  folds_[static_cast<std::size_t>(scrollRows - 1)] = 1;
}

void WindowLayout::layOut(const ScreenModel& model) {
  // A cursor at the start of a fold is drawn past the edge of the fold before.
  pastEdge_ = model.column() > 0 && model.column() % width_ == 0;
  for (int r = 0; r < ScreenModel::kRows; ++r) {
    int reached = static_cast<int>(model.rowText(r).size());
    if (r == model.row()) {
      reached = std::max(reached, model.column() + (pastEdge_ ? 0 : 1));
    }
    folds_[static_cast<std::size_t>(r)] = reached > 0 ? (reached - 1) / width_ + 1 : 1;
  }
}

int WindowLayout::startOf(int row) const {
  int start = 0;
  for (int r = 0; r < row; ++r) {
    start += folds_[static_cast<std::size_t>(r)];
  }
  return start;
}

std::string_view colourSequence(Colours colours) {
  return colours == Colours::LightGreyOnBlack ? kSgrLightGrey : kSgrDefault;
}

namespace {
// Appends the bytes that blank the program's area, 80 columns of the top
// `rows` window rows, and home the cursor. Each row is blanked by a count of
// cells, never to the end of the row or of the screen: a wider or taller
// window keeps what its cells beyond the 80 x 25 showed, in their own colours.
// A row below a shorter window's bottom is its bottom row again, so `rows`
// may exceed the window's.
void appendErase(int rows, std::string& out) {
  for (int r = 1; r <= rows; ++r) {
    out += cursorPositionSequence(r, 1);
    out += eraseCharactersSequence(ScreenModel::kColumns);
  }
  out += kHome;
}
}  // namespace

void renderClear(ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                 Colours colours, int regionRows, std::string& out) {
  if (type.plain) {
    // The display keeps what it showed; the program's rows follow it.
    model.clear();
    layout.reset();
    return;
  }
  out += colourSequence(colours);
  if (regionRows > 0) {
    out += scrollRegionSequence(regionRows);
  }
  appendErase(ScreenModel::kRows, out);
  model.clear();
  layout.reset();
  layout.setColours(colours);
}

namespace {

// Begins the fold the cursor stands past the edge of.
void beginFold(ScreenModel& model, WindowLayout& layout, std::string& out) {
  if (layout.pastEdge()) {
    out += "\r\n";
    layout.setPastEdge(false);
    layout.reach(model.row(), model.column());
  }
}

// Moves one column left from the start of a fold: from past the edge, onto
// the last column; else up a window row to it.
void leftFromFoldStart(WindowLayout& layout, std::string& out) {
  if (!layout.pastEdge()) {
    out += cursorUpSequence(1);
  }
  out += columnSequence(layout.width());
  layout.setPastEdge(false);
}

// Appends the BS that moves a plain terminal's cursor one column left, when
// it stands after text in its line: a move back over a line end cannot be made.
void plainLeft(WindowLayout& layout, std::string& out) {
  if (layout.lineColumn() > 0) {
    out += '\b';
    layout.setLineColumn(layout.lineColumn() - 1);
  }
}

// Whether a line end that scrolled the model must keep the program's colours
// off the cells beyond column 80 of a wider window.
bool colouredScroll(const WindowLayout& layout, bool scrolled) {
  return scrolled && layout.wider() && layout.colours() != Colours::TerminalDefault;
}

// After such a line end, sent in the default colours: the program's colours
// again, and the new row's 80 cells blanked in them, the cursor kept in `column`.
void colourNewRow(const WindowLayout& layout, int column, std::string& out) {
  out += colourSequence(layout.colours());
  out += '\r';
  out += eraseCharactersSequence(ScreenModel::kColumns);
  if (column > 0) {
    out += columnSequence(column + 1);
  }
}

// renderWrite for a plain terminal: the characters in its character set and
// the PC's control bytes as they are; nothing is inserted at column 80.
void plainWrite(ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                std::string_view cp866, std::string& out) {
  for (char c : cp866) {
    const auto code = static_cast<std::uint8_t>(c);
    const int column = model.column();
    model.put(code);
    switch (code) {
      case '\r':
      case '\n':
        out += c;
        layout.setLineColumn(0);
        break;
      case '\b':
        if (column > 0) {
          plainLeft(layout, out);
        }
        break;
      case '\a':
        out += c;
        break;
      default:
        type.charset.appendGlyph(out, code);
        layout.setLineColumn(layout.lineColumn() + 1);
        break;
    }
  }
}

}  // namespace

void renderWrite(ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                 std::string_view cp866, std::string& out) {
  if (type.plain) {
    plainWrite(model, layout, type, cp866, out);
    return;
  }
  const int width = layout.width();
  for (char c : cp866) {
    const auto code = static_cast<std::uint8_t>(c);
    const bool character = code != '\r' && code != '\n' && code != '\b' && code != '\a';
    if (character || code == '\n') {
      beginFold(model, layout, out);
    }
    const int row = model.row();
    const int column = model.column();
    const long scrolls = model.scrollCount();
    model.put(code);
    const bool scrolled = model.scrollCount() != scrolls;
    switch (code) {
      case '\r':
        // From a fold's row, back up to the model row's first.
        if (const int fold = layout.cursorFold(column); fold > 0) {
          out += cursorUpSequence(fold);
        }
        out += '\r';
        layout.setPastEdge(false);
        break;
      case '\n':
        if (model.row() == row && !scrolled) {
          break;  // the bottom row below the scrolling area: the cursor stays
        }
        // Down past the rest of this model row's folds to the same fold of
        // the next. Output post-processing may turn LF into CR LF: harmless
        // only in a window row's column 0.
        if (colouredScroll(layout, scrolled)) {
          out += kSgrDefault;
        }
        for (int k = 0; k < layout.folds(row); ++k) {
          out += column % width == 0 ? std::string_view("\n") : kIndex;
        }
        if (colouredScroll(layout, scrolled)) {
          colourNewRow(layout, column, out);
        }
        if (scrolled) {
          layout.scroll(model.scrollRows());
        }
        layout.reach(model.row(), column);
        break;
      case '\b':
        if (column > 0 && column % width == 0) {
          leftFromFoldStart(layout, out);
        } else if (column > 0) {
          out += '\b';
        }
        break;
      case '\a':
        out += '\a';
        break;
      default:
        type.charset.appendGlyph(out, code);
        layout.reach(row, column);
        if (column == kLastColumn) {
          if (colouredScroll(layout, scrolled)) {
            out += kSgrDefault;
          }
          out += "\r\n";  // the PC's wrap, at once
          if (colouredScroll(layout, scrolled)) {
            colourNewRow(layout, 0, out);
          }
          if (scrolled) {
            layout.scroll(model.scrollRows());
          }
          layout.reach(model.row(), 0);
        } else if ((column + 1) % width == 0) {
          layout.setPastEdge(true);
        }
        break;
    }
  }
}

void renderCursorLeft(ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                      std::string& out) {
  const int width = layout.width();
  const int column = model.column();
  if (type.plain) {
    // Across the PC's wrap too: the display's line goes on there.
    if (column > 0 || model.row() > 0) {
      plainLeft(layout, out);
    }
  } else if (column > 0 && column % width == 0) {
    leftFromFoldStart(layout, out);
  } else if (column > 0) {
    out += '\b';
  } else if (model.row() > 0) {
    // Up to the fold that holds column 79 of the row above.
    const int up = std::max(1, layout.folds(model.row() - 1) - kLastColumn / width);
    out += cursorUpSequence(up);
    out += columnSequence(kLastColumn % width + 1);
  }
  model.cursorLeft();
}

void renderScreen(const ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                  int regionRows, int windowRows, std::string& out) {
  if (type.plain) {
    return;
  }
  layout.layOut(model);
  const int width = layout.width();
  const int lastRow = ScreenModel::kRows - 1;
  const int total = layout.startOf(lastRow) + layout.folds(lastRow);
  const int cursorLine = layout.startOf(model.row()) + layout.cursorFold(model.column());
  const int windowOrAll = windowRows > 0 ? windowRows : ScreenModel::kRows;
  const int shown = regionRows > 0 ? regionRows : windowOrAll;
  // A window too short for every row shows what its own scrolling left in
  // view: the rows that end with the cursor's.
  const int first = total <= shown ? 0 : std::max(0, cursorLine - (shown - 1));
  appendErase(std::min(windowOrAll, ScreenModel::kRows), out);
  for (int r = 0; r <= lastRow; ++r) {
    const std::string text = model.rowText(r);
    const int start = layout.startOf(r);
    for (int k = 0; k < layout.folds(r); ++k) {
      const int line = start + k;
      const auto from = static_cast<std::size_t>(k * width);
      if (line < first || line >= first + shown || from >= text.size()) {
        continue;
      }
      out += cursorPositionSequence(line - first + 1, 1);
      for (char c : text.substr(from, static_cast<std::size_t>(width))) {
        type.charset.appendGlyph(out, static_cast<std::uint8_t>(c));
      }
    }
  }
  const int cursorColumn = layout.pastEdge() ? width : model.column() % width + 1;
  out += cursorPositionSequence(cursorLine - first + 1, cursorColumn);
}

void renderRowsAgain(const ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                     int fromRow, std::string& out) {
  const int row = model.row();
  fromRow = std::clamp(fromRow, 0, row);
  if (fromRow == row && model.column() == 0 && model.rowText(row).empty()) {
    return;
  }
  const auto glyphs = [&](std::string_view cp866) {
    for (char c : cp866) {
      type.charset.appendGlyph(out, static_cast<std::uint8_t>(c));
    }
  };
  out += '\r';
  if (type.plain) {
    // One line, as the PC's wrap is not shown there: the rows above whole,
    // the cursor's up to the cursor, then back over what stands after it.
    for (int r = fromRow; r < row; ++r) {
      glyphs(model.rowText(r, false));
    }
    std::string text = model.rowText(row);
    const auto column = static_cast<std::size_t>(model.column());
    if (text.size() < column) {
      text.resize(column, ' ');
    }
    glyphs(text);
    out.append(text.size() - column, '\b');
    layout.setLineColumn((row - fromRow) * ScreenModel::kColumns + model.column());
    return;
  }
  layout.layOut(model);
  const int width = layout.width();
  for (int r = fromRow; r <= row; ++r) {
    const std::string text = model.rowText(r);
    for (int k = 0; k < layout.folds(r); ++k) {
      if (r > fromRow || k > 0) {
        out += "\r\n";
      }
      const auto from = static_cast<std::size_t>(k * width);
      if (from < text.size()) {
        glyphs(std::string_view(text).substr(from, static_cast<std::size_t>(width)));
      }
    }
  }
  // From the last fold written, up to the cursor's fold and over to its column.
  if (const int up = layout.folds(row) - 1 - layout.cursorFold(model.column()); up > 0) {
    out += cursorUpSequence(up);
  }
  out += columnSequence(layout.pastEdge() ? width : model.column() % width + 1);
}

bool cursorAfterText(const ScreenModel& model, const WindowLayout& layout,
                     const TerminalType& type) {
  return type.plain ? layout.lineColumn() > 0 : layout.midRow(model.column());
}

std::string refreshSequence(const ScreenModel& model, WindowLayout& layout,
                            const TerminalType& type, const Refresh& r) {
  std::string out;
  if (type.plain) {
    return out;
  }
  if (r.colours) {
    out += colourSequence(*r.colours);
    layout.setColours(*r.colours);
  }
  if (r.regionWasSet || r.regionRows > 0) {
    out += kScrollRegionReset;
  }
  if (r.regionRows > 0) {
    out += scrollRegionSequence(r.regionRows);
  }
  if (r.redraw) {
    renderScreen(model, layout, type, r.regionRows, r.windowRows, out);
  }
  if (r.cursorHidden) {
    out += kCursorHide;
  }
  return out;
}

std::string_view cursorVisibility(bool visible) {
  return visible ? kCursorShow : kCursorHide;
}

}  // namespace console::terminal
