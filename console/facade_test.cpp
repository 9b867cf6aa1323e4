// The console's facade on the recording platform (testing/recording_platform.hpp):
// what it asks of a platform and what it makes of the answers, with no
// terminal in the way. Screen writes through the model and the renderer,
// reports as reports, typed lines from the terminal's own keys, Ctrl-Break
// and redirected keys as keys, a redraw when a resume interrupts a wait, and
// the end handed to the platform.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/console.hpp"
#include "console/model/key_decoder.hpp"
#include "console/platform.hpp"
#include "console/testing/recording_platform.hpp"

namespace console {

namespace {
// The platform the next Console takes.
std::unique_ptr<testing::RecordingPlatform> nextPlatform;
}  // namespace

// This test's build links no platform of its own: each Console takes the
// one its test prepared.
std::unique_ptr<Platform> makePlatform(const Settings&) {
  EXPECT_NE(nextPlatform, nullptr) << "a test made a Console without a platform";
  return std::move(nextPlatform);
}

TerminalCharset platformCharset() {
  return TerminalCharset();
}

namespace {

using testing::Ended;
using testing::KeyStep;
using testing::RecordingPlatform;

constexpr int kScreen = RecordingPlatform::kScreenFd;
constexpr std::size_t kKept = 256;  // bytes of a redirected line kept

// A console on a fresh recording platform, which stays the test's to look at
// while the console lives.
class Facade : public ::testing::Test {
 protected:
  Facade() : owned_(std::make_unique<RecordingPlatform>()), platform(*owned_) {}

  // Makes the console, on the platform as the test has set it up.
  Console& start() {
    nextPlatform = std::move(owned_);
    console_.emplace(Settings{});
    return *console_;
  }

 private:
  std::unique_ptr<RecordingPlatform> owned_;

 protected:
  RecordingPlatform& platform;

 private:
  std::optional<Console> console_;
};

TEST_F(Facade, ScreenWritesAreRenderedFromTheModelOrPassedOnUnchanged) {
  struct Case {
    const char* name;
    bool renders;
    std::string expected;
  };
  const Case cases[] = {
      {"terminal", true, "\xd0\x96\xd0\x94 1"},  // "ЖД 1" in UTF-8
      {"redirected", false, "\x86\x84 1"},       // the CP866 bytes as written
  };
  for (const Case& c : cases) {
    auto platform = std::make_unique<RecordingPlatform>();
    platform->screenRenders = c.renders;
    RecordingPlatform& p = *platform;
    nextPlatform = std::move(platform);
    Console console(Settings{});
    console.write("\x86\x84 1");
    EXPECT_EQ(p.written[kScreen], c.expected) << c.name;
    EXPECT_EQ(console.cursorColumn(), 4) << c.name;
  }
}

TEST_F(Facade, ErrorReportsGoOutAsReportsAndLeaveTheScreensCursor) {
  Console& console = start();
  console.write("ab");
  console.writeErrorOutput("\x8e\xe8\xa8\xa1\xaa\xa0\r\n");  // "Ошибка"
  EXPECT_EQ(platform.reports[RecordingPlatform::kErrorFd], "\x8e\xe8\xa8\xa1\xaa\xa0\r\n");
  EXPECT_EQ(platform.reports.count(kScreen), 0u) << "the screen's dialogue is no report";
  EXPECT_EQ(console.cursorColumn(), 2);
}

// A typed line is edited from the terminal's own keys: its erase byte, its
// kill key; Enter's line end is echoed on the screen.
TEST_F(Facade, TypedLinesAreEditedWithTheTerminalsKeys) {
  platform.keys.erase = '#';     // stty erase '#', as terminals once had it
  platform.keys.edit.kill = 11;  // stty kill ^K
  platform.keySteps = {KeyStep::typed("12#3"), KeyStep::typed("\r9\x0b"), KeyStep::typed("7\r")};
  Console& console = start();
  const LineRead first = console.readLine(kKept);
  EXPECT_EQ(first.status, LineRead::Status::Line);
  EXPECT_EQ(first.bytes, "13");
  EXPECT_EQ(console.readLine(kKept).bytes, "7") << "the kill key took the 9";
  // Each erase is echoed as a move left, a blank and a move left again.
  EXPECT_EQ(platform.written[kScreen], "12\b \b3\r\n9\b \b7\r\n");
}

// With the screen redirected, the echo of a typed line goes to the terminal
// the keys come from, and the screen gets nothing of it.
TEST_F(Facade, TheEchoGoesToTheKeyTerminalWhenTheScreenIsRedirected) {
  platform.screenRenders = false;
  platform.keySteps = {KeyStep::typed("42\r")};
  Console& console = start();
  EXPECT_EQ(console.readLine(kKept).bytes, "42");
  EXPECT_EQ(platform.written[RecordingPlatform::kKeyTerminalFd], "42\r\n");
  EXPECT_EQ(platform.written[kScreen], "");
}

TEST_F(Facade, EachCtrlBreakIsOneKeyOfCodeZero) {
  platform.keySteps = {KeyStep::interrupted({}, 2), KeyStep::typed("a")};
  Console& console = start();
  EXPECT_FALSE(console.breakPending());
  for (int i = 0; i < 2; ++i) {
    const std::optional<PcKey> key = console.readKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, 0);
    EXPECT_EQ(key->scan, 0);
  }
  EXPECT_TRUE(console.breakPending());
  const std::optional<PcKey> key = console.readKey();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->code, 'a');
}

TEST_F(Facade, APollGivesNothingWhenTheTimeRunsOutAndKeysMayStillCome) {
  platform.keySteps = {KeyStep::timeout()};
  Console& console = start();
  EXPECT_EQ(console.pollKey(std::chrono::milliseconds{0}), std::nullopt);
  EXPECT_FALSE(console.keysEnded());
  ASSERT_EQ(platform.keyWaits.size(), 1u);
  EXPECT_EQ(platform.keyWaits[0], 0);
  EXPECT_EQ(console.readKey(), std::nullopt) << "the script has ended";
  EXPECT_TRUE(console.keysEnded());
}

// Redirected input's lines and keys share one buffer: a key takes one byte,
// and a line read after it starts where the key left off.
TEST_F(Facade, RedirectedLinesAndKeysTakeTheirOwnBytes) {
  platform.keysFromTerminalToo = false;
  platform.linesTyped = false;
  platform.standardInput = "12\nxy\n34";
  Console& console = start();
  EXPECT_EQ(console.readLine(kKept).bytes, "12");
  EXPECT_EQ(console.readKey()->code, 'x');
  EXPECT_EQ(console.readLine(kKept).bytes, "y");
  const LineRead last = console.readLine(kKept);
  EXPECT_EQ(last.bytes, "34");
  EXPECT_EQ(console.readKey(), std::nullopt);
  EXPECT_TRUE(console.keysEnded());
}

// A resume that interrupts a key wait draws the screen the program owns anew
// before the wait goes on.
TEST_F(Facade, AResumeDuringAKeyWaitDrawsTheOwnedScreenAnew) {
  platform.keySteps = {KeyStep::interrupted(PlatformEvents{.resumed = true}), KeyStep::typed("k")};
  Console& console = start();
  console.clearScreen(Colours::LightGreyOnBlack);
  console.write("shown once");
  const std::size_t before = platform.written[kScreen].size();
  EXPECT_EQ(console.readKey()->code, 'k');
  EXPECT_NE(platform.written[kScreen].find("shown once", before), std::string::npos);
}

// While the rest of a sequence may still come, a key wait lasts no longer
// than the decoder's deadline for it, for a lone Esc as for every unfinished
// sequence: a wait without limit would hold the Esc back, or let a key typed
// later end the sequence.
TEST(FacadeKeys, AnUnfinishedSequenceIsWaitedForNoLongerThanItsDeadline) {
  struct Case {
    const char* name;
    std::string start;
    std::optional<PcKey> key;  // once the script has ended
  };
  const Case cases[] = {
      {"lone Esc", "\x1b", PcKey{27, 0}},  {"ESC [", "\x1b[", std::nullopt},
      {"ESC [ [", "\x1b[[", std::nullopt}, {"ESC [ 1 ; 5", "\x1b[1;5", std::nullopt},
      {"ESC O 2", "\x1bO2", std::nullopt},
  };
  const int deadline = static_cast<int>(KeyDecoder::kEscTimeout.count());
  for (const Case& c : cases) {
    auto owned = std::make_unique<RecordingPlatform>();
    RecordingPlatform& platform = *owned;
    platform.keySteps = {KeyStep::typed(c.start)};
    nextPlatform = std::move(owned);
    Console console{Settings{}};
    EXPECT_EQ(console.readKey(), c.key) << c.name;
    ASSERT_FALSE(platform.keyWaits.empty()) << c.name;
    EXPECT_EQ(platform.keyWaits[0], -1) << c.name << ": nothing pending, no limit";
    for (std::size_t k = 1; k < platform.keyWaits.size(); ++k) {
      EXPECT_GE(platform.keyWaits[k], 0) << c.name << ", wait " << k;
      EXPECT_LE(platform.keyWaits[k], deadline) << c.name << ", wait " << k;
    }
  }
}

TEST_F(Facade, TheEndIsThePlatformsWithTheStatus) {
  Console& console = start();
  try {
    console.end(7);
    ADD_FAILURE() << "end returned";
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.status, 7);
  }
}

}  // namespace
}  // namespace console
