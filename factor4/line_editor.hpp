// The line editor of factor4: it reads PC keys one by one, keeps the typed
// line, echoes only what it stores, and hands the line over with CR LF when
// Enter is pressed. It knows nothing of the terminal: keys come from a
// KeySource and the echo goes to an EchoSink, so the unit tests drive it with
// a list of keys and a screen model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"

namespace factor4 {

// Where the editor takes its keys from.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key; nullopt when no key can come any more.
  virtual std::optional<console::PcKey> nextKey() = 0;
};

// Where the editor writes its echo (CP866 bytes; BS moves one column left).
class EchoSink {
 public:
  virtual ~EchoSink() = default;
  // Shows the bytes at the cursor.
  virtual void echo(std::string_view cp866) = 0;
};

// The PC key codes the editor acts on.
namespace keys {
inline constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kBackspace = 8, kEnter = 13,
                              kCtrlS = 19, kEsc = 27;
}  // namespace keys

// Edits typed lines, one after another, remembering the previous one for the
// recall keys Ctrl-D and Ctrl-F.
class LineEditor {
 public:
  // The most characters a line holds; further characters are ignored.
  static constexpr std::size_t kMaxLength = 126;

  // Reads one line: its characters followed by CR LF. When the keys run out,
  // the line typed so far counts as ended by Enter (the line end is echoed);
  // nullopt once nothing is left to hand over.
  std::optional<std::string> readLine(KeySource& keys, EchoSink& screen);

 private:
  // Appends one character of the previous line at the current position and
  // echoes it; false when there is none to bring back or the line is full.
  bool recallOne(std::string& line, EchoSink& screen) const;

  // Keeps the line as the previous one and gives it with its CR LF.
  std::string handOver(const std::string& line);

  std::string previous_;
  bool inputEnded_ = false;
};

}  // namespace factor4
