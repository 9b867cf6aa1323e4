// What kind of terminal the console speaks to, as the environment says: its
// character set (from the locale's codeset) and whether it is a plain
// terminal (TERM=dumb or no TERM), which is given text and line ends only, no
// escape sequence at all. The choice is a pure function of the two names, so
// it is tested without an environment; the POSIX platform reads them.
#pragma once

#include <optional>
#include <string_view>

#include "console/text/charset.hpp"

namespace console::terminal {

struct TerminalType {
  TerminalCharset charset{};  // UTF-8 unless the locale names a single-byte code page
  bool plain = false;         // no escape sequences: no clearing, colours, cursor moves up
};

// Whether a TERM value names a terminal that takes no escape sequence: none
// at all (unset or empty) or "dumb".
bool isPlainTerminal(std::optional<std::string_view> term);

// The terminal type for a TERM value (nullopt: unset) and a locale's codeset
// (nl_langinfo(CODESET)).
TerminalType terminalTypeFor(std::optional<std::string_view> term, std::string_view codeset);

}  // namespace console::terminal
