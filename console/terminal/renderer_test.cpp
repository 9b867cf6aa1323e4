// The renderer as pure functions: screen operations in, terminal bytes and
// the model out.
#include "console/terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/model/screen_model.hpp"
#include "console/testing/doubles.hpp"

namespace console {
namespace {

const std::string k80(80, 'x');

// A terminal that takes escape sequences and speaks UTF-8.
const terminal::TerminalType kXterm{};

// The bytes that blank 80 columns of the top `rows` window rows, each by a
// count of cells, then home the cursor.
std::string erased(int rows) {
  std::string out;
  for (int r = 1; r <= rows; ++r) {
    out += "\x1b[" + std::to_string(r) + ";1H\x1b[80X";
  }
  return out + "\x1b[H";
}

TEST(Renderer, WritesTerminalBytesForCp866Writes) {
  struct Case {
    const char* name;
    std::string before;  // written first, its bytes not checked
    std::string write;
    std::string bytes;
  };
  const Case cases[] = {
      {"the PC's immediate wrap after column 79", "", k80 + "\r\n", k80 + "\r\n" + "\r" + "\n"},
      {"no wrap inserted before column 79", "", k80.substr(1) + "\r\n", k80.substr(1) + "\r\n"},
      {"CP866 letters as UTF-8", "", "\xa2\x86\xc9", "вЖ╔"},
      {"control codes as PC glyphs", "", "\x01\x1b\x7f", "☺←⌂"},
      {"LF in mid-row moves down without a CR", "ab", "\n", std::string(terminal::kIndex)},
      {"BS in column 0 sends nothing", "", "\b", ""},
      {"BS in mid-row", "ab", "\b", "\b"},
      {"BEL", "", "\a", "\a"},
  };
  for (const Case& c : cases) {
    ScreenModel m;
    terminal::WindowLayout layout;
    std::string ignored;
    terminal::renderWrite(m, layout, kXterm, c.before, ignored);
    std::string out;
    terminal::renderWrite(m, layout, kXterm, c.write, out);
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

TEST(Renderer, CursorLeftFollowsTheModel) {
  ScreenModel m;
  terminal::WindowLayout layout;
  std::string out;
  terminal::renderCursorLeft(m, layout, kXterm, out);
  EXPECT_EQ(out, "");  // row 0, column 0: stays
  terminal::renderWrite(m, layout, kXterm, "ab\r\n", out);
  out.clear();
  terminal::renderCursorLeft(m, layout, kXterm, out);
  EXPECT_EQ(out, "\x1b[A\x1b[80G");  // one row up, column 80
  EXPECT_EQ(m.column(), 79);
  out.clear();
  terminal::renderCursorLeft(m, layout, kXterm, out);
  EXPECT_EQ(out, "\b");
}

// On a window of any width: what the renderer sends for writes and moves
// left. Narrower than 80 columns it folds each row itself at the window's
// edge: after a character in the last column the fold (CR LF) comes with the
// next character, a move back is a move to the last column, and a move left
// from a fold's start goes up a row to it; none of it depends on how the
// terminal defers its wrap. Wider, or of unknown width, only the PC's wrap
// after column 79 is sent.
TEST(Renderer, FoldsRowsAtTheWindowsWidth) {
  struct Case {
    const char* name;
    int columns;         // the window's width, 0 when unknown
    std::string before;  // written first, its bytes not checked
    std::string write;   // then written; "<" stands for a move left
    std::string bytes;
    int row, column;  // the model's cursor afterwards
  };
  const std::string x59(59, 'x'), x60(60, 'x'), x65(65, 'x');
  const std::string up = "\x1b[A", toColumn60 = "\x1b[60G";
  const std::string ind(terminal::kIndex);
  const Case cases[] = {
      {"a character in the window's last column: the fold waits", 60, x59, "y", "y", 0, 60},
      {"the next character begins the fold", 60, x60, "y", "\r\ny", 0, 61},
      {"a row as wide as the window and a line end take one window row", 60, x60, "\r\n", "\r\n", 1,
       0},
      {"BS past the edge goes to the window's last column", 60, x60, "\b", toColumn60, 0, 59},
      {"BS from a begun fold goes up to the last column", 60, x60 + "y\b", "\b", up + toColumn60, 0,
       59},
      {"an erase after a character in column 60 blanks that character", 60, x59, "y\b \b",
       "y" + toColumn60 + " " + toColumn60, 0, 59},
      {"an 80-character row and a line end leave an empty row", 60, "", k80 + "\r\n",
       x60 + "\r\n" + std::string(20, 'x') + "\r\n\r\n", 2, 0},
      {"CR from a fold goes back to the model row's first window row", 60, x65, "\r", up + "\r", 0,
       0},
      {"LF in a fold moves down past the row's folds", 60, x65, "\n", ind + ind, 1, 65},
      {"then the next row is folded there too", 60, x65 + "\n", "\r", up + "\r", 1, 0},
      {"LF past the edge begins the fold first", 60, x60, "\n", "\r\n\n\n", 1, 60},
      {"a move left from column 0 goes up to column 79's fold", 40, k80, "<", up + "\x1b[40G", 0,
       79},
      {"a move left past the edge", 60, x60, "<", toColumn60, 0, 59},
      {"a move left inside a fold", 60, x65, "<", "\b", 0, 64},
      {"a wider window: only the PC's wrap", 120, "", k80 + "y", k80 + "\r\n" + "y", 1, 1},
      {"a window of unknown width is taken as 80 columns", 0, x59, "y", "y", 0, 60},
      {"a folded row scrolls off as the window rows it took", 60, std::string(24, '\n'),
       x65 + "\r\n", x60 + "\r\n" + "xxxxx" + up + "\r\n\n", 24, 0},
  };
  for (const Case& c : cases) {
    ScreenModel m;
    terminal::WindowLayout layout(c.columns);
    std::string ignored;
    terminal::renderWrite(m, layout, kXterm, c.before, ignored);
    std::string out;
    if (c.write == "<") {
      terminal::renderCursorLeft(m, layout, kXterm, out);
    } else {
      terminal::renderWrite(m, layout, kXterm, c.write, out);
    }
    EXPECT_EQ(out, c.bytes) << c.name;
    EXPECT_EQ(std::pair(m.row(), m.column()), std::pair(c.row, c.column)) << c.name;
  }
}

// A redraw on a narrow window folds every row as the writes did, and a
// window too short for the folded rows shows those that end with the
// cursor's; a taller window's scrolling region bounds the rows drawn.
TEST(Renderer, RedrawFoldsTheModelsRowsForTheWindow) {
  struct Case {
    const char* name;
    int columns;
    terminal::Refresh refresh;
    std::string bytes;
  };
  const std::string x60(60, 'x'), x20(20, 'x');
  const Case cases[] = {
      {"every fold of a row on its own window row", 60,
       terminal::Refresh{.redraw = true, .windowRows = 20},
       erased(20) + "\x1b[1;1Htop\x1b[2;1H" + x60 + "\x1b[3;1H" + x20 + "\x1b[5;1Hab\x1b[5;3H"},
      {"a short window: the folded rows that end with the cursor's", 60,
       terminal::Refresh{.redraw = true, .windowRows = 3},
       erased(3) + "\x1b[1;1H" + x20 + "\x1b[3;1Hab\x1b[3;3H"},
      {"the scrolling region of a taller window, set anew", 60,
       terminal::Refresh{.redraw = true, .regionWasSet = true, .regionRows = 25, .windowRows = 40},
       std::string(terminal::kScrollRegionReset) + "\x1b[1;25r" + erased(25) +
           "\x1b[1;1Htop\x1b[2;1H" + x60 + "\x1b[3;1H" + x20 + "\x1b[5;1Hab\x1b[5;3H"},
      {"a window grown wide again: one row each", 100,
       terminal::Refresh{.redraw = true, .regionWasSet = true, .windowRows = 25},
       std::string(terminal::kScrollRegionReset) + erased(25) + "\x1b[1;1Htop\x1b[2;1H" + k80 +
           "\x1b[4;1Hab\x1b[4;3H"},
  };
  for (const Case& c : cases) {
    ScreenModel m;
    m.write("top\r\n" + k80 + "\r\nab");
    terminal::WindowLayout layout(c.columns);
    EXPECT_EQ(terminal::refreshSequence(m, layout, kXterm, c.refresh), c.bytes) << c.name;
  }
}

// A cursor at the start of a fold is drawn past the edge of the fold before,
// as the writes left it: the next character begins the fold, a move back
// lands on the last column.
TEST(Renderer, RedrawPutsACursorAtAFoldsStartPastTheEdge) {
  const std::string x60(60, 'x');
  ScreenModel m;
  m.write(x60);
  terminal::WindowLayout layout(60);
  const terminal::Refresh redraw{.redraw = true, .windowRows = 20};
  EXPECT_EQ(terminal::refreshSequence(m, layout, kXterm, redraw),
            erased(20) + "\x1b[1;1H" + x60 + "\x1b[1;60H");
  std::string out;
  terminal::renderCursorLeft(m, layout, kXterm, out);
  EXPECT_EQ(out, "\x1b[60G");
  m.write("y");  // over the last x, the cursor past the edge again
  EXPECT_EQ(terminal::refreshSequence(m, layout, kXterm, redraw),
            erased(20) + "\x1b[1;1H" + x60.substr(1) + "y\x1b[1;60H");
  out.clear();
  terminal::renderWrite(m, layout, kXterm, "z", out);
  EXPECT_EQ(out, "\r\nz");
}

// A clear and a redraw blank and colour the program's 80 x 25 cells and no
// other, by a count of cells in each row: a wider or taller window keeps
// what its cells beyond showed, on every terminal (no erase to the end of a
// row or of the screen, whose reach would depend on the window). A scrolling
// region means a taller window; factor3's region of 24 rows still has its
// 25th row blanked.
TEST(Renderer, ClearAndRedrawBlankOnlyTheProgramsCells) {
  struct Case {
    const char* name;
    int scrollRows;  // the model's
    bool redraw;     // a redraw after a resume, else a clear
    int columns;
    terminal::Refresh refresh;  // its colours and region also those of a clear
    std::string bytes;
  };
  const std::string grey = "\x1b[0;37;40m";
  const std::string reset(terminal::kScrollRegionReset);
  const Case cases[] = {
      {"a clear under factor3's region on a taller window", 24, false, 120,
       terminal::Refresh{.colours = Colours::LightGreyOnBlack, .regionRows = 24},
       grey + "\x1b[1;24r" + erased(25)},
      {"a clear in the default colours, no region", 25, false, 0,
       terminal::Refresh{.colours = Colours::TerminalDefault}, "\x1b[0m" + erased(25)},
      {"a redraw of 120 x 30 under a region of 25", 25, true, 120,
       terminal::Refresh{.redraw = true,
                         .colours = Colours::TerminalDefault,
                         .regionWasSet = true,
                         .regionRows = 25,
                         .windowRows = 30},
       "\x1b[0m" + reset + "\x1b[1;25r" + erased(25) + "\x1b[1;1Hjunk\x1b[1;5H"},
      {"a redraw of 120 x 30 under factor3's region of 24", 24, true, 120,
       terminal::Refresh{.redraw = true,
                         .colours = Colours::LightGreyOnBlack,
                         .regionWasSet = true,
                         .regionRows = 24,
                         .windowRows = 30},
       grey + reset + "\x1b[1;24r" + erased(25) + "\x1b[1;1Hjunk\x1b[1;5H"},
      {"a redraw of a window only wider", 25, true, 120,
       terminal::Refresh{.redraw = true, .colours = Colours::TerminalDefault, .windowRows = 25},
       "\x1b[0m" + erased(25) + "\x1b[1;1Hjunk\x1b[1;5H"},
  };
  for (const Case& c : cases) {
    ScreenModel m(c.scrollRows);
    terminal::WindowLayout layout(c.columns);
    m.write("junk");
    std::string out;
    if (c.redraw) {
      out = terminal::refreshSequence(m, layout, kXterm, c.refresh);
      EXPECT_EQ(m.rowText(0), "junk") << c.name;
    } else {
      terminal::renderClear(m, layout, kXterm, *c.refresh.colours, c.refresh.regionRows, out);
      EXPECT_EQ(m.rowText(0), "") << c.name;
    }
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

// On a wider window a line end that scrolls the program's rows in colours of
// its own goes out in the default colours, so that a terminal that fills the
// new row with the current background does not paint the cells beyond column
// 80; the new row's 80 cells are then blanked in the program's colours, the
// cursor kept. In the default colours, on a window of 80 columns or fewer
// (whose new row is the program's own) and without a scroll, nothing is added.
TEST(Renderer, AScrollOnAWiderWindowKeepsTheColoursInsideTheProgramsCells) {
  struct Case {
    const char* name;
    int columns;
    Colours colours;
    std::string before;  // written after 23 line ends, on factor3's last text row
    std::string write;
    std::string bytes;
  };
  const std::string x79(79, 'x');
  const std::string grey = "\x1b[0;37;40m", plain = "\x1b[0m";
  const std::string ind(terminal::kIndex);
  const Case cases[] = {
      {"a line feed in mid-row", 120, Colours::LightGreyOnBlack, "ab", "\n",
       plain + ind + grey + "\r\x1b[80X\x1b[3G"},
      {"a line end", 120, Colours::LightGreyOnBlack, "ab", "\r\n",
       "\r" + plain + "\n" + grey + "\r\x1b[80X"},
      {"the PC's wrap after column 79", 120, Colours::LightGreyOnBlack, x79, "y",
       "y" + plain + "\r\n" + grey + "\r\x1b[80X"},
      {"the default colours", 120, Colours::TerminalDefault, x79, "y", "y\r\n"},
      {"a window of 80 columns", 80, Colours::LightGreyOnBlack, x79, "y", "y\r\n"},
      {"no scroll", 120, Colours::LightGreyOnBlack, "ab\b", "\b", "\b"},
  };
  for (const Case& c : cases) {
    ScreenModel m(24);
    terminal::WindowLayout layout(c.columns);
    std::string ignored;
    terminal::renderClear(m, layout, kXterm, c.colours, 24, ignored);
    terminal::renderWrite(m, layout, kXterm, std::string(23, '\n') + c.before, ignored);
    std::string out;
    terminal::renderWrite(m, layout, kXterm, c.write, out);
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

TEST(Renderer, ResumeRedrawsTheModelsRowsAndCursor) {
  ScreenModel m;
  terminal::WindowLayout layout;
  m.write("top\r\n\r\n\xa2\xa2");
  const std::string out =
      terminal::refreshSequence(m, layout, kXterm,
                                terminal::Refresh{.redraw = true,
                                                  .colours = Colours::LightGreyOnBlack,
                                                  .regionWasSet = true,
                                                  .regionRows = 25,
                                                  .cursorHidden = true,
                                                  .windowRows = 30});
  EXPECT_EQ(out, std::string("\x1b[0;37;40m") + std::string(terminal::kScrollRegionReset) +
                     "\x1b[1;25r" + erased(25) + "\x1b[1;1Htop\x1b[3;1Hвв\x1b[3;3H\x1b[?25l");
  EXPECT_EQ(terminal::refreshSequence(m, layout, kXterm, terminal::Refresh{.windowRows = 25}), "");
}

// A window of fewer rows than the screen shows the rows that end with the
// cursor's, as its own scrolling left them; nothing is drawn past its bottom.
TEST(Renderer, ResumeOnAShortWindowDrawsTheRowsThatEndWithTheCursor) {
  ScreenModel m;
  std::string rows;
  for (int r = 0; r < 24; ++r) {
    std::string text = "R";
    text += std::to_string(r);
    m.write(text);
    m.lineEnd();
    if (r >= 20) {
      rows += "\x1b[";
      rows += std::to_string(r - 19);
      rows += ";1H";
      rows += text;
    }
  }
  m.write("ab");  // the cursor stands on row 24, column 2
  terminal::WindowLayout layout;
  EXPECT_EQ(terminal::refreshSequence(m, layout, kXterm,
                                      terminal::Refresh{.redraw = true, .windowRows = 5}),
            erased(5) + rows + "\x1b[5;1Hab\x1b[5;3H");
  console::testing::placeCursor(m, 1, 0);  // near the top: the top rows are in view
  EXPECT_EQ(terminal::refreshSequence(m, layout, kXterm,
                                      terminal::Refresh{.redraw = true, .windowRows = 2}),
            erased(2) + "\x1b[1;1HR0\x1b[2;1HR1\x1b[2;1H");
}

// After a suspension on a screen the program does not own: the rows of the
// line being read are written again from the start of the terminal's row,
// folded as the window folds them, and the cursor goes back to where the
// model has it; a plain terminal gets them as one line and BS.
TEST(Renderer, RowsAgainFromTheLinesStartToTheCursor) {
  struct Case {
    const char* name;
    int columns;
    bool plain;
    std::string written;
    int fromRow;
    int cursorBack;  // moves left after `written`
    std::string bytes;
  };
  const std::string x60(60, 'x');
  const std::string x10(10, 'x');
  const std::string x70 = x60 + x10;
  const Case cases[] = {
      {"the cursor's row", 80, false, "old\r\nab\xa2", 1, 0, "\rabв\x1b[4G"},
      {"an empty row: nothing", 80, false, "ab\r\n", 1, 0, ""},
      {"a line over two rows", 80, false, "old\r\n" + k80 + "cd", 1, 0,
       "\r" + k80 + "\r\ncd\x1b[3G"},
      {"text after the cursor", 80, false, "abc", 0, 2, "\rabc\x1b[2G"},
      {"folded at a narrower window", 60, false, x70, 0, 0, "\r" + x60 + "\r\n" + x10 + "\x1b[11G"},
      {"a cursor past the fold's edge", 60, false, x60, 0, 0, "\r" + x60 + "\x1b[60G"},
      {"a cursor on the fold above", 60, false, x70, 0, 12,
       "\r" + x60 + "\r\n" + x10 + "\x1b[A\x1b[59G"},
      {"plain: one line", 80, true, k80 + "cd", 0, 0, "\r" + k80 + "cd"},
      {"plain: back over what follows the cursor", 80, true, "abc", 0, 2, "\rabc\b\b"},
      {"plain: blanks typed before the cursor", 80, true, "ab  ", 0, 0, "\rab  "},
  };
  for (const Case& c : cases) {
    const terminal::TerminalType type{.plain = c.plain};
    ScreenModel m;
    terminal::WindowLayout layout(c.columns);
    std::string ignored;
    terminal::renderWrite(m, layout, type, c.written, ignored);
    for (int k = 0; k < c.cursorBack; ++k) {
      terminal::renderCursorLeft(m, layout, type, ignored);
    }
    std::string out;
    terminal::renderRowsAgain(m, layout, type, c.fromRow, out);
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

// The known screen of a cell row of every kind, written and drawn anew on a
// terminal of each single-byte code page, a Latin one among them: one byte a
// cell, each letter the page's own, the replacement for what it lacks; the escape sequences and
// the PC's wrap are the same as on a UTF-8 terminal.
TEST(Renderer, CellsGoOutInTheTerminalsCharacterSet) {
  // "Жёлтый ═ ☺" and a full row after it, as CP866 cells.
  const std::string cells = "\x86\xf1\xab\xe2\xeb\xa9 \xcd \x01";
  struct Case {
    const char* codeset;
    std::string shown;  // the bytes of `cells`
  };
  const Case cases[] = {
      {"KOI8-R", "\xf6\xa3\xcc\xd4\xd9\xca \xa0 ?"}, {"KOI8-U", "\xf6\xa3\xcc\xd4\xd9\xca \xa0 ?"},
      {"CP1251", "\xc6\xb8\xeb\xf2\xfb\xe9 ? ?"},    {"ISO-8859-5", "\xb6\xf1\xdb\xe2\xeb\xd9 ? ?"},
      {"IBM866", "\x86\xf1\xab\xe2\xeb\xa9 \xcd ?"}, {"ISO-8859-1", "?????? ? ?"},
  };
  for (const Case& c : cases) {
    const terminal::TerminalType type{.charset = TerminalCharset::forCodeset(c.codeset)};
    ScreenModel m;
    terminal::WindowLayout layout;
    std::string out;
    terminal::renderWrite(m, layout, type, cells + "\r\n" + k80, out);
    EXPECT_EQ(out, c.shown + "\r\n" + k80 + "\r\n") << c.codeset;
    EXPECT_EQ(terminal::refreshSequence(m, layout, type, terminal::Refresh{.redraw = true}),
              erased(25) + "\x1b[1;1H" + c.shown + "\x1b[2;1H" + k80 + "\x1b[3;1H")
        << c.codeset;
  }
}

// A plain terminal gets the text, CR, LF, BEL and BS, nothing else: no wrap
// at column 80 (its line goes on, so a move left goes back over the PC's
// wrap as well), no move back past a line end, and a clear, a redraw and the
// colours give no byte; the model follows as on any terminal.
TEST(Renderer, APlainTerminalGetsNoEscapeSequence) {
  const terminal::TerminalType plain{.plain = true};
  struct Case {
    const char* name;
    std::string before;  // written first, its bytes not checked
    std::string write;   // then written byte by byte, "<" standing for a move left
    std::string bytes;
    int row, column;  // the model's cursor afterwards
    bool afterText;   // the terminal's cursor stands after text in its line
  };
  const Case cases[] = {
      {"text and line ends", "", "ab\r\ncd", "ab\r\ncd", 1, 2, true},
      {"no wrap after column 79", "", k80 + "y", k80 + "y", 1, 1, true},
      {"an 80-character row then a line end", "", k80 + "\r\n", k80 + "\r\n", 2, 0, false},
      {"control codes as glyphs, ESC among them", "", "\x1b\x01", "←☺", 0, 2, true},
      {"CP866 letters", "", "\xa2\x86", "вЖ", 0, 2, true},
      {"BS and BEL", "ab", "\b\a", "\b\a", 0, 1, true},
      {"LF in mid-row", "ab", "\n", "\n", 1, 2, false},
      {"a move left in a row", "ab", "<", "\b", 0, 1, true},
      {"a move left over the PC's wrap", k80, "<", "\b", 0, 79, true},
      {"an erase over the PC's wrap", k80, "< <", "\b \b", 0, 79, true},
      {"no move left past a line end", "ab\r\n", "<", "", 0, 79, false},
      {"at the top left corner", "", "<", "", 0, 0, false},
  };
  for (const Case& c : cases) {
    ScreenModel m;
    terminal::WindowLayout layout(60);  // a width that a plain terminal does not fold at
    std::string ignored;
    terminal::renderWrite(m, layout, plain, c.before, ignored);
    std::string out;
    for (char step : c.write) {
      if (step == '<') {
        terminal::renderCursorLeft(m, layout, plain, out);
      } else {
        terminal::renderWrite(m, layout, plain, std::string(1, step), out);
      }
    }
    EXPECT_EQ(out, c.bytes) << c.name;
    EXPECT_EQ(std::pair(m.row(), m.column()), std::pair(c.row, c.column)) << c.name;
    EXPECT_EQ(terminal::cursorAfterText(m, layout, plain), c.afterText) << c.name;
  }

  ScreenModel m;
  terminal::WindowLayout layout;
  std::string out;
  terminal::renderWrite(m, layout, plain, "ab", out);
  out.clear();
  terminal::renderClear(m, layout, plain, Colours::LightGreyOnBlack, 24, out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(m.rowText(0), "");
  EXPECT_EQ(terminal::refreshSequence(m, layout, plain,
                                      terminal::Refresh{.redraw = true,
                                                        .colours = Colours::LightGreyOnBlack,
                                                        .regionWasSet = true,
                                                        .regionRows = 25,
                                                        .cursorHidden = true}),
            "");
}

}  // namespace
}  // namespace console
