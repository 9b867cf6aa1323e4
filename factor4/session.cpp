// The console operations of factor4, each followed by the Ctrl-Break check.
#include "factor4/session.hpp"

namespace factor4 {
namespace {

constexpr console::Settings kSettings{.screen = console::ScreenTarget::Direct,
                                      .interrupt = console::InterruptKey::Break,
                                      .scrollRows = 25,
                                      .rawKeysFromStart = true,
                                      .programName = "factor4"};
constexpr int kBreakStatus = 255;

}  // namespace

Session::Session() : console_(kSettings) {}

void Session::clearScreen() {
  console_.clearScreen(console::Colours::TerminalDefault);
  actOnBreak();
}

// The text goes out before the check, so on a pending Ctrl-Break the "^C" comes after it.
void Session::write(std::string_view cp866) {
  console_.write(cp866);
  actOnBreak();
}

void Session::lineEnd() {
  console_.lineEnd();
  actOnBreak();
}

void Session::flush() {
  console_.flush();
  actOnBreak();
}

void Session::cursorLeft() {
  console_.cursorLeft();
  actOnBreak();
}

// Being const, this cannot run the check; a pending Ctrl-Break waits for the next operation that
// does.
int Session::cursorColumn() const {
  return console_.cursorColumn();
}

std::optional<console::PcKey> Session::readKey() {
  // A Ctrl-Break pressed while waiting comes as a key of code 0 and scan 0.
  const std::optional<console::PcKey> key = console_.readKey();
  // Checked before returning, so a pending Ctrl-Break ends the run and the caller never gets the
  // key.
  actOnBreak();
  return key;
}

std::optional<console::PcKey> Session::pollKey(std::chrono::milliseconds wait) {
  const std::optional<console::PcKey> key = console_.pollKey(wait);
  // Runs even when the wait brought no key, so a polling loop still notices Ctrl-Break.
  actOnBreak();
  return key;
}

bool Session::keysEnded() const {
  return console_.keysEnded();
}

// Skips the Ctrl-Break check, so a malformed number exits with 106 even if a break is pending.
void Session::fail(const FatalError& error) {
  console_.writeStandardOutput(fatalReportText(error));
  console_.end(error.code);
}

void Session::end(int status) {
  console_.end(status);
}

void Session::actOnBreak() {
  if (console_.breakPending()) {
    // Goes to console_ directly, since this class's own write() would enter this check again.
    console_.write("^C");
    console_.lineEnd();
    console_.end(kBreakStatus);
  }
}

}  // namespace factor4
