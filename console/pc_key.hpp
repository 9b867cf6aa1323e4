// One key press as a PC keyboard gives it, the PC codes of the editing keys,
// and the PC scan codes of the extended keys the console knows. Shared by the
// key decoder, the console and the programs' line editors.
#pragma once

#include <cstdint>

namespace console {

// A character code, or code 0 and a scan code for an extended key (function
// and cursor keys).
struct PcKey {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// PC character codes of the editing keys that the decoder gives and the line
// editors act on.
namespace keycode {
inline constexpr std::uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;
}  // namespace keycode

// PC scan codes of the extended keys the decoder knows.
namespace scan {
inline constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                              kF8 = 66, kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}  // namespace scan

}  // namespace console
