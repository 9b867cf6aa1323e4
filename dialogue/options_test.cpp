// The command line: which request each argument list makes, and the usage,
// version and refusal texts in UTF-8 and in a single-byte code page.
#include "dialogue/options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace dialogue {
namespace {

using Request = Options::Request;

TEST(Options, EachArgumentListMakesItsRequest) {
  struct Case {
    std::vector<const char*> arguments;
    Request request;
    std::string refused;
  };
  const Case cases[] = {
      {{}, Request::Run, ""},
      {{"--help"}, Request::Help, ""},
      {{"--version"}, Request::Version, ""},
      // The first argument decides; what follows it is not looked at.
      {{"--help", "--version"}, Request::Help, ""},
      {{"--version", "--bogus"}, Request::Version, ""},
      {{"--bogus", "--help"}, Request::Refused, "--bogus"},
      {{"12"}, Request::Refused, "12"},
      {{""}, Request::Refused, ""},
      {{"--"}, Request::Refused, "--"},
      {{"-h"}, Request::Refused, "-h"},
      {{"--HELP"}, Request::Refused, "--HELP"},
      {{"--help=all"}, Request::Refused, "--help=all"},
      {{"--versio"}, Request::Refused, "--versio"},
      {{"--help "}, Request::Refused, "--help "},
  };
  for (const Case& c : cases) {
    const Options o = readOptions(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(o.request, c.request) << shown;
    EXPECT_EQ(std::string(o.refused), c.refused) << shown;
  }
}

const console::TerminalCharset kUtf8;

TEST(Options, TheUsageOfFactor2InUtf8) {
  EXPECT_EQ(inCharset(usageText(programs::kFactor2), kUtf8),
            "Использование: factor2 [--help | --version]\n"
            "Спрашивает одно число от 1 до 9999999, выводит его простые множители\n"
            "с показателями степени и все пары сомножителей, затем ждёт пользователя.\n"
            "Экран очищается; код клавиши, нажатой в конце, становится кодом\n"
            "завершения.\n"
            "Без аргументов программа начинает диалог.\n"
            "  --help     показать эту справку и завершить работу\n"
            "  --version  показать название и версию программы и завершить работу\n"
            "Подробнее: man factor2\n"
            "До установки, в каталоге исходников: man -l man/factor2.1\n");
}

// Every program's usage names it in its usage line and in both ways to its
// manual page, the second a page that is there in the source tree; it ends in
// a line feed, holds no other control code (which the screen's conversion
// would show as a PC glyph) and fits an 80-column row, each CP866 byte one
// column.
TEST(Options, EveryUsageFitsTheScreenAndNamesItsProgram) {
  for (const ProgramText& p :
       {programs::kFactor1, programs::kFactor2, programs::kFactor3, programs::kFactor4}) {
    SCOPED_TRACE(std::string(p.name));
    const std::string text = usageText(p);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::string name(p.name);
    std::string usageLine(" ");
    usageLine += name;
    usageLine += " [--help | --version]\n";
    std::string manLine("man ");
    manLine += name;
    manLine += '\n';
    EXPECT_EQ(text.find(usageLine), text.find(' '));
    EXPECT_NE(text.find(manLine), std::string::npos);
    const std::string page = manualPagePath(p);
    EXPECT_NE(text.find(" man -l " + page + "\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(FACTOR_SOURCE_DIR) / page))
        << page;
    std::size_t column = 0;
    for (char c : text) {
      const auto code = static_cast<unsigned char>(c);
      if (c == '\n') {
        column = 0;
        continue;
      }
      EXPECT_GE(code, 0x20) << column;
      ++column;
      EXPECT_LE(column, 79u);
    }
  }
}

// A KOI8-R terminal gets one byte per letter, the locale's own.
TEST(Options, TheUsageInKoi8r) {
  const auto koi8r = console::TerminalCharset::forCodeset("KOI8-R");
  ASSERT_FALSE(koi8r.isUtf8()) << "iconv does not know KOI8-R";
  const std::string usage = inCharset(usageText(programs::kFactor3), koi8r);
  EXPECT_EQ(usage.substr(0, usage.find('\n') + 1),
            "\xe9\xd3\xd0\xcf\xcc\xd8\xda\xcf\xd7\xc1\xce\xc9\xc5: factor3 [--help | --version]\n");
  EXPECT_EQ(usage.size(), usageText(programs::kFactor3).size());
}

TEST(Options, TheVersionLineHasTheProjectsNumber) {
  const std::string line = versionText(programs::kFactor4);
  EXPECT_EQ(line, "factor4 (factor-programs) " FACTOR_VERSION "\n");
  EXPECT_TRUE(std::regex_match(line, std::regex("factor4 \\(factor-programs\\) [0-9]+\\.[0-9]+"
                                                "\\.[0-9]+\n")))
      << line;
}

// The refusal is one line naming --help; the argument's bytes stand as they
// came (a UTF-8 word stays one), but a control code shows as "?", so that an
// argument cannot clear or steer the terminal: C0 and DEL, and the C1 controls,
// which a terminal may take as ESC and a letter (0x9B is CSI), each as one "?".
TEST(Options, TheRefusalIsOneLineNamingHelp) {
  struct Case {
    std::string argument;
    std::string shown;
  };
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"жук", "жук"},
      {"a\x1b[2Jb", "a?[2Jb"},
      {"\r\n\t\x7f", "????"},
      {"", ""},
      {"\xc2\x9b"
       "2J",
       "?2J"},  // U+009B, CSI
      {"\xc2\x80\xc2\x85\xc2\x9f", "???"},
      {"\xc2\xa0\xc2\xbb\xc3\xa9", "\xc2\xa0\xc2\xbb\xc3\xa9"},  // U+00A0, », é
      {"\xd0\x9b\xd0\x9f", "ЛП"},  // continuation bytes 0x9B, 0x9F of letters
      // A byte from 0x80 to 0x9F outside a UTF-8 character: a terminal that
      // does not decode UTF-8 takes it as a control (0x9B as CSI).
      {"\x9b"
       "2J",
       "?2J"},
      {"a\x85\x80z", "a??z"},
      {"\xe0\x82\x9b", "\xe0??"},  // U+009B written overlong is no character
      {"\xc2", "\xc2"},            // cut short, but no control
      {"\xff\xa0", "\xff\xa0"},    // not UTF-8, and no control in an 8-bit page
  };
  // The C locale's plain ASCII is spoken as UTF-8, though its terminal may
  // take every byte as one character: the same rules hold.
  const auto ascii = console::TerminalCharset::forCodeset("ANSI_X3.4-1968");
  ASSERT_TRUE(ascii.isUtf8());
  for (const Case& c : cases) {
    for (const console::TerminalCharset& charset : {kUtf8, ascii}) {
      EXPECT_EQ(refusalText(programs::kFactor1, c.argument, charset),
                "factor1: неизвестный аргумент \"" + c.shown + "\"; справка: factor1 --help\n")
          << c.shown << " in " << charset.name();
    }
  }
  const auto koi8r = console::TerminalCharset::forCodeset("KOI8-R");
  EXPECT_EQ(
      refusalText(programs::kFactor2, "-x", koi8r),
      "factor2: \xce\xc5\xc9\xda\xd7\xc5\xd3\xd4\xce\xd9\xca "
      "\xc1\xd2\xc7\xd5\xcd\xc5\xce\xd4 \"-x\"; \xd3\xd0\xd2\xc1\xd7\xcb\xc1: factor2 --help\n");
}

// In a single-byte code page a byte from 0x80 to 0x9F is a C1 control only
// where the page has no character there: ISO-8859-5's are controls, CP866's
// capital letters, KOI8-R's box drawing and CP1251's letters are characters
// and stand, as the screen's own text sends them.
TEST(Options, TheRefusalInASingleBytePageShowsItsC1ControlsOnly) {
  struct Case {
    const char* codeset;
    std::string argument;
    std::string shown;
  };
  const Case cases[] = {
      {"ISO-8859-5",
       "\x9b"
       "2J",
       "?2J"},
      {"ISO-8859-5", "\x80\x85\x9f\xa0\xb0", "???\xa0\xb0"},  // NBSP and А stand
      {"CP866", "\x80\x9b\x9f", "\x80\x9b\x9f"},              // А Ы Я
      {"KOI8-R", "\x80\x9b\x9f", "\x80\x9b\x9f"},             // ─ ⌡ ═
      {"CP1251", "\x80\x9a\x9f", "\x80\x9a\x9f"},             // Ђ ‚ џ
      {"CP1251", "\x98", "?"},                                // no character
  };
  for (const Case& c : cases) {
    const auto charset = console::TerminalCharset::forCodeset(c.codeset);
    ASSERT_FALSE(charset.isUtf8()) << "iconv does not know " << c.codeset;
    const std::string text = refusalText(programs::kFactor3, c.argument, charset);
    const std::size_t open = text.find('"');
    ASSERT_NE(open, std::string::npos) << text;
    EXPECT_EQ(text.substr(open + 1, text.find('"', open + 1) - open - 1), c.shown)
        << c.codeset << " " << c.shown;
  }
}

}  // namespace
}  // namespace dialogue
