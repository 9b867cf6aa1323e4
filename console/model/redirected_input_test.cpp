// Redirected standard input's lines and key bytes, fed in reads of a given
// size, so that every row holds however the input arrives.
#include "console/model/redirected_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace console {
namespace {

// An input handed over in reads of at most `chunk` bytes.
RedirectedInput::Read feed(std::string input, std::size_t chunk) {
  return [input = std::move(input), chunk, at = std::size_t{0}](char* buffer,
                                                                std::size_t size) mutable {
    const std::size_t n = std::min({chunk, size, input.size() - at});
    std::memcpy(buffer, input.data() + at, n);
    at += n;
    return n;
  };
}

// Runs a script of reads: 'L' reads a line, shown as [bytes] with + when it
// was cut short, or E at the end of input; 'P' reads a line in pieces, shown
// as {bytes} or E; 'F' begins a line and takes its first piece only, shown
// as (its first byte) or E; 'K' takes a key byte as the console does
// (reading more while none is buffered), shown as k and the byte, or k- when
// none can come.
std::string run(const std::string& input, std::size_t chunk, std::size_t kept,
                std::string_view script) {
  RedirectedInput in(feed(input, chunk));
  std::string shown;
  for (const char step : script) {
    if (step == 'L') {
      const LineRead line = in.readLine(kept);
      shown += line.status == LineRead::Status::EndOfInput
                   ? std::string("E")
                   : "[" + line.bytes + "]" + (line.truncated ? "+" : "");
    } else if (step == 'P' || step == 'F') {
      if (!in.startLine()) {
        shown += "E";
        continue;
      }
      std::string bytes(in.linePiece());
      if (step == 'F') {
        // Appended piece by piece: g++ 12 warns wrongly (-Wrestrict) on a
        // sum of a literal and a substring here.
        shown += '(';
        shown.append(bytes, 0, 1);
        shown += ')';
        continue;
      }
      for (std::string_view piece = in.linePiece(); !piece.empty(); piece = in.linePiece()) {
        bytes += piece;
      }
      shown += "{" + bytes + "}";
    } else {
      std::optional<char> byte;
      while (!(byte = in.takeBufferedByte()) && in.fill()) {
      }
      shown += byte ? std::string("k") + *byte : std::string("k-");
    }
  }
  return shown;
}

struct Row {
  const char* name;
  std::string input;
  std::size_t kept;
  const char* script;
  const char* expected;
};

TEST(RedirectedInput, LinesAndKeyBytesInAnySplit) {
  const Row rows[] = {
      {"lines, the last without a line end", "first\nsecond", 256, "LLL", "[first][second]E"},
      {"CR LF ends a line", "12\r\n34\r\n", 256, "LLL", "[12][34]E"},
      {"a final CR ends the line as CR LF would", "12\r", 256, "LL", "[12]E"},
      {"a final CR after a line", "1\n2\r", 256, "LLL", "[1][2]E"},
      {"a final CR alone is an empty line", "1\n\r", 256, "LLL", "[1][]E"},
      {"a CR inside a line is a byte of it", "a\rb\n", 256, "LL", "[a\rb]E"},
      {"only the CR right before LF goes", "12\r\r\n", 256, "LL", "[12\r]E"},
      {"a CR before the final one stays", "12\r\r", 256, "LL", "[12\r]E"},
      {"an empty line, then the end", "\n", 256, "LL", "[]E"},
      {"no input at all", "", 256, "LK", "Ek-"},
      {"just kept, CR LF", "abcd\r\n", 4, "LL", "[abcd]E"},
      {"just kept, final CR", "abcd\r", 4, "LL", "[abcd]E"},
      {"one more than kept", "abcde\n", 4, "LL", "[abcd]+E"},
      {"one more than kept, final CR", "abcde\r", 4, "LL", "[abcd]+E"},
      {"one more than kept, a CR kept in it", "abcd\r\r\n", 4, "LL", "[abcd]+E"},
      {"a cut line's rest is passed over by the next line", "abcdefgh\nxy\n", 4, "LL",
       "[abcd]+[xy]"},
      {"a cut line's rest is never a key", "abcdefgh\nxy", 4, "LKKK", "[abcd]+kxkyk-"},
      {"a cut line at the end of input", "abcdefgh", 4, "LLK", "[abcd]+Ek-"},
      {"keys, then a line from what is left", "xy12\r\n", 256, "KKL", "kxky[12]"},
      {"a key takes one byte, a line the rest", "x\r\n", 256, "KLL", "kx[]E"},
      {"a line, then its next bytes as keys", "12\nab", 256, "LKKK", "[12]kakbk-"},
      {"kept 0: every non-empty line is cut", "a\n\nb", 0, "LLLL", "[]+[][]+E"},
      {"in pieces, every line whole", "abcdefgh\r\ncd\r\r\nef\r", 2, "PPPP",
       "{abcdefgh}{cd\r}{ef}E"},
      {"in pieces, a CR inside a line is a byte of it", "a\rb\r\n\r", 0, "PPP", "{a\rb}{}E"},
      {"in pieces, empty lines", "\n\r\n", 0, "PPP", "{}{}E"},
      {"in pieces, no input at all", "", 0, "PK", "Ek-"},
      {"a line begun and left: its rest is never a key", "abcdefgh\nxy", 0, "FKKK", "(a)kxkyk-"},
      {"a line begun and left, then lines", "abc\r\ndef\nghi", 2, "FLPP", "(a)[de]+{ghi}E"},
      {"a line begun at the end of input", "abc", 0, "FPK", "(a)Ek-"},
      {"keys, a line in pieces, a whole line, a key", "xy12\r\n34\nz", 256, "KKPLK",
       "kxky{12}[34]kz"},
  };
  for (const Row& row : rows) {
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
      EXPECT_EQ(run(row.input, chunk, row.kept, row.script), row.expected)
          << row.name << " (reads of " << chunk << ")";
    }
  }
}

// A line far longer than one read is passed over read by read, and the line
// after it comes whole.
TEST(RedirectedInput, ALongLineIsPassedOverAndTheNextComesWhole) {
  RedirectedInput in(feed(std::string(1 << 20, 'x') + "\r\nok\r", 4096));
  const LineRead cut = in.readLine(8);
  EXPECT_EQ(cut.bytes, "xxxxxxxx");
  EXPECT_TRUE(cut.truncated);
  const LineRead next = in.readLine(8);
  EXPECT_EQ(next.bytes, "ok");
  EXPECT_FALSE(next.truncated);
  EXPECT_EQ(in.readLine(8).status, LineRead::Status::EndOfInput);
}

}  // namespace
}  // namespace console
