// The CP866 tables and the UTF-8 coding used to show CP866 texts on UTF-8
// terminals and to turn typed UTF-8 back into CP866 codes.
#include "console/text/cp866.hpp"

#include <array>

#include "console/text/cp866_table.hpp"

namespace console {
namespace {

// PC screen glyphs of the control codes 0x00..0x1F (0 shows as a blank).
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char32_t kDeleteGlyph = 0x2302;  // ⌂, the PC glyph of 0x7F

}  // namespace

char32_t cp866ToUnicode(std::uint8_t code) {
  // An upper code is an offset into the 128-entry table: 0x86 reads entry 6, "Ж".
  return code < 0x80 ? code : kCp866Upper[code - 0x80];
}

std::optional<std::uint8_t> unicodeToCp866(char32_t ch) {
  // Control codes and 0x7F map to themselves, so this inverts cp866ToUnicode, not cp866Glyph: a
  // glyph such as U+263A has no code.
  if (ch < 0x80) {
    return static_cast<std::uint8_t>(ch);
  }
  const int code = cp866UpperCode(ch);
  if (code < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(code);
}

char32_t cp866Glyph(std::uint8_t code) {
  if (code < 0x20) {
    return kControlGlyphs[code];
  }
  if (code == 0x7F) {
    return kDeleteGlyph;
  }
  return cp866ToUnicode(code);
}

void appendUtf8(std::string& out, char32_t ch) {
  auto byte = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (ch < 0x80) {
    byte(ch);
  } else if (ch < 0x800) {
    // "Ж", U+0416, gives 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96.
    byte(0xC0 | (ch >> 6));
    byte(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    byte(0xE0 | (ch >> 12));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  } else {
    byte(0xF0 | (ch >> 18));
    byte(0x80 | ((ch >> 12) & 0x3F));
    byte(0x80 | ((ch >> 6) & 0x3F));
    byte(0x80 | (ch & 0x3F));
  }
}

Utf8Char decodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) {
    return {Utf8Char::Status::Char, lead, 1};
  }
  int length = 0;
  char32_t ch = 0;
  char32_t minimum = 0;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to Invalid. For
  // the longer forms `minimum`, the smallest value needing that length, exposes overlong ones at
  // the end.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, ch = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, ch = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, ch = lead & 0x07, minimum = 0x10000;
  } else {
    return {Utf8Char::Status::Invalid, 0, 1};
  }
  for (int i = 1; i < length; ++i) {
    // Checked before the byte is read; `i` is then the number of bytes present, 2 for E2 95.
    if (static_cast<std::size_t>(i) >= bytes.size()) {
      return {Utf8Char::Status::Incomplete, 0, i};
    }
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) {
      // The length leaves out the offending byte, so a caller skipping `length` bytes resumes on
      // it: after D0 61 the "a" is still decoded.
      return {Utf8Char::Status::Invalid, 0, i};
    }
    ch = (ch << 6) | (next & 0x3F);
  }
  // The value is judged only once complete: E0 80 80 yields 0, below 0x800, and is Invalid with
  // length 3, while E0 80 alone is still Incomplete.
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    return {Utf8Char::Status::Invalid, 0, length};
  }
  return {Utf8Char::Status::Char, ch, length};
}

std::string cp866ToUtf8(std::string_view cp866) {
  std::string out;
  // Only an estimate: Cyrillic letters take two bytes, but box drawing takes three, so the string
  // may still grow.
  out.reserve(cp866.size() * 2);
  for (char c : cp866) {
    appendUtf8(out, cp866ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return out;
}

}  // namespace console
