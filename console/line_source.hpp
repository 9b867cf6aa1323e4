// Where a number reader takes its lines from: one line at a time, as the
// console's line mode or a program's own line editor hands it over. The
// readers' unit tests feed them from a list of lines.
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

}  // namespace console
