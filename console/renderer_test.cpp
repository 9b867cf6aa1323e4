// The renderer as pure functions: screen operations in, terminal bytes and
// the model out.
#include "console/renderer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_model.hpp"

namespace console {
namespace {

const std::string k80(80, 'x');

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
    std::string ignored;
    terminal::renderWrite(m, c.before, ignored);
    std::string out;
    terminal::renderWrite(m, c.write, out);
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

TEST(Renderer, CursorLeftFollowsTheModel) {
  ScreenModel m;
  std::string out;
  terminal::renderCursorLeft(m, out);
  EXPECT_EQ(out, "");  // row 0, column 0: stays
  terminal::renderWrite(m, "ab\r\n", out);
  out.clear();
  terminal::renderCursorLeft(m, out);
  EXPECT_EQ(out, terminal::kUpToLastColumn);
  EXPECT_EQ(m.column(), 79);
  out.clear();
  terminal::renderCursorLeft(m, out);
  EXPECT_EQ(out, "\b");
}

// A line echoed by the terminal in its line mode: the model takes it as the PC
// shows it, and line feeds make up for the rows the terminal's deferred wrap
// at its own width did not move down.
TEST(Renderer, FollowsAnEchoedLineToThePcsRow) {
  struct Case {
    const char* name;
    int start;  // the column where the echo began
    std::string line;
    bool enter;
    int width;  // the window's columns, 0 when unknown
    std::string bytes;
    int row, column;  // the model's cursor afterwards
  };
  const std::string x37(37, 'x');
  const Case cases[] = {
      {"a short line", 43, "12", true, 80, "", 1, 0},
      {"an empty line", 43, "", true, 80, "", 1, 0},
      {"a line that ends in column 79 leaves an empty row", 43, x37, true, 80, "\n", 2, 0},
      {"the same on a window of unknown width", 43, x37, true, 0, "\n", 2, 0},
      {"a line that runs into the next row", 43, x37 + "y", true, 80, "", 2, 0},
      {"a line past column 80 on a wider window", 43, x37 + "y", true, 120, "\n", 2, 0},
      {"two full rows on a wider window", 0, std::string(160, 'z'), true, 200, "\n\n", 3, 0},
      {"a narrower window folds on its own", 43, x37, true, 40, "", 2, 0},
      {"control characters take no column", 43, "1\t" + x37.substr(2), true, 80, "", 1, 0},
      {"no Enter: the terminal wraps before the next character", 43, x37, false, 80, "", 1, 0},
  };
  for (const Case& c : cases) {
    ScreenModel m;
    m.setCursor(0, c.start);
    EXPECT_EQ(terminal::followEcho(m, c.line, c.enter, c.width), c.bytes) << c.name;
    EXPECT_EQ(std::pair(m.row(), m.column()), std::pair(c.row, c.column)) << c.name;
  }
}

TEST(Renderer, ClearSetsColoursRegionAndErases) {
  ScreenModel m(24);
  m.write("junk");
  std::string out;
  terminal::renderClear(m, Colours::LightGreyOnBlack, 24, out);
  // A scrolling region means a taller window: only the top 25 rows are blanked.
  EXPECT_EQ(out, "\x1b[0;37;40m\x1b[1;24r\x1b[25;80H\x1b[1J\x1b[H");
  EXPECT_EQ(m.rowText(0), "");
  out.clear();
  terminal::renderClear(m, Colours::TerminalDefault, 0, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2J");
}

TEST(Renderer, ResumeRedrawsTheModelsRowsAndCursor) {
  ScreenModel m;
  m.write("top\r\n\r\n\xa2\xa2");
  const std::string out =
      terminal::resumeSequence(m, true, Colours::LightGreyOnBlack, 25, true, 30);
  EXPECT_EQ(out, std::string("\x1b[0;37;40m") + std::string(terminal::kScrollRegionReset) +
                     "\x1b[1;25r\x1b[25;80H\x1b[1J\x1b[H\x1b[1;1Htop\x1b[3;1Hвв\x1b[3;3H\x1b[?25l");
  EXPECT_EQ(terminal::resumeSequence(m, false, std::nullopt, 0, false, 25), "");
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
  EXPECT_EQ(terminal::resumeSequence(m, true, std::nullopt, 0, false, 5),
            "\x1b[H\x1b[2J" + rows + "\x1b[5;1Hab\x1b[5;3H");
  m.setCursor(1, 0);  // near the top: the top rows are in view
  EXPECT_EQ(terminal::resumeSequence(m, true, std::nullopt, 0, false, 2),
            "\x1b[H\x1b[2J\x1b[1;1HR0\x1b[2;1HR1\x1b[2;1H");
}

}  // namespace
}  // namespace console
