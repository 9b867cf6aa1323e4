// The terminal's character set: iconv builds the two 256-entry tables of a
// single-byte code page once, from the one CP866 table's Unicode characters,
// and tells a single-byte codeset from a multi-byte one.
#include "console/text/charset.hpp"

#include <iconv.h>

#include <cerrno>
#include <string>

#include "console/text/cp866.hpp"

namespace console {
namespace {

// One direction of conversion between two codesets, open for its lifetime.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (usable()) {
      iconv_close(cd_);
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Whether iconv knows both codesets.
  bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Whether `byte` alone is the start of a longer character: a multi-byte
  // codeset's lead byte.
  bool startsLongerCharacter(char byte) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char in = byte;
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char out[16];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    return iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) &&
           errno == EINVAL;
  }

  // The whole text converted; nullopt when some character has no form there.
  std::optional<std::string> operator()(std::string_view text) {
    if (!usable()) {
      return std::nullopt;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string in(text);
    std::string out(text.size() * 4 + 8, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
      return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

// The codeset name without case and punctuation, so that "utf8", "UTF-8"
// and "ANSI_X3.4-1968" compare by their letters and digits. ASCII only: the
// locale's own idea of letters (LC_CTYPE is the user's) plays no part.
std::string normalised(std::string_view codeset) {
  std::string n;
  for (char c : codeset) {
    if (c >= 'a' && c <= 'z') {
      n += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      n += c;
    }
  }
  return n;
}

}  // namespace

TerminalCharset TerminalCharset::forCodeset(std::string_view codeset) {
  const std::string n = normalised(codeset);
  if (n.empty() || n == "UTF8" || n == "ANSIX341968" || n == "ASCII" || n == "USASCII") {
    return TerminalCharset();
  }
  const std::string name(codeset);
  TerminalCharset charset;
  charset.singleByte_ = true;
  charset.name_ = name;
  charset.in_.fill(-1);
  Converter toTerminal(name.c_str(), "UTF-8");
  Converter fromTerminal("UTF-8", name.c_str());
  if (!toTerminal.usable() || !fromTerminal.usable()) {
    return TerminalCharset();
  }
  // A multi-byte codeset (EUC-JP, GB18030, Big5, ...) is not spoken: a
  // character that it writes in more than one byte, or a byte that begins
  // a longer one, sends it back to UTF-8. So does a page that is not ASCII
  // in its lower half, whose digits and signs the layout could not trust.
  for (int code = 0; code < 256; ++code) {
    const auto cp866 = static_cast<std::uint8_t>(code);
    std::string glyph;
    appendUtf8(glyph, cp866Glyph(cp866));
    const std::optional<std::string> shown = toTerminal(glyph);
    if (shown && shown->size() > 1) {
      return TerminalCharset();
    }
    charset.out_[code] = shown && shown->size() == 1 ? (*shown)[0] : kReplacement;
  }
  for (int ascii = 0x20; ascii < 0x7F; ++ascii) {
    if (charset.out_[ascii] != static_cast<char>(ascii)) {
      return TerminalCharset();
    }
  }
  for (int code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    if (fromTerminal.startsLongerCharacter(byte)) {
      return TerminalCharset();
    }
    const std::optional<std::string> text = fromTerminal(std::string_view(&byte, 1));
    const Utf8Char ch = text ? decodeUtf8(*text) : Utf8Char{};
    const bool oneCharacter = text && ch.status == Utf8Char::Status::Char &&
                              static_cast<std::size_t>(ch.length) == text->size();
    if (code >= 0x80 && code <= 0x9F && (!oneCharacter || (ch.ch >= 0x80 && ch.ch <= 0x9F))) {
      charset.c1Controls_ |= std::uint32_t{1} << (code - 0x80);
    }
    if (!oneCharacter) {
      continue;
    }
    if (const std::optional<std::uint8_t> c = unicodeToCp866(ch.ch)) {
      charset.in_[code] = *c;
    }
  }
  return charset;
}

void TerminalCharset::appendGlyph(std::string& out, std::uint8_t cp866) const {
  if (!singleByte_) {
    appendUtf8(out, cp866Glyph(cp866));
    return;
  }
  out += out_[cp866];
}

std::optional<std::uint8_t> TerminalCharset::typedByte(std::uint8_t byte) const {
  const std::int16_t code = in_[byte];
  if (code < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(code);
}

}  // namespace console
