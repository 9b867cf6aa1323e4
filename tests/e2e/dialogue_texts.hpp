// What the end-to-end tests of the programs expect in common: the dialogue
// texts every program shows, as the terminal renders them (UTF-8) and as the
// program writes them without a terminal (CP866 bytes, written out here by
// code so they do not depend on the programs' own conversion), helpers to
// turn a written line into screen rows, and a start on an old coloured screen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace e2e::dialogue {

// On the screen.
inline const std::string kPrompt = "введите число для разложения на множители: ";
inline const std::string kWait = "! ЖДИТЕ !";
inline const std::string kPrimes = "Простые множители:";
inline const std::string kPairs = "пары сомножителей:";
// The end line of factor2 and factor4.
inline const std::string kEnd = "Нажмите любую клавишу...";

// As CP866 bytes, each closing line with its CR LF (the prompt has none).
inline const std::string kPrompt866 =
    "\xa2\xa2\xa5\xa4\xa8\xe2\xa5 \xe7\xa8\xe1\xab\xae \xa4\xab\xef \xe0\xa0\xa7\xab\xae\xa6\xa5"
    "\xad\xa8\xef \xad\xa0 \xac\xad\xae\xa6\xa8\xe2\xa5\xab\xa8: ";
inline const std::string kWait866 = "! \x86\x84\x88\x92\x85 !\r\n";
inline const std::string kPrimes866 =
    "\x8f\xe0\xae\xe1\xe2\xeb\xa5 \xac\xad\xae\xa6\xa8\xe2\xa5\xab\xa8:\r\n";
inline const std::string kPairs866 =
    "\xaf\xa0\xe0\xeb \xe1\xae\xac\xad\xae\xa6\xa8\xe2\xa5\xab\xa5\xa9:\r\n";
inline const std::string kEnd866 =
    "\x8d\xa0\xa6\xac\xa8\xe2\xa5 \xab\xee\xa1\xe3\xee \xaa\xab\xa0\xa2\xa8\xe8\xe3...\r\n";

// A row without its trailing blanks, as TerminalSession::rows gives it.
inline std::string trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') {
    row.pop_back();
  }
  return row;
}

// A line as an 80-column PC screen shows it: cut into rows of 80 characters
// (ASCII only, so bytes are characters).
inline std::vector<std::string> screenRows(const std::string& line) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < line.size(); at += 80) {
    rows.push_back(line.substr(at, 80));
  }
  return rows;
}

// The first `count` rows, without their trailing blanks.
inline std::vector<std::string> firstRowsTrimmed(const std::vector<std::string>& rows,
                                                 std::size_t count) {
  std::vector<std::string> first;
  for (std::size_t k = 0; k < count && k < rows.size(); ++k) {
    first.push_back(trimmed(rows[k]));
  }
  return first;
}

// The command line that fills the terminal with 30 old rows, leaves blinking
// on red set, and then starts `program` there.
inline std::vector<std::string> afterAnOldColouredScreen(const std::string& program) {
  return {"/bin/sh", "-c",
          "i=0; while [ $i -lt 30 ]; do echo \"old row $i\"; i=$((i+1)); done;"
          " printf '\\033[5;41mX'; exec \"$0\"",
          program};
}

}  // namespace e2e::dialogue
