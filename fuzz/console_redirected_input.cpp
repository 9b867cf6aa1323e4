// Fuzz target of the console's reader of redirected standard input. The
// first byte's low half is how many bytes of a line are kept (0 to 15, so
// that lines are cut often), its high half how line reads alternate (two bits
// for even steps, two for odd: whole, in pieces, or its first piece only);
// the second byte is the seed of the sizes of the reads that hand the input
// over (1 to 8 bytes, or all at once), the third and fourth the script of
// reads, one bit each: a line or a key byte, as the console takes them.
// The rest is the input. Every line and byte must be those of a plain model
// that splits the whole input at once: lines end at LF, a CR before the LF
// or at the very end of the input goes with the line end, a line read whole
// keeps its first bytes and says whether more followed, a line read in
// pieces comes whole, a first piece is the start of its line, the rest of a
// line a read left is never a key, and once the input is used up every read
// says so.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/model/redirected_input.hpp"
#include "fuzz/support/check.hpp"
#include "fuzz/support/input.hpp"

namespace {

using console::LineRead;

// The input split plainly, all of it known at once.
class Model {
 public:
  explicit Model(std::string_view input) : input_(input) {}

  LineRead line(std::size_t kept) {
    LineRead line;
    if (at_ == input_.size()) {
      return line;
    }
    const std::size_t lf = input_.find('\n', at_);
    const std::size_t end = lf == std::string_view::npos ? input_.size() : lf;
    std::string_view text = input_.substr(at_, end - at_);
    at_ = lf == std::string_view::npos ? input_.size() : lf + 1;
    if (!text.empty() && text.back() == '\r') {
      text.remove_suffix(1);  // before the LF, or the last byte of the input
    }
    line.status = LineRead::Status::Line;
    line.truncated = text.size() > kept;
    line.bytes = std::string(text.substr(0, kept));
    return line;
  }

  std::optional<char> key() {
    if (at_ == input_.size()) {
      return std::nullopt;
    }
    return input_[at_++];
  }

 private:
  std::string_view input_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ByteStream stream(data, size);
  const std::uint8_t first = stream.next();
  const std::size_t kept = first % 16;
  const unsigned lineModes = first >> 4;
  const std::uint8_t seed = stream.next();
  const unsigned script = stream.next() | (static_cast<unsigned>(stream.next()) << 8);
  const std::string_view input = stream.take(stream.left());

  std::size_t at = 0;
  unsigned readCount = 0;
  console::RedirectedInput in([&](char* buffer, std::size_t room) {
    FUZZ_EXPECT(room > 0, "a read with no room");
    const std::size_t wanted = seed == 0 ? room : 1 + (seed * (readCount + 1) + (seed >> 3)) % 8;
    ++readCount;
    const std::size_t n = std::min({wanted, room, input.size() - at});
    std::memcpy(buffer, input.data() + at, n);
    at += n;
    return n;
  });
  Model model(input);

  // Every step of the script, then repeated until both have said the end.
  for (unsigned step = 0;; ++step) {
    const bool wantLine = ((script >> (step % 16)) & 1) != 0;
    bool bothEnded = false;
    const unsigned lineMode = (lineModes >> (step % 2 * 2)) & 3;
    if (wantLine && (lineMode == 1 || lineMode == 2)) {
      const LineRead expected = model.line(std::string::npos);
      const bool begun = in.startLine();
      std::string got(begun ? in.linePiece() : std::string_view());
      const bool whole = lineMode == 1;
      for (std::string_view piece = whole && !got.empty() ? in.linePiece() : std::string_view();
           !piece.empty(); piece = in.linePiece()) {
        got += piece;
      }
      const bool fits = whole ? got == expected.bytes
                              : expected.bytes.substr(0, got.size()) == got &&
                                    got.empty() == expected.bytes.empty();
      FUZZ_EXPECT(begun == (expected.status == LineRead::Status::Line) && fits,
                  "step " << step << (whole ? ", in pieces" : ", first piece") << ", input "
                          << fuzz::shown(input) << ": " << (begun ? "" : "no line, ") << "["
                          << fuzz::shown(got) << "], expected "
                          << (expected.status == LineRead::Status::Line ? "" : "no line, ") << "["
                          << fuzz::shown(expected.bytes) << "]");
      bothEnded = !begun;
    } else if (wantLine) {
      const LineRead got = in.readLine(kept);
      const LineRead expected = model.line(kept);
      FUZZ_EXPECT(
          got.status == expected.status && got.bytes == expected.bytes &&
              got.truncated == expected.truncated,
          "step " << step << ", kept " << kept << ", input " << fuzz::shown(input) << ": line ["
                  << fuzz::shown(got.bytes) << "]" << (got.truncated ? "+" : "")
                  << (got.status == LineRead::Status::EndOfInput ? " end" : "") << ", expected ["
                  << fuzz::shown(expected.bytes) << "]" << (expected.truncated ? "+" : "")
                  << (expected.status == LineRead::Status::EndOfInput ? " end" : ""));
      FUZZ_EXPECT(got.bytes.size() <= kept, "a line longer than kept");
      bothEnded = got.status == LineRead::Status::EndOfInput;
    } else {
      std::optional<char> got;
      while (!(got = in.takeBufferedByte()) && in.fill()) {
      }
      const std::optional<char> expected = model.key();
      FUZZ_EXPECT(got == expected,
                  "step " << step << ", kept " << kept << ", input " << fuzz::shown(input)
                          << ": key " << (got ? fuzz::shown(std::string(1, *got)) : "none")
                          << ", expected "
                          << (expected ? fuzz::shown(std::string(1, *expected)) : "none"));
      bothEnded = !got;
    }
    if (bothEnded) {
      FUZZ_EXPECT(in.ended() && at == input.size(), "the end came before the input was read");
      break;
    }
    // Each line or key takes at least one byte of the input.
    FUZZ_EXPECT(step <= input.size(), "more lines and keys than the input has bytes");
  }
  return 0;
}
