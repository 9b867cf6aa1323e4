// The console operations of factor4, each followed by the Ctrl-Break check.
#include "factor4/session.hpp"

namespace factor4 {
namespace {

constexpr console::Settings kSettings{console::ScreenTarget::Direct, console::InterruptKey::Break,
                                      25, true};
constexpr int kBreakStatus = 255;

}  // namespace

Session::Session() : console_(kSettings) {}

void Session::clearScreen() {
  console_.clearScreen(console::Colours::TerminalDefault);
  actOnBreak();
}

void Session::statement(std::string_view cp866) {
  console_.write(cp866);
  actOnBreak();
}

void Session::echo(std::string_view cp866) {
  console_.write(cp866);
  actOnBreak();
}

std::optional<console::PcKey> Session::nextKey() {
  // A Ctrl-Break pressed while waiting comes as a key of code 0 and scan 0.
  const std::optional<console::PcKey> key = console_.readKey();
  actOnBreak();
  return key;
}

void Session::fail(const FatalError& error) {
  console_.writeStandardOutput(fatalReportText(error));
  console_.end(error.code);
}

void Session::end(int status) {
  console_.end(status);
}

void Session::actOnBreak() {
  if (console_.breakPending()) {
    console_.write("^C");
    console_.lineEnd();
    console_.end(kBreakStatus);
  }
}

}  // namespace factor4
