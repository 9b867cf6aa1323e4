// The CP866 code page of the programs' texts and its Unicode counterparts:
// one table for the 128 upper codes (Cyrillic letters, box drawing and the
// rest), the PC screen glyphs of the control codes, and UTF-8 encoding and
// decoding, so that texts can be shown on and typed at UTF-8 terminals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The Unicode character of a CP866 code as text: codes below 128 are ASCII.
char32_t cp866ToUnicode(std::uint8_t code);

// The CP866 code of a Unicode character, if the code page has one (ASCII and
// the 128 upper codes).
std::optional<std::uint8_t> unicodeToCp866(char32_t ch);

// The character a PC screen shows for a CP866 code: like cp866ToUnicode, but
// the control codes 1..31 and 127 show their PC glyphs and 0 shows a blank.
char32_t cp866Glyph(std::uint8_t code);

// Appends the UTF-8 form of a Unicode character (below 0x110000) to out.
void appendUtf8(std::string& out, char32_t ch);

// Result of decoding one UTF-8 character at the start of a byte string.
struct Utf8Char {
  enum class Status {
    Char,        // `ch` was decoded from `length` bytes
    Incomplete,  // the bytes so far are a valid start; more are needed
    Invalid,     // the first `length` bytes cannot start a character
  } status = Status::Invalid;
  char32_t ch = 0;
  int length = 1;
};

// Decodes the UTF-8 character at the start of bytes (which must not be empty);
// overlong forms, surrogates and values above 0x10FFFF are invalid.
Utf8Char decodeUtf8(std::string_view bytes);

// The UTF-8 text of CP866 bytes as text characters (cp866ToUnicode).
std::string cp866ToUtf8(std::string_view cp866);

}  // namespace console
