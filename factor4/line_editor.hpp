// The line editor of factor4: it reads PC keys one by one, keeps the typed
// line, echoes only what it stores, and hands the line over when Enter is
// pressed, echoing CR LF. It knows nothing of the terminal: keys come from a
// Keyboard and the echo goes to a TextScreen, so the unit tests drive it with
// a list of keys and a screen model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/keyboard.hpp"
#include "console/pc_key.hpp"
#include "console/text_screen.hpp"

namespace factor4 {

// The PC key codes the editor acts on.
namespace keys {
using console::keycode::kBackspace, console::keycode::kEnter, console::keycode::kEsc;
inline constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kCtrlS = 19;
}  // namespace keys

// Edits typed lines, one after another, remembering the previous one for the
// recall keys Ctrl-D and Ctrl-F.
class LineEditor {
 public:
  // The most characters a line holds; further characters are ignored.
  static constexpr std::size_t kMaxLength = 126;

  // Reads one line and gives its characters (Enter echoes CR LF). When the
  // keys run out, the line typed so far counts as ended by Enter (the line end
  // is echoed); nullopt once nothing is left to hand over.
  std::optional<std::string> readLine(console::Keyboard& keys, console::TextScreen& screen);

 private:
  // Appends one character of the previous line at the current position and
  // echoes it; false when there is none to bring back or the line is full.
  bool recallOne(std::string& line, console::TextScreen& screen) const;

  // Keeps the line as the previous one and gives it.
  std::string handOver(const std::string& line);

  std::string previous_;
  bool inputEnded_ = false;
};

}  // namespace factor4
