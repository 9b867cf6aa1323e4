// The check every reader target ends with: the reader's result (which
// outcome, the value, how many lines it took) against the one its rules give.
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzz {

// One reader's result; the value exactly, a NaN with its sign, a zero with its.
struct ReaderResult {
  const char* outcome;
  long double value;
  std::size_t linesTaken;
};

// Fails with the input shown unless the two results are the same.
void expectSameRead(std::string_view input, const ReaderResult& got, const ReaderResult& want);

}  // namespace fuzz
