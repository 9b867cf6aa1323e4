// The CP866 <-> Unicode tables, the upper half checked against the C
// library's CP866, and the UTF-8 coding.
#include "console/text/cp866.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "console/text/charset.hpp"
#include "console/text/cp866_table.hpp"
#include "console/text/cp866_text.hpp"

namespace console {
namespace {

// The CP866 bytes of a UTF-8 text, through the decoder and the table; each
// invalid sequence and each character without a CP866 code becomes '?'.
std::string utf8ToCp866(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Char decoded = decodeUtf8(utf8);
    const auto code =
        decoded.status == Utf8Char::Status::Char ? unicodeToCp866(decoded.ch) : std::nullopt;
    out.push_back(code ? static_cast<char>(*code) : '?');
    utf8.remove_prefix(
        std::min<std::size_t>(static_cast<std::size_t>(decoded.length), utf8.size()));
  }
  return out;
}

TEST(Cp866, EveryCodeRoundTripsThroughItsTextAndItsGlyph) {
  std::set<char32_t> texts;
  std::set<char32_t> glyphs;
  for (int c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    EXPECT_EQ(unicodeToCp866(cp866ToUnicode(code)), code) << c;
    texts.insert(cp866ToUnicode(code));
    glyphs.insert(cp866Glyph(code));
    if (c >= 0x80) {
      EXPECT_GE(cp866ToUnicode(code), 0xA0u) << c;  // no upper code maps into ASCII or C1
    }
  }
  EXPECT_EQ(texts.size(), 256u);
  EXPECT_EQ(glyphs.size(), 255u);  // 0 and 32 share the blank
}

// The table of the upper half is the system's own CP866, both ways: the
// code page's tables as glibc's iconv builds them (charset.hpp) give each
// code for its character in the table, and each code's character back as
// that code.
TEST(Cp866, UpperHalfIsTheSystemsCodePageBothWays) {
  const TerminalCharset system = TerminalCharset::forCodeset("CP866");
  ASSERT_FALSE(system.isUtf8()) << "iconv has no CP866";
  for (int c = 0x80; c <= 0xFF; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    std::string shown;
    system.appendGlyph(shown, code);
    EXPECT_EQ(shown, std::string(1, static_cast<char>(code)))
        << std::hex << "code 0x" << c << ", U+"
        << static_cast<std::uint32_t>(kCp866Upper[static_cast<std::size_t>(c - 0x80)]);
    EXPECT_EQ(system.typedByte(code), code) << std::hex << "code 0x" << c;
  }
}

TEST(Cp866, KnownCharacters) {
  struct Case {
    std::uint8_t code;
    char32_t text;
  };
  const Case cases[] = {
      {0x80, U'А'}, {0x8F, U'П'}, {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xE0, U'р'},
      {0xEF, U'я'}, {0xF0, U'Ё'}, {0xF1, U'ё'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'},
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xFC, U'№'}, {0xFF, 0xA0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp866ToUnicode(c.code), c.text) << int{c.code};
  }
  EXPECT_EQ(cp866Glyph(0x01), U'☺');
  EXPECT_EQ(cp866Glyph(0x1B), U'←');
  EXPECT_EQ(cp866Glyph(0x7F), U'⌂');
  EXPECT_EQ(cp866Glyph(0x00), U' ');
}

TEST(Cp866, TextsConvertBothWays) {
  EXPECT_EQ(utf8ToCp866("введите"), "\xa2\xa2\xa5\xa4\xa8\xe2\xa5");
  EXPECT_EQ(utf8ToCp866("! ЖДИТЕ !"), "! \x86\x84\x88\x92\x85 !");
  EXPECT_EQ(cp866ToUtf8("\x8f\xe0\xae\xe1\xe2\xeb\xa5 \xac\xad\xae\xa6\xa8\xe2\xa5\xab\xa8:"),
            "Простые множители:");
  // No CP866 code, and bytes that are no UTF-8, become the replacement.
  EXPECT_EQ(utf8ToCp866("1€2"), "1?2");
  EXPECT_EQ(utf8ToCp866("a\xff"
                        "b\xd0"),
            "a?b?");
}

// The compile-time texts and the run-time table give the same bytes.
TEST(Cp866, CompileTimeTextsAgreeWithTheTable) {
  constexpr auto alphabet =
      cp866("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя 09:");
  EXPECT_EQ(alphabet.view(),
            utf8ToCp866("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя 09:"));
  constexpr auto mixed = cp866("! ЖДИТЕ ! ёЁ: 12 ╔═╗░№");
  EXPECT_EQ(mixed.size, 22u);
  EXPECT_EQ(mixed.view().substr(17), "\xc9\xcd\xbb\xb0\xfc");
  EXPECT_EQ(cp866ToUtf8(mixed), "! ЖДИТЕ ! ёЁ: 12 ╔═╗░№");
}

TEST(Utf8, DecodesAndRejects) {
  using S = Utf8Char::Status;
  struct Case {
    std::string_view bytes;
    S status;
    char32_t ch;
    int length;
  };
  const Case cases[] = {
      {"A", S::Char, U'A', 1},
      {"\xd0\xb2", S::Char, U'в', 2},
      {"\xe2\x95\x94", S::Char, U'╔', 3},
      {"\xf0\x9f\x98\x80", S::Char, 0x1F600, 4},
      {"\xd0", S::Incomplete, 0, 1},
      {"\xe2\x95", S::Incomplete, 0, 2},
      {"\x80", S::Invalid, 0, 1},              // a continuation byte cannot start
      {"\xc0\x80", S::Invalid, 0, 1},          // overlong lead
      {"\xe0\x80\x80", S::Invalid, 0, 3},      // overlong three-byte form
      {"\xed\xa0\x80", S::Invalid, 0, 3},      // surrogate
      {"\xf4\x90\x80\x80", S::Invalid, 0, 4},  // above U+10FFFF
      {"\xd0"
       "a",
       S::Invalid, 0, 1},  // broken off by a new character
  };
  for (const Case& c : cases) {
    const Utf8Char d = decodeUtf8(c.bytes);
    EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
    if (c.status == S::Char) {
      EXPECT_EQ(d.ch, c.ch);
      std::string encoded;
      appendUtf8(encoded, d.ch);
      EXPECT_EQ(encoded, c.bytes);
    }
  }
}

}  // namespace
}  // namespace console
