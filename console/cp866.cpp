// The CP866 tables and the UTF-8 coding used to show CP866 texts on UTF-8
// terminals and to turn typed UTF-8 back into CP866 codes.
#include "console/cp866.hpp"

#include <algorithm>
#include <array>

namespace console {
namespace {

// Unicode characters of the CP866 codes 0x80..0xFF.
constexpr std::array<char32_t, 128> kUpper = {
    // 0x80..0x9F: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0..0xAF: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0..0xDF: shades, box drawing and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0..0xEF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0..0xFF: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

// PC screen glyphs of the control codes 0x00..0x1F (0 shows as a blank).
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char32_t kDeleteGlyph = 0x2302;  // ⌂, the PC glyph of 0x7F

// The upper CP866 code (0x80..0xFF) of a Unicode character, if it has one.
std::optional<std::uint8_t> upperCode(char32_t ch) {
  // No character appears twice in the table, so the first match is the only one. U+0451 is found
  // at index 0x71 and gives 0x80 + 0x71 = 0xF1.
  for (std::size_t i = 0; i < kUpper.size(); ++i) {
    if (kUpper[i] == ch) {
      return static_cast<std::uint8_t>(0x80 + i);
    }
  }
  return std::nullopt;
}

}  // namespace

// Codes below 0x80, control codes included, keep their value, so CR and LF stay line controls
// here; cp866Glyph is the variant that gives them pictures.
char32_t cp866ToUnicode(std::uint8_t code) {
  return code < 0x80 ? code : kUpper[code - 0x80];
}

// Exact inverse of cp866ToUnicode: ASCII and control characters map to themselves, and a character
// outside the upper table gives nullopt.
std::optional<std::uint8_t> unicodeToCp866(char32_t ch) {
  if (ch < 0x80) {
    return static_cast<std::uint8_t>(ch);
  }
  return upperCode(ch);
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

// Inverse of cp866Glyph, except that a blank gives 0x20 and never code 0, which shows as a blank
// too. Raw control characters and U+007F are not glyphs and give nullopt.
std::optional<std::uint8_t> glyphToCp866(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) {
    return static_cast<std::uint8_t>(ch);
  }
  if (ch == kDeleteGlyph) {
    return std::uint8_t{0x7F};
  }
  // Starts at 1 because entry 0 is the blank, already taken as 0x20 above.
  for (std::size_t i = 1; i < kControlGlyphs.size(); ++i) {
    if (kControlGlyphs[i] == ch) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return upperCode(ch);
}

// Does not check its argument: the caller passes a valid Unicode character, neither a surrogate
// nor above 0x10FFFF. For example U+2302 becomes E2 8C 82.
void appendUtf8(std::string& out, char32_t ch) {
  auto byte = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (ch < 0x80) {
    byte(ch);
  } else if (ch < 0x800) {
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

// Decodes the first character of `bytes`, which must not be empty. The length returned is the
// number of bytes the result covers, at least 1 whatever the status, so a caller can always step
// on by it.
Utf8Char decodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) {
    return {Utf8Char::Status::Char, lead, 1};
  }
  int length = 0;
  char32_t ch = 0;
  char32_t minimum = 0;
  // C0 and C1 could only begin overlong forms of ASCII, F5 and above would pass 0x10FFFF, and
  // 80..BF are continuation bytes; all of these fall through to Invalid.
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
    // The bytes so far are a good beginning, so more input may still complete the character; that
    // is kept apart from Invalid.
    if (static_cast<std::size_t>(i) >= bytes.size()) {
      return {Utf8Char::Status::Incomplete, 0, i};
    }
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    // The length leaves out the offending byte, which may begin the next character: D0 41 is
    // Invalid with length 1, and the 41 is then decoded as "A".
    if ((next & 0xC0) != 0x80) {
      return {Utf8Char::Status::Invalid, 0, i};
    }
    // Each continuation byte adds six bits: D0 90 gives (0x10 << 6) | 0x10 = 0x410.
    ch = (ch << 6) | (next & 0x3F);
  }
  // Catches what the lead byte alone cannot tell: overlong forms (E0 80 80 gives 0, below 0x800),
  // surrogates, and values past the end of Unicode (F4 90 80 80 gives 0x110000).
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    return {Utf8Char::Status::Invalid, 0, length};
  }
  return {Utf8Char::Status::Char, ch, length};
}

std::string cp866ToUtf8(std::string_view cp866) {
  std::string out;
  // Two bytes suffice for ASCII and Cyrillic; box drawing takes three, and the string then grows
  // by itself.
  out.reserve(cp866.size() * 2);
  for (char c : cp866) {
    appendUtf8(out, cp866ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return out;
}

// Each character without a CP866 code, each malformed sequence and a sequence cut off at the end
// yields one `replacement`.
std::string utf8ToCp866(std::string_view utf8, char replacement) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Char decoded = decodeUtf8(utf8);
    if (decoded.status == Utf8Char::Status::Char) {
      const auto code = unicodeToCp866(decoded.ch);
      out.push_back(code ? static_cast<char>(*code) : replacement);
    } else {
      out.push_back(replacement);
    }
    // The decoded length is never 0, so the loop ends; the bound keeps remove_prefix within the
    // view, as it requires.
    utf8.remove_prefix(
        std::min<std::size_t>(static_cast<std::size_t>(decoded.length), utf8.size()));
  }
  return out;
}

}  // namespace console
