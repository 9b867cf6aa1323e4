// CP866 texts written in the source as readable UTF-8 literals and converted
// at compile time, so that a program stores exactly the CP866 bytes it writes.
// Only ASCII and the Russian letters are accepted; any other character makes
// the conversion fail to compile.
#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// A CP866 text of at most N - 1 bytes, built at compile time.
template <std::size_t N>
struct Cp866Text {
  char bytes[N] = {};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes, size}; }
  constexpr operator std::string_view() const { return view(); }
};

namespace detail {
// The CP866 code of a Unicode letter of the Russian alphabet, or -1.
constexpr int cp866OfCyrillic(unsigned cp) {
  if (cp >= 0x410 && cp <= 0x43F) {
    return int(cp - 0x410 + 0x80);  // А..Я, а..п
  }
  if (cp >= 0x440 && cp <= 0x44F) {
    return int(cp - 0x440 + 0xE0);  // р..я
  }
  if (cp == 0x401) {
    return 0xF0;  // Ё
  }
  if (cp == 0x451) {
    return 0xF1;  // ё
  }
  return -1;
}
}  // namespace detail

// Converts a UTF-8 literal of ASCII and Russian letters to its CP866 bytes.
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
    if ((b & 0xE0) != 0xC0 || i + 2 >= N) {
      throw "only ASCII and Russian letters have a CP866 form here";
    }
    const unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    const int code = detail::cp866OfCyrillic(cp);
    if (code < 0) {
      throw "only ASCII and Russian letters have a CP866 form here";
    }
    out.bytes[out.size++] = static_cast<char>(code);
    i += 2;
  }
  return out;
}

}  // namespace console
