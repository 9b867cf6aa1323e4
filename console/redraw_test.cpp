// The redraw after a resume or a new window size, on a platform that records
// what it is given (testing/recording_platform.hpp): which screens are drawn
// anew, which get the line being read again, and the scrolling region a
// window's height asks for.
#include "console/redraw.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/testing/recording_platform.hpp"

namespace console {
namespace {

using testing::RecordingPlatform;

// What the redraw wrote to the screen, and nowhere else.
std::string screenBytes(RecordingPlatform& platform) {
  EXPECT_EQ(platform.written.size(), platform.written.count(RecordingPlatform::kScreenFd))
      << "the redraw writes to the screen only";
  return platform.written[RecordingPlatform::kScreenFd];
}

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
    platform.screenRenders = c.rendered;
    platform.type.plain = c.plain;
    ShownScreen shown = screenReadingALongLine();
    shown.cleared = true;
    redraw(shown, platform, c.events);
    EXPECT_EQ(screenBytes(platform), "") << c.name;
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
    const std::string bytes = screenBytes(platform);
    EXPECT_NE(bytes.find("r5"), std::string::npos);
    const std::size_t line = bytes.find("P:");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(bytes.find("P:", line + 1), std::string::npos) << "written twice";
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
    const std::string bytes = screenBytes(platform);
    EXPECT_NE(bytes.find("P:" + std::string(78, 'x')), std::string::npos)
        << (plain ? "plain" : "escape sequences");
    EXPECT_EQ(bytes.find("r23"), std::string::npos) << "a row above the line";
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
  const std::string grown = screenBytes(platform);
  EXPECT_NE(grown.find(terminal::scrollRegionSequence(25)), std::string::npos) << grown;
  platform.written.clear();
  platform.window.rows = 25;
  redraw(shown, platform, kResized);
  EXPECT_EQ(shown.regionRows, 0);
  // The terminal is told too: the region of the taller window would hold on.
  const std::string shrunk = screenBytes(platform);
  EXPECT_NE(shrunk.find(terminal::kScrollRegionReset), std::string::npos) << shrunk;
  EXPECT_EQ(shrunk.find(terminal::scrollRegionSequence(25)), std::string::npos) << shrunk;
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
