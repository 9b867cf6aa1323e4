// The command line: reading it, the usage, version and refusal texts, and
// writing them in the locale's character set before the program runs.
#include "dialogue/options.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/console.hpp"
#include "console/text/cp866.hpp"

namespace dialogue {
namespace {

constexpr auto kUsageWord = console::cp866("Использование: ");
constexpr auto kUsageBody = console::cp866(
    "Спрашивает одно число от 1 до 9999999, выводит его простые множители\n"
    "с показателями степени и все пары сомножителей, затем ждёт пользователя.\n");
constexpr auto kUsageOptions = console::cp866(
    "Без аргументов программа начинает диалог.\n"
    "  --help     показать эту справку и завершить работу\n"
    "  --version  показать название и версию программы и завершить работу\n"
    "Подробнее: man ");
// A page that is not installed yet is read from the source tree, where the
// programs are built and started from.
constexpr auto kUsageSourcePage = console::cp866("До установки, в каталоге исходников: man -l ");
constexpr auto kRefusedWord = console::cp866(": неизвестный аргумент \"");
constexpr auto kRefusedHelp = console::cp866("\"; справка: ");

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";

// Writes all of `text` to `fd`; false when the output fails.
bool writeAll(int fd, std::string_view text) {
  // One write may take only part of the text, so the loop goes on with the rest; an empty text
  // succeeds without a call.
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A signal came before any byte was taken: the same text is tried again.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A negative result leaves errno as write set it, for takeOptions to report; a zero result
      // sets none, so one is supplied.
      if (n == 0) {
        errno = EIO;  // nothing taken and no error named
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `text` to the error output as far as it goes: a failure there has
// nowhere to be told.
void writeErrors(std::string_view text) {
  static_cast<void>(writeAll(STDERR_FILENO, text));
}

}  // namespace

Options readOptions(std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    // A string_view must not be built from a null pointer, so null counts as an empty argument,
    // which is refused.
    const std::string_view a = argument ? argument : "";
    if (a == kHelp) {
      return {.request = Options::Request::Help, .refused = {}};
    }
    if (a == kVersion) {
      return {.request = Options::Request::Version, .refused = {}};
    }
    // The view points into the caller's argument string, which must outlive the Options.
    return {.request = Options::Request::Refused, .refused = a};
  }
  return {};
}

std::string usageText(const ProgramText& program) {
  std::string text(kUsageWord);
  text += program.name;
  text += " [--help | --version]\n";
  text += kUsageBody;
  text += program.summary;
  text += kUsageOptions;
  text += program.name;
  text += '\n';
  text += kUsageSourcePage;
  text += manualPagePath(program);
  text += '\n';
  return text;
}

std::string manualPagePath(const ProgramText& program) {
  std::string path("man/");
  path += program.name;
  path += ".1";
  return path;
}

std::string versionText(const ProgramText& program) {
  std::string text(program.name);
  text += " (factor-programs) " FACTOR_VERSION "\n";
  return text;
}

std::string refusalText(const ProgramText& program, std::string_view argument,
                        const console::TerminalCharset& charset) {
  std::string text(program.name);
  text += inCharset(kRefusedWord, charset);
  for (std::size_t k = 0; k < argument.size();) {
    const auto byte = static_cast<unsigned char>(argument[k]);
    std::size_t length = 1;
    bool control = byte < 0x20 || byte == 0x7F || charset.isC1Control(byte);
    if (charset.isUtf8() && byte >= 0x80) {
      // A C1 control is U+0080..U+009F in UTF-8 (C2 80..C2 9F), one "?" for
      // both bytes. A byte from 0x80 to 0x9F outside a character is one too:
      // UTF-8 is also spoken for the C locale, whose terminal may take each
      // byte as a character of its own, and such a byte as a control.
      const console::Utf8Char ch = console::decodeUtf8(argument.substr(k));
      if (ch.status == console::Utf8Char::Status::Char) {
        length = static_cast<std::size_t>(ch.length);
        control = ch.ch <= 0x9F;
      } else {
        control = byte <= 0x9F;
      }
    }
    if (control) {
      text += console::TerminalCharset::kReplacement;
    } else {
      text += argument.substr(k, length);
    }
    k += length;
  }
  text += inCharset(kRefusedHelp, charset);
  text += program.name;
  text += " --help\n";
  return text;
}

std::string inCharset(std::string_view cp866, const console::TerminalCharset& charset) {
  std::string out;
  for (char c : cp866) {
    if (c == '\n') {
      out += c;  // a line end, not the PC's glyph of code 10
    } else {
      charset.appendGlyph(out, static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

void takeOptions(int argc, char** argv, const ProgramText& program) {
  // With argc 3 the span holds argv[1] and argv[2]; with argc 1 or 0 it is empty, and at 0 the
  // pointer stays at argv.
  const Options options =
      readOptions(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 1 ? argc - 1 : 0));
  switch (options.request) {
    case Options::Request::Run:
      return;
    case Options::Request::Refused:
      writeErrors(refusalText(program, options.refused, console::localeCharset()));
      std::exit(2);
    case Options::Request::Help:
    case Options::Request::Version:
      break;
  }
  // Only the usage holds CP866 letters.
  const std::string text = options.request == Options::Request::Help
                               ? inCharset(usageText(program), console::localeCharset())
                               : versionText(program);
  if (!writeAll(STDOUT_FILENO, text)) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    std::string message(program.name);
    message += ": write error: ";
    message += std::strerror(error);
    message += '\n';
    writeErrors(message);
    std::exit(1);
  }
  std::exit(0);
}

}  // namespace dialogue
