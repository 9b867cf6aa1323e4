// The console's line mode as a table: keys (or the bytes a terminal sends for
// them) in, the stored line, the step it ended on, and the echo on a screen
// model out.
#include "console/model/line_mode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/key_decoder.hpp"
#include "console/testing/doubles.hpp"

namespace console {
namespace {

using testing::ModelScreen;
using testing::typedKeys;
using Step = LineMode::Step;

const std::string kPrompt(43, 'p');  // the prompt's width in the programs
constexpr PcKey kLeftArrow{0, scan::kLeft};

// Feeds keys from `next` on until the line mode leaves Editing; gives the
// step, or Editing when the keys ran out first. `next` is left at the first
// key not taken.
Step feedLine(LineMode& mode, const std::vector<PcKey>& keys, std::size_t& next, TextScreen& echo) {
  while (next < keys.size()) {
    const Step step = mode.take(keys[next++], echo);
    if (step != Step::Editing) {
      return step;
    }
  }
  return Step::Editing;
}

TEST(LineMode, KeysEditTheLineAndItsEcho) {
  struct Case {
    const char* name;
    std::vector<PcKey> keys;
    Step step;
    std::string line;
    std::vector<std::string> rows;  // the screen's first rows afterwards
    int row, column;                // the cursor afterwards
  };
  const std::string x37(37, 'x');
  const auto keys = [](std::string_view typed) { return typedKeys(typed); };
  const auto plus = [](std::vector<PcKey> a, const std::vector<PcKey>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"Enter ends the line and echoes a line end",
       keys("12\r"),
       Step::Line,
       "12",
       {kPrompt + "12", ""},
       1,
       0},
      {"LF (Ctrl-J) ends it too", keys("12\n"), Step::Line, "12", {kPrompt + "12"}, 1, 0},
      {"an empty line", keys("\r"), Step::Line, "", {kPrompt}, 1, 0},
      {"erase removes the last character and its echo",
       keys("13\b2\r"),
       Step::Line,
       "12",
       {kPrompt + "12"},
       1,
       0},
      {"erase on an empty line does nothing",
       keys("\b\b1\r"),
       Step::Line,
       "1",
       {kPrompt + "1"},
       1,
       0},
      {"kill removes the whole line",
       keys("abc\x15"
            "12\r"),
       Step::Line,
       "12",
       {kPrompt + "12"},
       1,
       0},
      {"word erase: the blanks, then the word before them",
       keys("12 abc  \x17x\r"),
       Step::Line,
       "12 x",
       {kPrompt + "12 x"},
       1,
       0},
      {"word erase: a tab is a blank too",
       keys("ab \t\x17x\r"),
       Step::Line,
       "x",
       {kPrompt + "x"},
       1,
       0},
      {"word erase twice",
       keys("ab cd\x17\x17"
            "e\r"),
       Step::Line,
       "e",
       {kPrompt + "e"},
       1,
       0},
      {"end of input on an empty line", keys("\x04"), Step::EndOfInput, "", {kPrompt}, 0, 43},
      {"end of input after text hands the line over as it stands",
       keys("12\x04"),
       Step::Pushed,
       "12",
       {kPrompt + "12"},
       0,
       45},
      {"a tab is stored and shown as blanks to the next tab stop",
       keys("\t1\r"),
       Step::Line,
       "\t1",
       {kPrompt + "     1"},
       1,
       0},
      {"erasing a tab blanks all its columns",
       keys("\t\b1\r"),
       Step::Line,
       "1",
       {kPrompt + "1"},
       1,
       0},
      {"a tab near the row's end goes on in the next row",
       keys(x37.substr(4) + "\t1\r"),
       Step::Line,
       x37.substr(4) + "\t1",
       {kPrompt + x37.substr(4), "1"},
       2,
       0},
      {"other control keys and function keys are ignored",
       plus(keys("\x01\x1b\x1a"), {kLeftArrow, PcKey{0, 0}, PcKey{'5', 0}, PcKey{13, 0}}),
       Step::Line,
       "5",
       {kPrompt + "5"},
       1,
       0},
      {"CP866 letters are characters",
       keys("\xa2\xe9\r"),
       Step::Line,
       "\xa2\xe9",
       {kPrompt + "\xa2\xe9"},
       1,
       0},
      {"a line that fills the row to column 79 leaves an empty row",
       keys(x37 + "\r"),
       Step::Line,
       x37,
       {kPrompt + x37, "", ""},
       2,
       0},
      {"erase from column 0 takes the character at the end of the row above",
       keys(x37 + "\by\r"),
       Step::Line,
       x37.substr(1) + "y",
       {kPrompt + x37.substr(1) + "y", ""},
       2,
       0},
      {"kill across a row's end",
       keys(x37 + "abc\x15"
                  "1\r"),
       Step::Line,
       "1",
       {kPrompt + "1", ""},
       1,
       0},
      {"no more than 127 characters; the rest are refused",
       keys(std::string(130, 'z') + "\r"),
       Step::Line,
       std::string(127, 'z'),
       {kPrompt + std::string(37, 'z'), std::string(80, 'z'), std::string(10, 'z')},
       3,
       0},
      {"the keys ran out before Enter", keys("12"), Step::Editing, "12", {kPrompt + "12"}, 0, 45},
  };
  for (const Case& c : cases) {
    ModelScreen screen;
    screen.write(kPrompt);
    LineMode mode;
    std::size_t next = 0;
    EXPECT_EQ(feedLine(mode, c.keys, next, screen), c.step) << c.name;
    EXPECT_EQ(mode.line(), c.line) << c.name;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(screen.model.rowText(static_cast<int>(r)), c.rows[r]) << c.name << ", row " << r;
    }
    EXPECT_EQ(std::pair(screen.model.row(), screen.model.column()), std::pair(c.row, c.column))
        << c.name;
  }
}

// The editing keys are the terminal's own: another kill, word-erase or
// end-of-input key acts, the usual one is then an ignored control key, and a
// switched-off key (0) acts never.
TEST(LineMode, TheTerminalsOwnEditingKeys) {
  const LineEditKeys keys{.kill = 24, .wordErase = 0, .endOfInput = 26};  // ^X, none, ^Z
  ModelScreen screen;
  LineMode mode(keys);
  std::size_t next = 0;
  const std::vector<PcKey> typed = typedKeys(
      "ab\x15\x17\x18"
      "12 34\x17\x1a");
  EXPECT_EQ(feedLine(mode, typed, next, screen), Step::Pushed);
  EXPECT_EQ(mode.line(), "12 34");
  mode.clear();
  const std::vector<PcKey> end = typedKeys("\x04\x1a");
  next = 0;
  EXPECT_EQ(feedLine(mode, end, next, screen), Step::EndOfInput);
  EXPECT_EQ(next, 2u);
}

// The bytes a terminal in raw mode sends, through the key decoder: Enter as
// CR, as LF (typed while the terminal turned CR into LF) or as CR LF; a burst
// of several lines and keys typed before the read (before the program even
// started) is taken one line per read, each echoed where the read stands, and
// what follows the line's Enter stays for the next read.
TEST(LineMode, TerminalBytesTypedAheadAndInBursts) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // one per read
    std::vector<std::string> rows;
    std::size_t keysLeft;  // keys no read took
  };
  const Case cases[] = {
      {"Enter as CR", "12\r", {"12"}, {kPrompt + "12", ""}, 0},
      {"Enter as LF", "12\n", {"12"}, {kPrompt + "12", ""}, 0},
      {"Enter as CR LF counts once", "12\r\n3\r", {"12", "3"}, {kPrompt + "12", "3", ""}, 0},
      {"the erase byte and UTF-8 letters",
       "1\xd0\xb2x\x7f\r",
       {"1\xa2"},
       {kPrompt + "1\xa2", ""},
       0},
      {"a burst: the number, Enter and the next key at once",
       "9999991\rx",
       {"9999991"},
       {kPrompt + "9999991", ""},
       1},
      {"two lines typed ahead, read one by one", "\r 36\r", {"", " 36"}, {kPrompt, " 36", ""}, 0},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(127);
    decoder.setLineFeedIsEnter(false);
    decoder.feed(c.bytes, KeyDecoder::Clock::now());
    std::vector<PcKey> keys;
    while (const auto key = decoder.take(KeyDecoder::Clock::now())) {
      keys.push_back(*key);
    }
    ModelScreen screen;
    screen.write(kPrompt);
    LineMode mode;
    std::size_t next = 0;
    for (const std::string& line : c.lines) {
      mode.clear();
      EXPECT_EQ(feedLine(mode, keys, next, screen), Step::Line) << c.name;
      EXPECT_EQ(mode.line(), line) << c.name;
    }
    EXPECT_EQ(keys.size() - next, c.keysLeft) << c.name;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      EXPECT_EQ(screen.model.rowText(static_cast<int>(r)), c.rows[r]) << c.name << ", row " << r;
    }
  }
}

}  // namespace
}  // namespace console
