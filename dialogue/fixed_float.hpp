// The shortest fixed-point text of a binary32 value that reads back as that
// value, as std::to_chars(..., std::chars_format::fixed) writes it: the
// fewest significant digits that round-trip, in fixed notation, and a value
// whose shortest digits stand left of the point written as its exact whole
// number. Where the standard library lacks that to_chars (the WebAssembly
// build's), the same text is found by a search over printf's correctly
// rounded digits.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace dialogue {

// The text by the search: the fewest digits p (1 to 9) whose correctly
// rounded p-digit decimal reads back as v, laid out in fixed notation, or v's
// exact whole number when those digits end left of the point. v is finite
// and not negative.
inline std::string shortestFixedBySearch(float v) {
  if (v == 0.0f) {
    return "0";
  }
  char text[64];
  for (int p = 1; p <= 9; ++p) {
    std::snprintf(text, sizeof text, "%.*e", p - 1, static_cast<double>(v));
    if (std::strtof(text, nullptr) != v) {
      continue;
    }
    // text is "d.ddde±x": the digits without the point, and the exponent.
    std::string digits;
    const char* c = text;
    for (; *c != 'e'; ++c) {
      if (*c != '.') {
        digits += *c;
      }
    }
    const long exponent = std::strtol(c + 1, nullptr, 10);
    const long count = static_cast<long>(digits.size());
    if (exponent >= count - 1) {
      std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
      return text;
    }
    if (exponent >= 0) {
      return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
             digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return {};  // not reached: 9 digits round-trip every binary32 value
}

// The shortest fixed text of v (finite, not negative), by the standard
// library where it has the conversion, else by the search.
inline std::string shortestFixed(float v) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  char digits[64];
  const std::to_chars_result r =
      std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed);
  return std::string(digits, r.ec == std::errc{} ? r.ptr : digits);
#else
  return shortestFixedBySearch(v);
#endif
}

}  // namespace dialogue
