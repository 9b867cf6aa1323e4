// The console's own line mode: the editor behind Console::readLine on a
// terminal. Keys are read raw and handed to it one at a time; it keeps the
// typed line and echoes exactly what it stores through a TextScreen (the
// console's screen model and renderer, or a model in the tests), so what the
// terminal shows is what the model holds. It does no I/O.
//
// The keys it acts on: characters from code 32 up are stored and echoed; Tab
// is stored as code 9 and shown as blanks up to the next tab stop (every 8
// columns), as the PC's line input shows it; Backspace (the terminal's erase
// key arrives as it) removes the last character and its echo, the kill key
// the whole line, the word-erase key the blanks before the cursor and the word
// before them; Enter (CR, or LF) ends the line and echoes a line end; the
// end-of-input key ends the input on an empty line and otherwise hands the
// line over as it stands, with no line end, as a terminal's own line mode
// does. Every other key (other control codes, function and cursor keys) is
// ignored. A line holds at most kMaxLength characters; further characters
// are refused with a bell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/pc_key.hpp"
#include "console/text_screen.hpp"

namespace console {

// The editing keys of the terminal, as the user set them (stty); 0 for a key
// that is switched off. The erase key needs no entry: the key decoder gives
// it as Backspace (8).
struct LineEditKeys {
  std::uint8_t kill = 21;       // Ctrl-U
  std::uint8_t wordErase = 23;  // Ctrl-W
  std::uint8_t endOfInput = 4;  // Ctrl-D
};

class LineMode {
 public:
  // The most characters a typed line holds, as in the PC's keyboard line input.
  static constexpr std::size_t kMaxLength = 127;
  // Tab stops stand every kTabWidth columns.
  static constexpr int kTabWidth = 8;

  // What a key did to the line.
  enum class Step {
    Editing,     // the line goes on
    Line,        // Enter ended it; its line end is echoed
    Pushed,      // the end-of-input key handed it over as it stands, no line end
    EndOfInput,  // the end-of-input key on an empty line: the input has ended
  };

  explicit LineMode(LineEditKeys keys = {}) : keys_(keys) {}

  // Takes one key, echoing what it changes on `echo`.
  Step take(const PcKey& key, TextScreen& echo);
  // The line typed so far (CP866), without its line end.
  const std::string& line() const { return line_; }
  // Empties the line for the next read.
  void clear();

 private:
  // Stores a character and echoes it.
  void store(std::uint8_t code, TextScreen& echo);
  // Removes the last character and blanks the columns its echo took.
  void rubOut(TextScreen& echo);

  LineEditKeys keys_;
  std::string line_;
  std::vector<int> widths_;  // the columns each stored character's echo takes
};

}  // namespace console
