// The screen as the console has shown it on a rendered terminal, and its
// redraw after the process resumed from a suspension or its window changed
// size: what the terminal was given (the model, its layout on the window, the
// colours, the scrolling region, the cursor's visibility, where the line
// being read began) and how it is given again.
#pragma once

#include <optional>

#include "console/model/screen_model.hpp"
#include "console/platform.hpp"
#include "console/settings.hpp"
#include "console/terminal/renderer.hpp"
#include "console/terminal/terminal_type.hpp"

namespace console {

// What the screen's terminal has been given.
struct ShownScreen {
  explicit ShownScreen(int scrollRows) : model(scrollRows) {}

  ScreenModel model;
  terminal::WindowLayout layout;
  Colours colours = Colours::TerminalDefault;  // of the last clear
  bool cleared = false;                        // the program owns the screen: it cleared it
  int regionRows = 0;                          // the scrolling region in force, 0: none
  bool cursorHidden = false;
  // Where the line being read began on the screen (its row, and the scrolls
  // so far, which move it up), while a line is read.
  struct LineStart {
    long row;
    long scrolls;
  };
  std::optional<LineStart> lineStart;
};

// The scrolling region a cleared screen needs on a window of `windowRows`:
// on a taller window the program's scrolling stays inside its own rows (a
// plain terminal has none); 0 for none.
int scrollRegionFor(const ShownScreen& shown, const terminal::TerminalType& type, int windowRows);

// Tells the platform whether the terminal's cursor stands after text in its
// row, when the screen is rendered.
void noteRow(const ShownScreen& shown, Platform& platform);

// After a resume or a new window size (`events` says which): puts back the
// terminal state, and the screen's rows, folded for the window, when the
// program owns the screen; else, after a suspension that gave the terminal
// back, writes the rows of the line being read (else the cursor's row) again
// on the terminal's fresh row. Nothing for a screen that is not rendered, or
// when neither event came.
void redraw(ShownScreen& shown, Platform& platform, const PlatformEvents& events);

}  // namespace console
