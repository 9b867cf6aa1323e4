// Redirected standard input as the console reads it: lines up to LF, handed
// over in pieces of any length or as their first bytes, and single bytes for
// keys, all from one buffer so that neither takes what the other needs. It
// does no I/O of its own: a read function hands it the bytes, so its rules
// are tested and fuzzed on any split of any input. The buffer holds at most
// what one read brings besides what is unused, so a line of any length costs
// bounded memory.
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
#include <string_view>
#include <utility>

#include "console/line_source.hpp"

namespace console {

class RedirectedInput {
 public:
  // Reads up to `size` bytes into `buffer` and gives how many; 0 at the end
  // of input (or a failed read, which ends it too).
  using Read = std::function<std::size_t(char* buffer, std::size_t size)>;

  explicit RedirectedInput(Read read) : read_(std::move(read)) {}

  // Begins the next line, after passing over what is left of the one begun
  // before; false when no byte is left.
  bool startLine();
  // The next bytes of the line begun, valid until the next call on this
  // input; empty at the line's end (its line end is never handed over). A
  // CR that ends the bytes buffered waits until the byte after it tells
  // whether it belongs to the line end.
  std::string_view linePiece();
  // Reads one line, keeping at most `kept` bytes of it; the rest of a longer
  // line is passed over by the next read of a line or a key, never stored.
  // EndOfInput when no byte was left.
  LineRead readLine(std::size_t kept);
  // The next byte for a key when one is buffered, after the buffered rest of
  // a line begun (never a key) is passed over; reads nothing.
  std::optional<char> takeBufferedByte();
  // Reads once more into the buffer; false at the end of input.
  bool fill();
  // Whether the input has ended (bytes may still be buffered).
  bool ended() const { return ended_; }

 private:
  // Where the line last begun stands.
  enum class Line {
    None,      // no line begun, or its end was handed over
    Open,      // begun, its line end not yet reached
    LastPiece  // its line end was taken with its last piece: an empty piece comes next
  };

  // Passes over the buffered rest of an open line, up to and including its
  // line feed; reads nothing.
  void dropRestOfLine();

  Read read_;
  // The bytes read; those from start_ on are unused. It holds at most one
  // read's worth besides what is unused.
  std::string buffer_;
  std::size_t start_ = 0;
  Line line_ = Line::None;
  bool ended_ = false;
};

}  // namespace console
