// The console as factor4 uses it: the screen written directly, keys read raw
// for its own line editor, and Ctrl-Break noted by the console. After every
// console operation, once that operation's own text is shown, a pending
// Ctrl-Break is acted on: "^C", a line end, exit status 255. So during the
// search it takes effect when the prime heading is written, and at the final
// key wait as soon as it is pressed.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/console.hpp"
#include "factor4/report.hpp"

namespace factor4 {

class Session : public console::TextScreen, public console::Keyboard {
 public:
  // Takes the terminal: screen written directly, raw keys, Ctrl-C as Ctrl-Break.
  Session();

  // Clears the screen in the terminal's default colours, cursor at the top left.
  void clearScreen();
  // Shows one write statement (or a piece of the line editor's echo) at the cursor.
  void write(std::string_view cp866) override;
  // Writes a line end.
  void lineEnd() override;
  // Shows everything written so far (before the search, which writes nothing).
  void flush();
  // Moves the cursor one column left.
  void cursorLeft() override;
  // The cursor's column.
  int cursorColumn() const override;
  // Waits for a key (no echo); nullopt when no key can come any more.
  std::optional<console::PcKey> readKey() override;
  // Takes a key waiting or arriving within `wait`.
  std::optional<console::PcKey> pollKey(std::chrono::milliseconds wait) override;
  // Whether no key can come any more.
  bool keysEnded() const override;

  // Writes the fatal error report to standard output and ends with its code.
  [[noreturn]] void fail(const FatalError& error);
  // Restores the terminal and ends with the status.
  [[noreturn]] void end(int status);

 private:
  // Ends the run with status 255 when Ctrl-Break was pressed.
  void actOnBreak();

  console::Console console_;
};

}  // namespace factor4
