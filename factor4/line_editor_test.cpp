// The line editor of factor4 against key sequences: the lines it hands over
// and its echo as the 80 x 25 screen shows it after the prompt, for the
// editing keys, the recall keys, the ignored keys, the 126-character limit,
// the left edge of the screen, and the end of the keys.
#include "factor4/line_editor.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "console/model/screen_model.hpp"
#include "console/testing/doubles.hpp"
#include "dialogue/texts.hpp"

namespace factor4 {
namespace {

using console::PcKey;
using console::testing::extendedKey;
using console::testing::operator+;
using console::testing::typedKeys;

using console::testing::ModelScreen;
using console::testing::ScriptedKeys;

const std::string kPrompt(dialogue::kPrompt);
// The prompt's row alone: its closing blank is trimmed like any trailing blank.
const std::string kPromptRow = kPrompt.substr(0, kPrompt.size() - 1);

struct EditCase {
  std::string name;
  std::vector<PcKey> keys;
  std::vector<std::string> lines;  // handed over, in order, without their line ends
  std::vector<std::string> rows;   // the top rows of the screen, trailing blanks trimmed
  int cursorRow, cursorColumn;
};

// Names a case in failure messages.
std::ostream& operator<<(std::ostream& os, const EditCase& c) {
  return os << c.name;
}

const std::string k37(37, 'x');
const std::string kCyrillicWord(console::cp866("Привет"));

const std::vector<EditCase> kEditCases = {
    {"plain", typedKeys("12\r"), {"12"}, {kPrompt + "12", ""}, 1, 0},
    {"backspace", typedKeys("123\b4\r"), {"124"}, {kPrompt + "124"}, 1, 0},
    {"ctrl_s_also_on_empty_line",
     typedKeys("12\x13\x13\x13"
               "3\r"),
     {"3"},
     {kPrompt + "3"},
     1,
     0},
    {"esc_removes_the_line",
     typedKeys("abc\x1b"
               "12\r"),
     {"12"},
     {kPrompt + "12"},
     1,
     0},
    {"ctrl_a_removes_the_line",
     typedKeys("abc\x01"
               "7\r"),
     {"7"},
     {kPrompt + "7"},
     1,
     0},
    {"empty_line", typedKeys("\r"), {""}, {kPromptRow, ""}, 1, 0},
    {"ctrl_d_recalls_one_at_the_same_position",
     typedKeys("  ab\r\x04\x04x\x04\r"),
     {"  ab", "  xb"},
     {kPrompt + "  ab", "  xb", ""},
     2,
     0},
    {"ctrl_f_recalls_the_rest",
     typedKeys("1234\r9\x06\r"),
     {"1234", "9234"},
     {kPrompt + "1234", "9234"},
     2,
     0},
    {"ctrl_f_after_the_end_of_the_previous_line",
     typedKeys("12\r345\x06\x04\r"),
     {"12", "345"},
     {kPrompt + "12", "345"},
     2,
     0},
    {"recall_without_a_previous_line",
     typedKeys("\x04\x06"
               "5\r"),
     {"5"},
     {kPrompt + "5"},
     1,
     0},
    {"recall_of_a_blank_line",
     typedKeys("   \r\x06"
               "8\r"),
     {"   ", "   8"},
     {kPromptRow, "   8"},
     2,
     0},
    {"ignored_keys",
     typedKeys("1\x1a\x1c\x03\t\n\x02") + extendedKey(console::scan::kF1) +
         extendedKey(console::scan::kLeft) + extendedKey(console::scan::kDel) + typedKeys("2\r"),
     {"12"},
     {kPrompt + "12"},
     1,
     0},
    {"cyrillic_letters",
     typedKeys(kCyrillicWord + "\r"),
     {kCyrillicWord},
     {kPrompt + kCyrillicWord},
     1,
     0},
    {"at_most_126_characters",
     typedKeys(std::string(130, 'x') + "\r"),
     {std::string(126, 'x')},
     {kPrompt + k37, std::string(80, 'x'), std::string(9, 'x'), ""},
     3,
     0},
    {"full_line_still_edits",
     typedKeys(std::string(127, 'x') + "\b" + "yz\r"),
     {std::string(125, 'x') + "y"},
     {kPrompt + k37, std::string(80, 'x'), std::string(8, 'x') + "y"},
     3,
     0},
    // 40 characters after the prompt reach column 3 of the next row; the
    // fourth backspace stops at column 0 and the character at the end of the
    // row above stays shown, though it is no longer in the line.
    {"backspace_at_the_left_edge",
     typedKeys(std::string(40, 'x') + "\b\b\b\b\r"),
     {std::string(36, 'x')},
     {kPrompt + k37, "", ""},
     2,
     0},
    {"esc_on_a_wrapped_line",
     typedKeys(std::string(40, 'x') + "\x1b" + "5\r"),
     {"5"},
     {kPrompt + k37, "5", ""},
     2,
     0},
};

class LineEditorTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorTable, KeysToLinesAndEcho) {
  const EditCase& c = GetParam();
  ScriptedKeys keys(c.keys);
  ModelScreen screen;
  screen.model.write(kPrompt);
  LineEditor editor(keys, screen);
  for (const std::string& expected : c.lines) {
    EXPECT_EQ(editor.nextLine(), expected);
  }
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(screen.model.rowText(static_cast<int>(r)), c.rows[r]) << "row " << r;
  }
  EXPECT_EQ(screen.model.row(), c.cursorRow);
  EXPECT_EQ(screen.model.column(), c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditorTable, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return info.param.name; });

TEST(LineEditor, EndOfKeysEndsTheLineOnce) {
  ScriptedKeys keys(typedKeys("12"));
  ModelScreen screen;
  LineEditor editor(keys, screen);
  EXPECT_EQ(editor.nextLine(), "12");
  EXPECT_EQ(screen.model.row(), 1);
  EXPECT_EQ(screen.model.column(), 0);
  EXPECT_EQ(editor.nextLine(), std::nullopt);
  EXPECT_EQ(screen.model.row(), 1);
}

TEST(LineEditor, EndOfKeysOnAnEmptyLineHandsOverNothing) {
  ScriptedKeys keys(typedKeys("ab\x1b"));
  ModelScreen screen;
  LineEditor editor(keys, screen);
  EXPECT_EQ(editor.nextLine(), std::nullopt);
  EXPECT_EQ(screen.model.rowText(0), "");
  EXPECT_EQ(screen.model.row(), 1);
}

}  // namespace
}  // namespace factor4
