// The redraw after a resume or a new window size, on a platform that records
// what it is given: which screens are drawn anew, which get the line being
// read again, and the scrolling region a window's height asks for.
#include "console/redraw.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace console {
namespace {

// A platform whose screen is a recorded stream: what the redraw writes and
// notes is kept; the input side is never asked for by the redraw.
class RecordingPlatform final : public Platform {
 public:
  terminal::TerminalType type;  // UTF-8, escape sequences taken
  bool rendered = true;
  WindowSize window{.rows = 25, .columns = 80};
  std::string written;
  std::vector<std::pair<ScreenChange, bool>> changes;

  Output screen() const override { return Output{.fd = 1, .renders = rendered}; }
  Output standardOutput() const override { return screen(); }
  Output errorOutput() const override { return Output{.fd = 2, .renders = false}; }
  Output keyTerminal() const override { return screen(); }
  void write(const Output& out, std::string_view bytes, Written) override {
    EXPECT_EQ(out.fd, 1) << "the redraw writes to the screen only";
    written += bytes;
  }
  void show() override {}
  [[noreturn]] void end(int) override { std::abort(); }

  const terminal::TerminalType& terminalType() const override { return type; }
  WindowSize windowSize(const Output&) const override { return window; }
  const TerminalKeys& terminalKeys() const override { return keys_; }

  bool keysFromTerminal() const override { return false; }
  KeyInput readKeyBytes(std::string&, int) override { return KeyInput::Ended; }
  bool linesFromTerminal() const override { return false; }
  std::optional<std::size_t> readStandardInput(char*, std::size_t) override { return 0; }
  KeyInput waitForStandardInput(int) override { return KeyInput::Ended; }

  long breakCount() const override { return 0; }
  PlatformEvents takeEvents() override { return {}; }
  void noteChange(ScreenChange change, bool inForce) override {
    changes.emplace_back(change, inForce);
  }
  void noteMidRow(bool) override {}

 private:
  TerminalKeys keys_;
};

constexpr PlatformEvents kResumed{.resumed = true};
constexpr PlatformEvents kHandedBack{.resumed = true, .handedBack = true};
constexpr PlatformEvents kResized{.resized = true};

// Rows "r0".."r23" each ended, then the prompt "P:" on row 24, where the
// line being read starts; then the typed line, 100 characters, which
// scrolls the screen by one, so that the line now starts on row 23.
ShownScreen screenReadingALongLine() {
  ShownScreen shown(ScreenModel::kRows);
  for (int row = 0; row < 24; ++row) {
    std::string text = "r";
    text += std::to_string(row);
    text += "\r\n";
    shown.model.write(text);
  }
  shown.model.write("P:");
  shown.lineStart = ShownScreen::LineStart{.row = 24, .scrolls = shown.model.scrollCount()};
  shown.model.write(std::string(100, 'x'));
  return shown;
}

TEST(Redraw, NothingWithoutAnEventOrARenderedScreen) {
  struct Case {
    const char* name;
    PlatformEvents events;
    bool rendered;
    bool plain;
  };
  const Case cases[] = {
      {"no event", PlatformEvents{.handedBack = true}, true, false},
      {"screen not rendered", kHandedBack, false, false},
      {"plain terminal resized", kResized, true, true},
      {"plain terminal resumed, not handed back", kResumed, true, true},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    platform.rendered = c.rendered;
    platform.type.plain = c.plain;
    ShownScreen shown = screenReadingALongLine();
    shown.cleared = true;
    redraw(shown, platform, c.events);
    EXPECT_EQ(platform.written, "") << c.name;
    EXPECT_TRUE(platform.changes.empty()) << c.name;
  }
}

// A screen the program cleared is drawn anew whole, rows above the line
// included, and the line is not written a second time after it.
TEST(Redraw, AnOwnedScreenIsDrawnAnewOnce) {
  for (const PlatformEvents events : {kResumed, kHandedBack, kResized}) {
    RecordingPlatform platform;
    ShownScreen shown = screenReadingALongLine();
    shown.cleared = true;
    redraw(shown, platform, events);
    EXPECT_NE(platform.written.find("r5"), std::string::npos);
    const std::size_t line = platform.written.find("P:");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(platform.written.find("P:", line + 1), std::string::npos) << "written twice";
  }
}

// On a screen the program does not own, a hand-back writes the rows of the
// line being read again, from where it starts now that the screen scrolled.
TEST(Redraw, TheLineBeingReadIsWrittenAgainAfterAHandBack) {
  for (const bool plain : {false, true}) {
    RecordingPlatform platform;
    platform.type.plain = plain;
    ShownScreen shown = screenReadingALongLine();
    shown.cleared = plain;  // a plain terminal cannot be drawn anew, cleared or not
    redraw(shown, platform, kHandedBack);
    EXPECT_NE(platform.written.find("P:" + std::string(78, 'x')), std::string::npos)
        << (plain ? "plain" : "escape sequences");
    EXPECT_EQ(platform.written.find("r23"), std::string::npos) << "a row above the line";
  }
}

// The program's scrolling region on a window taller than its rows, set when
// the window grows and dropped when it shrinks; none on a screen not owned.
TEST(Redraw, TheScrollingRegionFollowsTheWindowsHeight) {
  RecordingPlatform platform;
  ShownScreen shown(ScreenModel::kRows);
  shown.cleared = true;
  platform.window.rows = 40;
  redraw(shown, platform, kResized);
  EXPECT_EQ(shown.regionRows, 25);
  platform.window.rows = 25;
  redraw(shown, platform, kResized);
  EXPECT_EQ(shown.regionRows, 0);
  const std::vector<std::pair<ScreenChange, bool>> expected = {{ScreenChange::ScrollRegion, true},
                                                               {ScreenChange::ScrollRegion, false}};
  EXPECT_EQ(platform.changes, expected);

  RecordingPlatform notOwned;
  ShownScreen shell(ScreenModel::kRows);
  notOwned.window.rows = 40;
  redraw(shell, notOwned, kResized);
  EXPECT_EQ(shell.regionRows, 0);
  EXPECT_TRUE(notOwned.changes.empty());
}

}  // namespace
}  // namespace console
