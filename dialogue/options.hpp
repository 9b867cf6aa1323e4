// The command line every program takes: `--help` writes a short usage and
// `--version` the program's name and version, both on standard output with
// status 0; any other argument is refused with one line on the error output
// and status 2, the usual status of a usage error (none of the programs' own
// reports uses it; only factor2's key code can be 2, as it can be any value).
// All of it happens before the console is made, so the terminal is never
// touched. The texts are Russian, kept as CP866 like every other text, and
// are written in the locale's character set as the console writes the screen;
// without arguments the program runs as always.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/text/charset.hpp"
#include "console/text/cp866_text.hpp"

namespace dialogue {

// What a program is, for its usage and version lines.
struct ProgramText {
  std::string_view name;     // "factor2"
  std::string_view summary;  // CP866 lines, each ending in a line feed
};

namespace programs {

inline constexpr auto kFactor1Summary = console::cp866(
    "Числа выводятся в колонках постоянной ширины; экран не очищается;\n"
    "в конце программа просит цифру.\n");
inline constexpr auto kFactor2Summary = console::cp866(
    "Экран очищается; код клавиши, нажатой в конце, становится кодом\n"
    "завершения.\n");
inline constexpr auto kFactor3Summary =
    console::cp866("Экран очищается; числа выводятся по зонам печати в 14 колонок.\n");
inline constexpr auto kFactor4Summary = console::cp866(
    "Экран очищается; числа выводятся целыми; неверный ввод завершает\n"
    "работу сообщением о фатальной ошибке.\n");

inline constexpr ProgramText kFactor1{"factor1", kFactor1Summary};
inline constexpr ProgramText kFactor2{"factor2", kFactor2Summary};
inline constexpr ProgramText kFactor3{"factor3", kFactor3Summary};
inline constexpr ProgramText kFactor4{"factor4", kFactor4Summary};

}  // namespace programs

// What the command line asks for.
struct Options {
  enum class Request { Run, Help, Version, Refused };
  Request request = Request::Run;
  std::string_view refused;  // the argument refused (Refused only)
};

// Reads the arguments after the program's name: none asks for a run;
// otherwise the first decides (`--help`, `--version`, or else refused) and
// those after it are not looked at.
Options readOptions(std::span<const char* const> arguments);

// The usage of a program, CP866 with line feeds; it ends with where the
// manual page is, installed (`man factor2`) and in the source tree.
std::string usageText(const ProgramText& program);
// The manual page's path in the source tree: "man/factor2.1".
std::string manualPagePath(const ProgramText& program);
// The version line: "factor2 (factor-programs) 0.1.0" and a line feed.
std::string versionText(const ProgramText& program);
// The refusal of an argument, in the terminal's character set, with a line
// feed: the argument's bytes stand as given, but for control characters (C0,
// DEL, and C1: U+0080..U+009F in UTF-8 or a byte 0x80..0x9F outside a UTF-8
// character, a single-byte page's own), each shown as one "?" so that no
// argument can steer the terminal.
std::string refusalText(const ProgramText& program, std::string_view argument,
                        const console::TerminalCharset& charset);

// A CP866 text in the terminal's character set, line feeds kept as such.
std::string inCharset(std::string_view cp866, const console::TerminalCharset& charset);

// Acts on the command line first thing in main: returns when the program is
// to run; otherwise writes the usage, the version or the refusal and ends
// the process (0, 0 or 2; 1 when standard output cannot take the text).
void takeOptions(int argc, char** argv, const ProgramText& program);

}  // namespace dialogue
