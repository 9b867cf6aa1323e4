// The line input of factor3 against key sequences: the line it hands over and
// its echo after the prompt on the 24-row text area, for the stored keys, the
// three erasing keys (also across a row edge), the ignored keys, the
// 255-character limit, the wrap after column 79, and the end of the keys;
// then the final key wait, which takes exactly one key and looks again
// while none is there.
#include "factor3/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/testing/doubles.hpp"
#include "dialogue/texts.hpp"

namespace factor3 {
namespace {

using console::PcKey;
using console::testing::extendedKey;
using console::testing::operator+;
using console::testing::ModelScreen;
using console::testing::ScriptedKeys;
using console::testing::typedKeys;

const std::vector<PcKey> kLeft = extendedKey(console::scan::kLeft);

const std::string kPrompt(dialogue::kPrompt);
// The prompt's row alone: its closing blank is trimmed like any trailing blank.
const std::string kPromptRow = kPrompt.substr(0, kPrompt.size() - 1);
// The characters that fill the prompt's row up to column 79.
constexpr std::size_t kRestOfRow = 80 - 43;

struct EditCase {
  std::string name;
  std::vector<PcKey> keys;
  std::optional<std::string> line;  // handed over
  std::vector<std::string> rows;    // the top rows of the screen, trailing blanks trimmed
  int cursorRow, cursorColumn;
};

// Names a case in failure messages.
std::ostream& operator<<(std::ostream& os, const EditCase& c) {
  return os << c.name;
}

std::string xs(std::size_t n) {
  return std::string(n, 'x');
}

const std::vector<EditCase> kEditCases = {
    {"plain", typedKeys("12\r"), "12", {kPrompt + "12", ""}, 1, 0},
    {"every stored code", typedKeys(" ~&H.+-eE\r"), " ~&H.+-eE", {kPrompt + " ~&H.+-eE"}, 1, 0},
    {"empty line", typedKeys("\r"), "", {kPromptRow, ""}, 1, 0},
    {"backspace", typedKeys("123\b4\r"), "124", {kPrompt + "124"}, 1, 0},
    {"left arrow erases like backspace",
     typedKeys("123") + kLeft + typedKeys("4\r"),
     "124",
     {kPrompt + "124"},
     1,
     0},
    {"backspace and left arrow on an empty line do nothing",
     typedKeys("\b") + kLeft + typedKeys("\b12\r"),
     "12",
     {kPrompt + "12"},
     1,
     0},
    {"esc erases the whole line",
     typedKeys("abc\x1b"
               "12\r"),
     "12",
     {kPrompt + "12"},
     1,
     0},
    {"esc erases the echo", typedKeys("999\x1b\r"), "", {kPromptRow, ""}, 1, 0},
    {"esc on an empty line does nothing", typedKeys("\x1b\x1b\r"), "", {kPromptRow}, 1, 0},
    {"ignored control codes, 127 and codes 128 to 255",
     typedKeys("1\t\x03\x1a\x01\n\x7f\x80\xa2\xff\x1c"
               "2\r"),
     "12",
     {kPrompt + "12"},
     1,
     0},
    {"ignored extended keys",
     typedKeys("1") + extendedKey(console::scan::kF1) + extendedKey(console::scan::kRight) +
         extendedKey(console::scan::kUp) + extendedKey(console::scan::kHome) +
         extendedKey(console::scan::kDel) + extendedKey(0) + typedKeys("2\r"),
     "12",
     {kPrompt + "12"},
     1,
     0},
    // 37 characters fill the prompt's row; the echo goes on at column 0 below.
    {"wrap after column 79",
     typedKeys(xs(kRestOfRow) + "5\r"),
     xs(kRestOfRow) + "5",
     {kPrompt + xs(kRestOfRow), "5", ""},
     2,
     0},
    {"a full row, then Enter: an empty row",
     typedKeys(xs(kRestOfRow) + "\r"),
     xs(kRestOfRow),
     {kPrompt + xs(kRestOfRow), ""},
     2,
     0},
    {"at most 255 characters",
     typedKeys(xs(260) + "\r"),
     xs(255),
     {kPrompt + xs(kRestOfRow), xs(80), xs(80), xs(58), ""},
     4,
     0},
    {"the keys end after 256 characters: 255 of them are stored",
     typedKeys(xs(256)),
     xs(255),
     {kPrompt + xs(kRestOfRow), xs(80), xs(80), xs(58), ""},
     4,
     0},
    {"a full line still erases",
     typedKeys(xs(256) + "\byz\r"),
     xs(254) + "y",
     {kPrompt + xs(kRestOfRow), xs(80), xs(80), xs(57) + "y"},
     4,
     0},
    // The erase moves from column 0 to column 79 of the row above, blanks the
    // character there and stands on it: the next key is echoed in its place.
    {"backspace across the row edge",
     typedKeys(xs(kRestOfRow) + "a\b\b9\r"),
     xs(kRestOfRow - 1) + "9",
     {kPrompt + xs(kRestOfRow - 1) + "9", "", ""},
     2,
     0},
    {"left arrow across the row edge",
     typedKeys(xs(kRestOfRow) + "a") + kLeft + kLeft + typedKeys("9\r"),
     xs(kRestOfRow - 1) + "9",
     {kPrompt + xs(kRestOfRow - 1) + "9", "", ""},
     2,
     0},
    {"esc across row edges",
     typedKeys(xs(200) + "\x1b"
                         "5\r"),
     "5",
     {kPrompt + "5", "", "", ""},
     1,
     0},
    {"the keys end inside a line: it ends as with Enter",
     typedKeys("12"),
     "12",
     {kPrompt + "12", ""},
     1,
     0},
    {"the keys end before any line", typedKeys(""), std::nullopt, {kPromptRow, ""}, 1, 0},
    {"the keys end after an erased line",
     typedKeys("ab\x1b"),
     std::nullopt,
     {kPromptRow, ""},
     1,
     0},
};

class LineEditorTable : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorTable, KeysToLineAndEcho) {
  const EditCase& c = GetParam();
  ScriptedKeys keys(c.keys);
  ModelScreen screen(24);
  screen.model.write(kPrompt);
  LineEditor editor(keys, screen);
  EXPECT_EQ(editor.nextLine(), c.line);
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(screen.model.rowText(static_cast<int>(r)), c.rows[r]) << "row " << r;
  }
  EXPECT_EQ(screen.model.row(), c.cursorRow);
  EXPECT_EQ(screen.model.column(), c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditorTable, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : info.param.name) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// Once the keys have ended no further line comes, and nothing more is echoed.
TEST(LineEditor, NoLineAfterTheKeysEnded) {
  ScriptedKeys keys(typedKeys("7"));
  ModelScreen screen(24);
  LineEditor editor(keys, screen);
  EXPECT_EQ(editor.nextLine(), "7");
  EXPECT_EQ(editor.nextLine(), std::nullopt);
  EXPECT_EQ(screen.model.row(), 1);
  EXPECT_EQ(screen.model.column(), 0);
}

// A keyboard on which no key is waiting for the first `empty` looks, then
// one key is; it notes how long each look may sleep.
class SlowKeyboard : public console::Keyboard {
 public:
  explicit SlowKeyboard(int empty) : empty_(empty) {}
  std::optional<PcKey> readKey() override { return PcKey{'r', 0}; }
  std::optional<PcKey> pollKey(std::chrono::milliseconds wait) override {
    waits.push_back(wait);
    if (static_cast<int>(waits.size()) <= empty_) {
      return std::nullopt;
    }
    return PcKey{'k', 0};
  }
  bool keysEnded() const override { return false; }
  std::vector<std::chrono::milliseconds> waits;

 private:
  int empty_;
};

TEST(KeyWait, LooksAgainUntilAKeyIsThereAndSleepsWhileItLooks) {
  SlowKeyboard keys(5);
  waitForKey(keys);
  ASSERT_EQ(keys.waits.size(), 6u);
  for (const std::chrono::milliseconds wait : keys.waits) {
    EXPECT_GT(wait.count(), 0) << "a look that does not sleep spins the processor";
  }
}

TEST(KeyWait, TakesExactlyOneKey) {
  ScriptedKeys keys(typedKeys("ab"));
  waitForKey(keys);
  EXPECT_EQ(keys.taken(), 1u);
  EXPECT_EQ(keys.pollKey(std::chrono::milliseconds{0}), (PcKey{'b', 0}));
}

TEST(KeyWait, EndsWhenNoKeyCanComeAnyMore) {
  ScriptedKeys keys({});
  waitForKey(keys);
  EXPECT_EQ(keys.taken(), 0u);
}

}  // namespace
}  // namespace factor3
