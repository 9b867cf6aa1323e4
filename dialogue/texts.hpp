// The dialogue texts that several programs show, as CP866 bytes converted at
// compile time: the prompt, the wait line and the two headings that all four
// programs write, and the end line of factor2, factor3 and factor4. Each
// program adds its own separators and line ends.
#pragma once

#include "console/text/cp866_text.hpp"

namespace dialogue {

inline constexpr auto kPrompt = console::cp866("введите число для разложения на множители: ");
inline constexpr auto kWaitLine = console::cp866("! ЖДИТЕ !");
inline constexpr auto kPrimeHeading = console::cp866("Простые множители:");
inline constexpr auto kPairHeading = console::cp866("пары сомножителей:");
inline constexpr auto kEndLine = console::cp866("Нажмите любую клавишу...");

}  // namespace dialogue
