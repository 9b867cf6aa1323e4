// The keyboard side of factor3: its own line input, which reads PC keys one by
// one, stores and echoes the characters of codes 32 to 126, erases with
// Backspace, Left Arrow and Esc across row edges, and ends with Enter; and the
// final key wait, which looks at the keyboard again and again until a key is
// there. Both work on the console's Keyboard and TextScreen, so the unit
// tests drive them with scripted keys and a screen model.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/keyboard.hpp"
#include "console/line_source.hpp"
#include "console/pc_key.hpp"
#include "console/text_screen.hpp"

namespace factor3 {

// The PC key codes the line input acts on.
namespace keys {
using console::keycode::kBackspace, console::keycode::kEnter, console::keycode::kEsc;
inline constexpr std::uint8_t kFirstStored = 32, kLastStored = 126;
}  // namespace keys

// The typed line: keys from the keyboard, echo on the screen.
class LineEditor : public console::LineSource {
 public:
  // The most characters a line holds; further characters are ignored.
  static constexpr std::size_t kMaxLength = 255;

  LineEditor(console::Keyboard& keys, console::TextScreen& screen) : keys_(keys), screen_(screen) {}

  // Reads one line until Enter, which writes a line end; the line holds the
  // stored characters only. When the keys run out, the line typed so far
  // ends as with Enter; nullopt when it is empty or nothing can come any more.
  std::optional<std::string> nextLine() override;

 private:
  // Removes the last character and erases its echo: left, blank, left.
  void eraseLast(std::string& line);

  console::Keyboard& keys_;
  console::TextScreen& screen_;
  bool keysEnded_ = false;
};

// How long one look at the keyboard may sleep while no key comes.
inline constexpr std::chrono::milliseconds kKeyPollWait{100};

// Looks at the keyboard again and again until a key is waiting, then takes
// it, without echo; gives up when no key can come any more.
void waitForKey(console::Keyboard& keys);

}  // namespace factor3
