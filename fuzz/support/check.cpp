// The failure report of the fuzz targets' oracles and the printable form of
// the bytes they show in it.
#include "fuzz/support/check.hpp"

#include <cstdio>
#include <cstdlib>

#include "fuzz/support/input.hpp"

namespace fuzz {

void oracleFailure(const char* condition, const std::string& details, const char* file, int line) {
  std::fprintf(stderr, "\n==== oracle failure at %s:%d\n  rule: %s\n  %s\n", file, line, condition,
               details.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string shown(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
  }
  return text;
}

}  // namespace fuzz
