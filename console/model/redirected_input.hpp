// Redirected standard input as the console reads it: lines up to LF, of which
// only the first bytes are kept, and single bytes for keys, both from one
// buffer so that neither takes what the other needs. It does no I/O of its
// own: a read function hands it the bytes, so its rules are tested and
// fuzzed on any split of any input.
//
// A line ends at LF, and a CR right before the LF belongs to the line end.
// A line the end of input cuts short ends there; a CR that is its last byte
// is a line end whose LF never came, and goes as the CR of CR LF does. A CR
// anywhere else is a byte of the line.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "console/line_source.hpp"

namespace console {

class RedirectedInput {
 public:
  // Reads up to `size` bytes into `buffer` and gives how many; 0 at the end
  // of input (or a failed read, which ends it too).
  using Read = std::function<std::size_t(char* buffer, std::size_t size)>;

  explicit RedirectedInput(Read read) : read_(std::move(read)) {}

  // Reads one line, keeping at most `kept` bytes of it; the rest of a longer
  // line is passed over by the next read of a line or a key, never stored,
  // so an endless line costs no memory. EndOfInput when no byte was left.
  LineRead readLine(std::size_t kept);
  // The next byte for a key when one is buffered, after the buffered rest of
  // a line a read cut short (never a key) is passed over; reads nothing.
  std::optional<char> takeBufferedByte();
  // Reads once more into the buffer; false at the end of input.
  bool fill();
  // Whether the input has ended (bytes may still be buffered).
  bool ended() const { return ended_; }

 private:
  // Passes over the buffered rest of a cut line, up to and including its
  // line feed; reads nothing.
  void dropRestOfCutLine();

  Read read_;
  // The bytes read; those from start_ on are unused. It holds at most one
  // read's worth besides what is unused.
  std::string buffer_;
  std::size_t start_ = 0;
  bool skippingCutLine_ = false;  // the rest of a cut line is still to be passed over
  bool ended_ = false;
};

}  // namespace console
