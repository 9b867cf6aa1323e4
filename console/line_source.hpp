// Where a number reader takes its lines from: one line at a time, as the
// console's line mode or a program's own line editor hands it over, or each
// line in pieces for a reader that must take a line of any length. The
// readers' unit tests feed them from a list of lines. Also the shape of one
// line read from standard input, typed or redirected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line in CP866, without its line end; nullopt when the input has
  // ended. A last line that the end of input cut short still counts as a line.
  virtual std::optional<std::string> nextLine() = 0;
};

// Lines handed over in pieces, so that a reader looks at each byte once and
// keeps only what it needs, however long a line is.
class LineStream {
 public:
  virtual ~LineStream() = default;
  // Begins the next line, passing over what is left unread of the one
  // before; false when the input has ended. A last line that the end of
  // input cut short still counts as a line.
  virtual bool nextLine() = 0;
  // The next bytes (CP866) of the line begun, valid until the next call;
  // empty at the line's end, whose line end is not handed over.
  virtual std::string_view nextPiece() = 0;
};

// A line of standard input, without its line end.
struct LineRead {
  enum class Status { Line, EndOfInput } status = Status::EndOfInput;
  std::string bytes;
  // The line went on past the bytes kept (redirected input only): its rest
  // is passed over unread by the next read.
  bool truncated = false;
};

}  // namespace console
