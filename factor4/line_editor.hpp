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
#include "console/line_source.hpp"
#include "console/pc_key.hpp"
#include "console/text_screen.hpp"

namespace factor4 {

// The PC key codes the editor acts on.
namespace keys {
using console::keycode::kBackspace, console::keycode::kEnter, console::keycode::kEsc;
inline constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kCtrlS = 19;
}  // namespace keys

// The typed lines, one after another: keys from the keyboard, echo on the
// screen; the previous line is remembered for the recall keys Ctrl-D and Ctrl-F.
class LineEditor : public console::LineSource {
 public:
  // The most characters a line holds; further characters are ignored.
  static constexpr std::size_t kMaxLength = 126;

  LineEditor(console::Keyboard& keys, console::TextScreen& screen) : keys_(keys), screen_(screen) {}

  // Reads one line and gives its characters (Enter echoes CR LF). When the
  // keys run out, the line typed so far counts as ended by Enter (the line end
  // is echoed); nullopt once nothing is left to hand over.
  std::optional<std::string> nextLine() override;

 private:
  // Appends one character of the previous line at the current position and
  // echoes it; false when there is none to bring back or the line is full.
  bool recallOne(std::string& line);
  // Keeps the line as the previous one and gives it.
  std::string handOver(const std::string& line);

  console::Keyboard& keys_;
  console::TextScreen& screen_;
  std::string previous_;
  bool keysEnded_ = false;
};

}  // namespace factor4
