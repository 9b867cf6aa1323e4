// Fuzz target of factor1's reader of the closing answer. The input is cut
// into typed lines; the reader's result is compared with a plain reading by
// the rules of factor1's list-directed input (fuzz/support/list_items.hpp)
// and of the answer: the item must match "[sign] digits" or
// "[sign] radix#digits" (a regular expression below, not the reader's scan),
// the radix from 2 to 36 and every digit (0-9, then A-Z or a-z) below it; the
// number is built as a big whole number of any size and must lie in the
// signed 32-bit range. Anything else is the data-format error of the answer.
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "factor1/reader.hpp"
#include "fuzz/support/list_items.hpp"

namespace {

// A whole number of any size: base-2^32 limbs, lowest first.
class BigWhole {
 public:
  // The number times `factor`, plus `addend`.
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t t = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
  }
  // Whether the number is at most `bound`.
  bool atMost(std::uint64_t bound) const {
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      if (i >= 2 && limbs_[i] != 0) {
        return false;
      }
      low |= i < 2 ? std::uint64_t{limbs_[i]} << (32 * i) : 0;
    }
    return low <= bound;
  }
  // The number, when atMost(2^63) holds.
  std::int64_t value() const {
    std::int64_t v = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      v = v * 4294967296LL + limbs_[i];
    }
    return v;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// The value of c as a digit 0-9, A-Z or a-z.
std::uint32_t digitOf(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<std::uint32_t>(c - '0');
  }
  if (c >= 'a' && c <= 'z') {
    return static_cast<std::uint32_t>(c - 'a' + 10);
  }
  return static_cast<std::uint32_t>(c - 'A' + 10);
}

// The answer of an item by the rules, or the data-format error.
fuzz::ListExpected answerValue(const std::string& item) {
  static const std::regex form(R"(([+-]?)(\d+)(?:#([0-9A-Za-z]+))?)");
  const fuzz::ListExpected notWhole{std::string(fuzz::kDataFormatAnswer)};
  std::smatch parts;
  if (!std::regex_match(item, parts, form)) {
    return notWhole;
  }
  std::uint32_t radix = 10;
  std::string digits = parts[2];
  if (parts[3].matched) {
    BigWhole r;
    for (const char c : digits) {
      r.multiplyAdd(10, digitOf(c));
    }
    if (!r.atMost(36) || r.value() < 2) {
      return notWhole;
    }
    radix = static_cast<std::uint32_t>(r.value());
    digits = parts[3];
  }
  BigWhole magnitude;
  for (const char c : digits) {
    if (digitOf(c) >= radix) {
      return notWhole;
    }
    magnitude.multiplyAdd(radix, digitOf(c));
  }
  const bool negative = parts[1] == "-";
  if (!magnitude.atMost(negative ? 2147483648u : 2147483647u)) {
    return notWhole;
  }
  return {"Value", static_cast<long double>(negative ? -magnitude.value() : magnitude.value())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::checkListRead(
      data, size, [](console::LineSource& lines) { return factor1::readAnswer(lines); },
      answerValue);
  return 0;
}
