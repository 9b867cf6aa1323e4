// The renderer: pure functions that turn the console's screen operations into
// terminal bytes while keeping the ScreenModel and the window layout, so that
// what the terminal shows is always what the model holds, on a window of any
// size. No I/O: the tests give operations and window sizes and read the bytes.
//
// On a window narrower than 80 columns the renderer folds each model row
// itself at the window's width. After a character in the window's last column
// the model's cursor stands on the next fold, but the fold is begun (CR LF)
// only when a character goes there; meanwhile the cursor is said to be
// "past the edge", and whatever comes next is sent so that it does not
// depend on how the terminal defers its wrap: a move back is a move to the
// last column (CHA), a CR stays on the row. So erasing, moving left and line
// ends land on the cells the model means on every terminal, and a row exactly
// as wide as the window takes one window row. A model row takes as many
// window rows as its text and cursor reached; WindowLayout keeps that count.
//
// Every cell goes out in the terminal's character set (TerminalType), one
// byte a cell on a single-byte code page. A plain terminal (TERM=dumb) gets
// no escape sequence at all: the program's text in its character set, CR,
// LF, BEL, and BS for a move left where its cursor can make it. Its lines are
// not cut at 80 columns (such a display keeps or folds long lines itself), a
// clear, the colours, the cursor's visibility and a redraw send nothing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/model/screen_model.hpp"
#include "console/settings.hpp"
#include "console/terminal/escapes.hpp"
#include "console/terminal/terminal_type.hpp"

namespace console::terminal {

// How the model's rows lie on the window: the width rows are folded at, and
// the window rows each model row takes.
class WindowLayout {
 public:
  // A layout for a window `columns` wide (0 when unknown: 80), every row unfolded.
  explicit WindowLayout(int columns = ScreenModel::kColumns) {
    setColumns(columns);
    reset();
  }

  // Takes the window's width; the rows keep their counts until the next redraw.
  void setColumns(int columns);
  // The width rows are folded at: the window's, at most 80 (no folding).
  int width() const { return width_; }
  // Whether the window has columns beyond the program's 80.
  bool wider() const { return wider_; }
  // The colours the cells are written in, as the last clear or redraw set them.
  Colours colours() const { return colours_; }
  void setColours(Colours colours) { colours_ = colours; }
  // The window rows model row `row` takes.
  int folds(int row) const { return folds_[static_cast<std::size_t>(row)]; }
  // Makes every row take one window row (a cleared screen).
  void reset();
  // Records that the cursor or text reached `column` of `row`.
  void reach(int row, int column);
  // Whether the cursor stands past the window's last column, its fold not begun.
  bool pastEdge() const { return pastEdge_; }
  void setPastEdge(bool pastEdge) { pastEdge_ = pastEdge; }
  // The fold of a model row the terminal's cursor stands on, for the model's column.
  int cursorFold(int column) const { return column / width_ - (pastEdge_ ? 1 : 0); }
  // Whether the terminal's cursor stands after text in its window row.
  bool midRow(int column) const { return pastEdge_ || column % width_ != 0; }
  // Follows the model's scrolling: rows 1..scrollRows-1 move up one, the last is new.
  void scroll(int scrollRows);
  // Sets each row's count from the model's text and cursor, as a redraw lays them.
  void layOut(const ScreenModel& model);
  // The window row of a model row's first fold, counted from model row 0's.
  int startOf(int row) const;
  // On a plain terminal, whose lines are not cut at 80 columns: the column
  // of its cursor in its line, counted from the last line end.
  int lineColumn() const { return lineColumn_; }
  void setLineColumn(int column) { lineColumn_ = column; }

 private:
  int width_ = ScreenModel::kColumns;
  bool wider_ = false;
  Colours colours_ = Colours::TerminalDefault;
  std::array<int, ScreenModel::kRows> folds_{};
  bool pastEdge_ = false;
  int lineColumn_ = 0;
};

// The SGR sequence of a colour choice.
std::string_view colourSequence(Colours colours);
// Appends the bytes that clear the screen in the colours, with a scrolling
// region of `regionRows` rows when it is above 0 (a window taller than the
// program's rows), and clears the model; a plain terminal gets no byte. Only
// the 80 x 25 cells are blanked and coloured, each row by a count of cells:
// a wider or taller window keeps what the cells beyond showed.
void renderClear(ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                 Colours colours, int regionRows, std::string& out);
// Appends the bytes that show CP866 writes and applies them to the model. The
// terminal's deferred wrap is replaced by the PC's immediate one: after a
// character in column 79 a CR LF follows at once; a narrower window's fold
// comes with the next character. A plain terminal's line goes on. On a wider
// window a line end that scrolls the program's rows in colours of its own
// goes out in the terminal's default colours (most terminals fill the new
// row with the current background across the window's whole width), and the
// new row's 80 cells are then blanked in the program's colours.
void renderWrite(ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                 std::string_view cp866, std::string& out);
// Appends the bytes that move the cursor one column left, as the model does.
void renderCursorLeft(ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                      std::string& out);
// Appends the bytes that draw the whole screen anew from the model, folded at
// the layout's width, and put the cursor where the model has it, after
// blanking 80 columns of the window's top 25 rows (fewer on a shorter window)
// as a clear does. A window of fewer rows than the folded screen needs (its
// `windowRows`, 0 when unknown, or the scrolling region of `regionRows` of a
// taller one) gets the rows that end with the cursor's, as its own scrolling
// would have left them. A plain terminal cannot be drawn anew: it gets no byte.
void renderScreen(const ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                  int regionRows, int windowRows, std::string& out);
// Appends the bytes that write the model's rows from `fromRow` down to the
// cursor's again, from the start of the terminal's current row (a fresh one,
// after a suspension whose restore ended the row and the shell's lines
// below), folded at the layout's width, and put the cursor where the model
// has it in them: how a screen the program does not own shows the line it
// is reading again. Nothing when the cursor stands at the start of an empty
// row. A plain terminal gets the text, one line, and BS to the cursor.
void renderRowsAgain(const ScreenModel& model, WindowLayout& layout, const TerminalType& type,
                     int fromRow, std::string& out);
// Whether the terminal's cursor stands after text in its row (its line, on a
// plain terminal), so that a line end must come before the shell's prompt.
bool cursorAfterText(const ScreenModel& model, const WindowLayout& layout,
                     const TerminalType& type);

// The bytes that show or hide the text cursor (a plain terminal is never sent
// them: the caller asks only for a terminal that takes escape sequences).
std::string_view cursorVisibility(bool visible);

// What the terminal must be given again after a suspension or a new window size.
struct Refresh {
  bool redraw = false;                            // the program owns the screen (it cleared it)
  std::optional<Colours> colours = std::nullopt;  // the colours to set again
  bool regionWasSet = false;                      // a scrolling region was in force: reset it
  int regionRows = 0;                             // the scrolling region to set now (0: none)
  bool cursorHidden = false;
  int windowRows = 0;  // the window's rows, 0 when unknown
};
// The bytes that take the terminal back: the colours, the scrolling region,
// the model's rows and cursor when `redraw` is set, and the cursor's
// visibility; none for a plain terminal.
std::string refreshSequence(const ScreenModel& model, WindowLayout& layout,
                            const TerminalType& type, const Refresh& r);

}  // namespace console::terminal
