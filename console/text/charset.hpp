// The character set the user's terminal speaks, and the conversion of the
// console's CP866 cells to it and of typed bytes back to CP866. A locale's
// single-byte code page is spoken as such, one byte a cell, with its tables
// built once by the C library's iconv: the Cyrillic ones (KOI8-R, KOI8-U,
// CP1251, ISO-8859-5, CP866 itself, ...) and every other one (ISO-8859-1,
// ISO-8859-15, CP1252, ...). A character the code page lacks (every Russian
// letter of a Latin page, the box drawing of CP1251, the PC's control-code
// glyphs) is shown as "?", so each row keeps its layout. UTF-8 is spoken for
// everything else: UTF-8 itself, the plain ASCII of the C locale, a
// multi-byte codeset (EUC-JP, GB18030, ...) and a name iconv does not know.
// No I/O: the locale's codeset name comes in as text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

class TerminalCharset {
 public:
  // The character shown for a CP866 code that the code page lacks.
  static constexpr char kReplacement = '?';

  // UTF-8.
  TerminalCharset() = default;

  // The character set of a locale's codeset (nl_langinfo(CODESET)): a
  // single-byte code page whose lower half is ASCII, or else UTF-8 (UTF-8
  // itself, the plain ASCII of the C locale, a multi-byte codeset, anything
  // unknown).
  static TerminalCharset forCodeset(std::string_view codeset);

  // Whether the terminal speaks UTF-8.
  bool isUtf8() const { return !singleByte_; }
  // The codeset's name, "UTF-8" for UTF-8.
  const std::string& name() const { return name_; }

  // Appends the bytes that show a CP866 cell: its PC screen glyph (control
  // codes as the PC draws them, 0 as a blank).
  void appendGlyph(std::string& out, std::uint8_t cp866) const;
  // The CP866 code of a byte typed on a single-byte terminal (nullopt when
  // CP866 has no such character). Not used for UTF-8, whose characters the
  // key decoder assembles itself.
  std::optional<std::uint8_t> typedByte(std::uint8_t byte) const;
  // Whether a byte from 0x80 to 0x9F is no character of the single-byte code
  // page but a C1 control (as in ISO-8859-5) or nothing at all, which a
  // terminal may act on; false for the page's characters (CP866's capital
  // letters, KOI8-R's box drawing) and always for UTF-8, whose C1 controls
  // take two bytes.
  bool isC1Control(std::uint8_t byte) const {
    return byte >= 0x80 && byte <= 0x9F && (c1Controls_ >> (byte - 0x80) & 1) != 0;
  }

 private:
  bool singleByte_ = false;
  std::string name_ = "UTF-8";
  std::array<char, 256> out_{};         // CP866 code -> terminal byte
  std::array<std::int16_t, 256> in_{};  // terminal byte -> CP866 code, or -1
  std::uint32_t c1Controls_ = 0;        // bit b: byte 0x80 + b is a C1 control
};

}  // namespace console
