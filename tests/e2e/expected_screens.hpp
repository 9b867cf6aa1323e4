// The expected screens that the programs' end-to-end tests share: the dialogue
// texts as the terminal renders them (UTF-8) and as a program writes them
// without a terminal (CP866 bytes, written out here so they do not depend on
// the programs' own conversion), the rows of a complete run and of the long
// run of N = 9699690 in the layout of runs of items, the pair run of any N by
// integer arithmetic, the check of a screen's rows, a comparison that lets
// "hhhh" stand for a location's hexadecimal digits, the cases of runs without
// a terminal, and a start on an old coloured screen.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "terminal_session.hpp"

namespace e2e::expected {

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

// The bytes factor2 writes for a run of N = 12 when its output is not a
// terminal: every line but the typed one, which is echoed on the terminal
// if it is typed there.
inline const std::string kRunOf12866 = kPrompt866 + kWait866 + kPrimes866 +
                                       "2 ^ 2     3 ^ 1     \r\n" + kPairs866 +
                                       "2 * 6     3 * 4     \r\n" + kEnd866;

// A row without its trailing blanks, as TerminalSession::rows gives it.
inline std::string trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') {
    row.pop_back();
  }
  return row;
}

// The screen's rows must be `expected` (trailing blanks aside), the rest empty.
inline void expectRows(const TerminalSession& s, std::vector<std::string> expected) {
  for (std::string& row : expected) {
    row = trimmed(row);
  }
  expected.resize(s.rows().size());
  EXPECT_EQ(s.rows(), expected) << s.dump();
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

// The pair run of N by integer arithmetic, as factor2 and factor4 write it:
// "i * q" and five blanks for every divisor i with 2 <= i <= sqrt(N).
inline std::string pairRun(long N) {
  std::string run;
  for (long i = 2; i * i <= N; ++i) {
    if (N % i == 0) {
      run += std::to_string(i) + " * " + std::to_string(N / i) + "     ";
    }
  }
  return run;
}

// The rows of a complete run of factor2 or factor4 whose input line reads
// `typed`, with the given prime and pair runs, down to the cursor's empty row.
inline std::vector<std::string> completeRun(const std::string& typed, const std::string& primeRun,
                                            const std::string& pairRun) {
  return {kPrompt + typed, kWait, kPrimes, primeRun, kPairs, pairRun, kEnd, ""};
}

// Every row the run of N = 9699690 writes in runs of items, 34 with the
// cursor's: the 9 first scroll off a 25-row screen, and the 84-character
// prime run wraps in the middle of its last item.
inline std::vector<std::string> allRowsOf9699690() {
  std::vector<std::string> rows{kPrompt + "9699690", kWait, kPrimes};
  for (const std::string& r : screenRows("2 ^ 1     3 ^ 1     5 ^ 1     7 ^ 1     11 ^ 1     13 ^ "
                                         "1     17 ^ 1     19 ^ 1     ")) {
    rows.push_back(r);
  }
  rows.push_back(kPairs);
  for (const std::string& r : screenRows(pairRun(9699690))) {
    rows.push_back(r);
  }
  rows.push_back(kEnd);
  rows.push_back("");
  return rows;
}

// The last `count` rows.
inline std::vector<std::string> lastRows(const std::vector<std::string>& rows, std::size_t count) {
  return {rows.end() - static_cast<std::ptrdiff_t>(count), rows.end()};
}

// Whether a written text equals the expected one, where each "hhhh" of the
// expected text stands for four upper-case hexadecimal digits (a location
// that is the program's own choice).
inline bool matchesWithLocation(const std::string& text, const std::string& expected) {
  if (text.size() != expected.size()) {
    return false;
  }
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (expected.compare(k, 4, "hhhh") == 0) {
      for (std::size_t h = k; h < k + 4; ++h) {
        const char c = text[h];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
          return false;
        }
      }
      k += 3;
    } else if (text[k] != expected[k]) {
      return false;
    }
  }
  return true;
}

// A run without any terminal: standard input given, the exact bytes expected
// on standard output ("hhhh" as in matchesWithLocation) and on the error
// output, and the exit status.
struct RedirectedCase {
  const char* name;
  std::string input;
  std::string output;
  std::string errors;
  int status;
};

// Names a case in failure messages.
inline void PrintTo(const RedirectedCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs `program` without a terminal on the case's input and checks its exit
// status and the exact bytes of both output streams.
inline void expectRedirectedRun(const std::string& program, const RedirectedCase& c) {
  const RedirectedResult r = runRedirected({program}, c.input);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(matchesWithLocation(r.output, c.output)) << r.output;
  EXPECT_EQ(r.errors, c.errors);
}

// The command line that fills the terminal with 30 old rows, leaves blinking
// on red set, and then starts `program` there.
inline std::vector<std::string> afterAnOldColouredScreen(const std::string& program) {
  return {"/bin/sh", "-c",
          "i=0; while [ $i -lt 30 ]; do echo \"old row $i\"; i=$((i+1)); done;"
          " printf '\\033[5;41mX'; exec \"$0\"",
          program};
}

}  // namespace e2e::expected
