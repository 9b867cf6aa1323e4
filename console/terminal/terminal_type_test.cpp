// The terminal type from TERM and the locale's codeset: which TERM values
// make a plain terminal, and that the codeset alone picks the character set.
#include "console/terminal/terminal_type.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace console::terminal {
namespace {

TEST(TerminalType, PlainForDumbOrNoTermAndTheCharsetFromTheCodeset) {
  struct Case {
    std::optional<std::string_view> term;
    std::string_view codeset;
    bool plain;
    bool utf8;
  };
  const Case cases[] = {
      {"xterm-256color", "UTF-8", false, true},
      {"linux", "KOI8-R", false, false},
      {"screen", "ANSI_X3.4-1968", false, true},  // the C locale: UTF-8 out
      {"dumb", "UTF-8", true, true},
      {"dumb", "CP1251", true, false},
      {std::nullopt, "UTF-8", true, true},
      {"", "ISO-8859-5", true, false},
      {"dumb-emacs-ansi", "UTF-8", false, true},  // a name that only starts like it
      {"vt100", "ISO-8859-1", false, false},      // a Latin page, spoken as such
      {"xterm", "EUC-JP", false, true},           // multi-byte: UTF-8
  };
  for (const Case& c : cases) {
    const TerminalType type = terminalTypeFor(c.term, c.codeset);
    const std::string_view term = c.term.value_or("(unset)");
    EXPECT_EQ(type.plain, c.plain) << term << " " << c.codeset;
    EXPECT_EQ(type.charset.isUtf8(), c.utf8) << term << " " << c.codeset;
  }
}

}  // namespace
}  // namespace console::terminal
