// The terminal type from the names the environment gives.
#include "console/terminal/terminal_type.hpp"

namespace console::terminal {

bool isPlainTerminal(std::optional<std::string_view> term) {
  return !term || term->empty() || *term == "dumb";
}

TerminalType terminalTypeFor(std::optional<std::string_view> term, std::string_view codeset) {
  return TerminalType{.charset = TerminalCharset::forCodeset(codeset),
                      .plain = isPlainTerminal(term)};
}

}  // namespace console::terminal
