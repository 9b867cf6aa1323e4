// How a fuzz target reports that a parser broke its rules: the oracle's
// failure message goes to the error output and the process aborts, which
// libFuzzer records as a crash and keeps the input that caused it.
#pragma once

#include <sstream>
#include <string>

namespace fuzz {

// Prints what the oracle expected and what the parser did, then aborts.
[[noreturn]] void oracleFailure(const char* condition, const std::string& details, const char* file,
                                int line);

}  // namespace fuzz

// Checks one rule of the parser; `details` is streamed only when it fails.
#define FUZZ_EXPECT(condition, details)                                          \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::ostringstream fuzzDetails_;                                           \
      fuzzDetails_ << details;                                                   \
      ::fuzz::oracleFailure(#condition, fuzzDetails_.str(), __FILE__, __LINE__); \
    }                                                                            \
  } while (false)
