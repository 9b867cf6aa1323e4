// The renderer: pure functions that turn the console's screen operations into
// terminal bytes while keeping the ScreenModel, so that what the terminal
// shows is always what the model holds. No I/O: the tests give operations and
// read the bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/escapes.hpp"
#include "console/screen_model.hpp"

namespace console::terminal {

// The SGR sequence of a colour choice.
std::string_view colourSequence(Colours colours);
// Appends the bytes that clear the screen in the colours, with a scrolling
// region of `regionRows` rows when it is above 0 (a window taller than the
// program's rows, whose rows below the 25 stay untouched), and clears the model.
void renderClear(ScreenModel& model, Colours colours, int regionRows, std::string& out);
// Appends the bytes that show CP866 writes and applies them to the model. The
// terminal's deferred wrap at its last column is replaced by the PC's
// immediate one: after a character in column 79 a CR LF follows at once.
void renderWrite(ScreenModel& model, std::string_view cp866, std::string& out);
// Applies a line that the terminal echoed in its line mode to the model: its
// characters from code 32 up, then Enter's line end when `endedByEnter`. Gives
// the line feeds that take the terminal's cursor down to the model's row: the
// terminal defers its wrap and wraps at its own width, so an echo that ends
// at column 80 (or, on a wider window, runs past it) leaves it rows short.
std::string followEcho(ScreenModel& model, std::string_view cp866, bool endedByEnter,
                       int windowColumns);
// Appends the bytes that move the cursor one column left, as the model does.
void renderCursorLeft(ScreenModel& model, std::string& out);
// The bytes that take the terminal back after a suspension: the colours, the
// scrolling region, the model's rows and cursor when `redraw` is set, and the
// cursor's visibility. A window of fewer than 25 rows (`windowRows`, 0 when
// unknown) gets the rows that end with the cursor's, as its scrolling left them.
std::string resumeSequence(const ScreenModel& model, bool redraw, std::optional<Colours> colours,
                           int regionRows, bool cursorHidden, int windowRows);

}  // namespace console::terminal
