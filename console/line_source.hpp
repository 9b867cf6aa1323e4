// Where a number reader takes its lines from: one line at a time, as the
// console's line mode or a program's own line editor hands it over. The
// readers' unit tests feed them from a list of lines. Also the shape of one
// line read from standard input, typed or redirected.
#pragma once

#include <optional>
#include <string>

namespace console {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line in CP866, without its line end; nullopt when the input has
  // ended. A last line that the end of input cut short still counts as a line.
  virtual std::optional<std::string> nextLine() = 0;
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
