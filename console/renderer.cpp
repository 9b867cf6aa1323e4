// The renderer: each screen operation becomes the terminal bytes that show it,
// with the PC's immediate wrap after column 79 and its line ends, and the
// model follows every byte.
#include "console/renderer.hpp"

#include <algorithm>
#include <cstdint>

#include "console/cp866.hpp"

namespace console::terminal {

std::string_view colourSequence(Colours colours) {
  return colours == Colours::LightGreyOnBlack ? kSgrLightGrey : kSgrDefault;
}

namespace {
// Appends the bytes that blank the program's 25 rows and home the cursor: the
// whole screen, or on a window taller than the program's rows (a scrolling
// region is set) only the rows from the top to row 25, so the rows below
// keep what they showed.
void appendErase(int regionRows, std::string& out) {
  if (regionRows > 0) {
    out += kEraseTopRows;
    out += kHome;
  } else {
    out += kHome;
    out += kEraseScreen;
  }
}
}  // namespace

void renderClear(ScreenModel& model, Colours colours, int regionRows, std::string& out) {
  out += colourSequence(colours);
  if (regionRows > 0) {
    out += scrollRegionSequence(regionRows);
  }
  appendErase(regionRows, out);
  model.clear();
}

void renderWrite(ScreenModel& model, std::string_view cp866, std::string& out) {
  for (char c : cp866) {
    const auto code = static_cast<std::uint8_t>(c);
    switch (code) {
      case '\r':
        out += '\r';
        break;
      case '\n':
        // Output post-processing may turn LF into CR LF: harmless only in column 0.
        out += model.column() == 0 ? std::string_view("\n") : kIndex;
        break;
      case '\b':
        if (model.column() > 0) {
          out += '\b';
        }
        break;
      case '\a':
        out += '\a';
        break;
      default:
        appendUtf8(out, cp866Glyph(code));
        if (model.column() == ScreenModel::kColumns - 1) {
          out += "\r\n";
        }
        break;
    }
    model.put(code);
  }
}

std::string followEcho(ScreenModel& model, std::string_view cp866, bool endedByEnter,
                       int windowColumns) {
  const int start = model.column();
  int shown = 0;
  for (char c : cp866) {
    if (static_cast<std::uint8_t>(c) >= 0x20) {
      model.put(static_cast<std::uint8_t>(c));
      ++shown;
    }
  }
  if (!endedByEnter) {
    return {};
  }
  model.lineEnd();
  const int width = windowColumns > 0 ? windowColumns : ScreenModel::kColumns;
  if (width < ScreenModel::kColumns) {
    return {};  // a narrower window folds rows its own way
  }
  // Rows the PC moves down: one per 80 columns filled, and one for Enter. The
  // terminal wraps only before a character that no longer fits its width, and
  // the CR of Enter's echo cancels a wrap still pending.
  const int pcRows = (start + shown) / ScreenModel::kColumns + 1;
  const int terminalRows = shown > 0 ? (start + shown - 1) / width + 1 : 1;
  return std::string(static_cast<std::size_t>(std::max(0, pcRows - terminalRows)), '\n');
}

void renderCursorLeft(ScreenModel& model, std::string& out) {
  if (model.column() > 0) {
    out += '\b';
  } else if (model.row() > 0) {
    out += kUpToLastColumn;
  }
  model.cursorLeft();
}

std::string resumeSequence(const ScreenModel& model, bool redraw, std::optional<Colours> colours,
                           int regionRows, bool cursorHidden, int windowRows) {
  std::string out;
  if (colours) {
    out += colourSequence(*colours);
  }
  if (regionRows > 0) {
    out += kScrollRegionReset;
    out += scrollRegionSequence(regionRows);
  }
  if (redraw) {
    // A window of fewer rows shows what its own scrolling left in view: the
    // rows that end with the cursor's.
    const int shown =
        windowRows > 0 ? std::min(windowRows, ScreenModel::kRows) : ScreenModel::kRows;
    const int first = std::max(0, model.row() - (shown - 1));
    appendErase(regionRows, out);
    for (int r = first; r < first + shown; ++r) {
      const std::string text = model.rowText(r);
      if (!text.empty()) {
        out += cursorPositionSequence(r - first + 1, 1);
        for (char c : text) {
          appendUtf8(out, cp866Glyph(static_cast<std::uint8_t>(c)));
        }
      }
    }
    out += cursorPositionSequence(model.row() - first + 1, model.column() + 1);
  }
  if (cursorHidden) {
    out += kCursorHide;
  }
  return out;
}

}  // namespace console::terminal
