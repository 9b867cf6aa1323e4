// CP866 texts written in the source as readable UTF-8 literals and converted
// at compile time with the code page's one table, so that a program stores
// exactly the CP866 bytes it writes. A character that CP866 lacks makes the
// conversion fail to compile.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/text/cp866_table.hpp"

namespace console {

// A CP866 text of at most N - 1 bytes, built at compile time.
template <std::size_t N>
struct Cp866Text {
  char bytes[N] = {};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes, size}; }
  constexpr operator std::string_view() const { return view(); }
};

// Converts a UTF-8 literal of characters that CP866 has to its CP866 bytes.
template <std::size_t N>
consteval Cp866Text<N> cp866(const char (&utf8)[N]) {
  Cp866Text<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.bytes[out.size++] = static_cast<char>(b);
      ++i;
      continue;
    }
    // Two- and three-byte forms cover every character of the upper half.
    const std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length >= N) {
      throw "not a character that CP866 has";
    }
    char32_t cp = b & (length == 2 ? 0x1Fu : 0x0Fu);
    for (std::size_t k = 1; k < length; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    }
    const int code = cp866UpperCode(cp);
    if (code < 0) {
      throw "not a character that CP866 has";
    }
    out.bytes[out.size++] = static_cast<char>(code);
    i += length;
  }
  return out;
}

}  // namespace console
