// The decimal digits of a whole number, as every program writes its numbers:
// no leading blank or zero, a minus sign only when negative. One way for all
// (std::to_chars), so no program carries digit loops of its own.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace dialogue {

// The decimal text of v.
inline std::string decimal(std::int64_t v) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  return std::string(digits, end);
}

}  // namespace dialogue
