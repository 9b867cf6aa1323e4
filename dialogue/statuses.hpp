// The exit status that factor1 and factor2 share for a run that cannot
// happen: the core refusing a number that the program's range check let
// through. Neither program has a report of its own for it (factor3 and
// factor4 do), and a fault must not end as a success.
#pragma once

namespace dialogue {

// The status of a run whose number the core refused after the range check.
inline constexpr int kStatusCoreRefused = 1;

}  // namespace dialogue
