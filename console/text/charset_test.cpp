// The terminal character sets against known bytes of each code page: the
// glyph bytes of a few CP866 cells, a typed letter back to CP866, the
// replacement of what a code page lacks (the Russian letters of a Latin
// page among it), and the fall-back to UTF-8.
#include "console/text/charset.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// The bytes that show a run of CP866 cells.
std::string shown(const TerminalCharset& charset, std::string_view cp866) {
  std::string out;
  for (char c : cp866) {
    charset.appendGlyph(out, static_cast<std::uint8_t>(c));
  }
  return out;
}

// "Жё" and "═" as CP866 cells.
const std::string kZheYo = "\x86\xf1";
const std::string kDoubleLine = "\xcd";

TEST(TerminalCharset, SingleByteCodePagesShowAndReadTheirOwnBytes) {
  struct Case {
    const char* codeset;
    std::string zheYo;       // the bytes of "Жё"
    std::string doubleLine;  // the bytes of "═", or the replacement
    std::uint8_t typedZhe;   // the byte the terminal sends for "Ж"
  };
  const Case cases[] = {
      {"KOI8-R", "\xf6\xa3", "\xa0", 0xf6}, {"KOI8-U", "\xf6\xa3", "\xa0", 0xf6},
      {"CP1251", "\xc6\xb8", "?", 0xc6},    {"ISO-8859-5", "\xb6\xf1", "?", 0xb6},
      {"IBM866", "\x86\xf1", "\xcd", 0x86},
  };
  for (const Case& c : cases) {
    const TerminalCharset charset = TerminalCharset::forCodeset(c.codeset);
    ASSERT_FALSE(charset.isUtf8()) << c.codeset;
    EXPECT_EQ(shown(charset, kZheYo), c.zheYo) << c.codeset;
    EXPECT_EQ(shown(charset, kDoubleLine), c.doubleLine) << c.codeset;
    EXPECT_EQ(shown(charset, "12 ab"), "12 ab") << c.codeset;
    EXPECT_EQ(charset.typedByte(c.typedZhe), std::uint8_t{0x86}) << c.codeset;
    EXPECT_EQ(charset.typedByte('a'), std::uint8_t{'a'}) << c.codeset;
    // The PC's glyph of a control code is not in any of them; 0 is a blank.
    EXPECT_EQ(shown(charset, std::string("\x01\0", 2)), "? ") << c.codeset;
  }
}

// A code page without the Russian letters is spoken too, one byte a cell:
// each letter it lacks is the replacement, so every row keeps its layout;
// digits, signs and the characters it shares with CP866 are its own bytes,
// and its typed bytes come back as CP866 where CP866 has them.
TEST(TerminalCharset, PagesWithoutCyrillicAreSpokenWithTheReplacement) {
  // "Жё═", then "°", a blank, "·" and the no-break space of CP866, then "12 ab".
  const std::string cells = kZheYo + kDoubleLine + "\xf8 \xfa\xff" + "12 ab";
  struct Case {
    const char* codeset;
    std::string middleDot;  // the byte of "·", or the replacement
  };
  const Case cases[] = {
      {"ISO-8859-1", "\xb7"}, {"ISO-8859-15", "\xb7"}, {"CP1252", "\xb7"},
      {"ISO-8859-2", "?"},    {"ISO-8859-7", "\xb7"},  {"iso88591", "\xb7"},
  };
  for (const Case& c : cases) {
    const TerminalCharset charset = TerminalCharset::forCodeset(c.codeset);
    ASSERT_FALSE(charset.isUtf8()) << c.codeset;
    EXPECT_EQ(shown(charset, cells), "???\xb0 " + c.middleDot + "\xa0" + "12 ab") << c.codeset;
    EXPECT_EQ(charset.typedByte(0xb0), std::uint8_t{0xf8}) << c.codeset;  // "°"
    EXPECT_EQ(charset.typedByte('5'), std::uint8_t{'5'}) << c.codeset;
  }
  const TerminalCharset latin1 = TerminalCharset::forCodeset("ISO-8859-1");
  EXPECT_EQ(shown(latin1, "\xfa"), "\xb7");               // "·"
  EXPECT_EQ(latin1.typedByte(0xe9), std::nullopt);        // "é": CP866 has none
  EXPECT_EQ(latin1.typedByte(0xa4), std::uint8_t{0xfd});  // "¤"
}

// UTF-8 is spoken for UTF-8 itself, the C locale's ASCII, a multi-byte
// codeset and a name iconv does not know.
TEST(TerminalCharset, EveryOtherCodesetIsUtf8) {
  for (const char* codeset :
       {"UTF-8", "utf8", "ANSI_X3.4-1968", "", "EUC-JP", "GB18030", "GBK", "BIG5", "BIG5-HKSCS",
        "EUC-KR", "EUC-TW", "SHIFT_JIS", "UTF-16", "NO-SUCH-CODESET"}) {
    const TerminalCharset charset = TerminalCharset::forCodeset(codeset);
    EXPECT_TRUE(charset.isUtf8()) << codeset;
    EXPECT_EQ(shown(charset, kZheYo + kDoubleLine + "\x01"), "Жё═☺") << codeset;
  }
}

// A byte that CP866 has no character for gives no key.
TEST(TerminalCharset, BytesWithoutACp866CharacterAreNoKeys) {
  const TerminalCharset cp1251 = TerminalCharset::forCodeset("CP1251");
  EXPECT_EQ(cp1251.typedByte(0x80), std::nullopt);        // "Ђ"
  EXPECT_EQ(cp1251.typedByte(0xa8), std::uint8_t{0xf0});  // "Ё"
}

// CP866's Ukrainian and Belarusian letters "Є" and "Ў" are where the pages
// differ: each shows those it has and the replacement for the others, and
// reads its own byte back.
TEST(TerminalCharset, EachPageHoldsItsOwnLettersBeyondTheRussian) {
  struct Case {
    const char* codeset;
    std::string shown;  // "ЄЎ"
  };
  const Case cases[] = {
      {"KOI8-R", "??"},
      {"KOI8-U", "\xb4?"},
      {"CP1251", "\xaa\xa1"},
      {"ISO-8859-5", "\xa4\xae"},
  };
  for (const Case& c : cases) {
    const TerminalCharset charset = TerminalCharset::forCodeset(c.codeset);
    EXPECT_EQ(shown(charset, "\xf2\xf6"), c.shown) << c.codeset;
    if (c.shown[0] != TerminalCharset::kReplacement) {
      EXPECT_EQ(charset.typedByte(static_cast<std::uint8_t>(c.shown[0])), std::uint8_t{0xf2})
          << c.codeset;
    }
  }
}

}  // namespace
}  // namespace console
