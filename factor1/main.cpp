// factor1: asks for one number on the console without clearing the screen,
// reads it with its list-directed reader, lets the core factorise it in
// binary32 and writes the prime factors and the co-factor pairs in
// fixed-width fields, each list as one line that the console wraps; then it
// asks for a digit, reads a whole line for it and writes the stop line. Every
// line end waits until the next output or the next read. A read that gives no
// value ends the run with an error report and exit status 1. The steps below
// are numbered as the program's dialogue runs.
#include <cstdint>
#include <optional>

#include "console/console.hpp"
#include "core/factor_core.hpp"
#include "dialogue/options.hpp"
#include "dialogue/statuses.hpp"
#include "dialogue/texts.hpp"
#include "factor1/reader.hpp"
#include "factor1/report.hpp"

namespace {

using Profile = core::Factor1Profile;

// Writes the report of a read that gave no value and ends the run with status 1.
[[noreturn]] void fail(console::Console& screen, factor1::LineWriter& out,
                       const factor1::ReadError& error, const factor1::ReadLocation& location) {
  factor1::writeErrorReport(out, error, location);
  screen.end(1);
}

// Both columns are zero when the program starts: there is no clearing step.
core::FactorTable<Profile> table;

}  // namespace

int main(int argc, char** argv) {
  dialogue::takeOptions(argc, argv, dialogue::programs::kFactor1);
  using factor1::NumberRead;
  console::Console screen(console::Settings{.screen = console::ScreenTarget::StandardOutput,
                                            .interrupt = console::InterruptKey::EndsProcess,
                                            .programName = "factor1"});
  factor1::LineWriter out(screen);
  // One byte more than the longest line tells a redirected line that is longer.
  console::StandardInputLines lines(screen, factor1::kLongestLine + 1);

  // 1. A line end (from here on the console knows the cursor's column,
  // whatever the shell left on its row), then the prompt, left open.
  out.emptyLine();
  out.open(dialogue::kPrompt);

  // 2. Read N; a null value leaves it at its start value 0.
  float N = 0.0f;
  out.beforeRead();
  const NumberRead read = factor1::readNumber(lines);
  if (read.outcome == NumberRead::Outcome::Failed) {
    fail(screen, out, read.error, factor1::locations::kReadOfN);
  }
  if (read.outcome == NumberRead::Outcome::Value) {
    N = read.value;
  }

  // 3. Range check on the binary32 value; outside it the run goes to step 11.
  if (1.0f > N || N > Profile::upperLimit) {
    out.line(factor1::kStopLine);
    out.finish();
    screen.end(0);
  }

  // 4. The wait line, at the start of the line that the Enter opened, shown
  // before the fill begins.
  out.line(dialogue::kWaitLine);
  screen.flush();

  // 5. S, then the fill (no clearing step); nothing is written meanwhile.
  const std::optional<float> S = core::cofactorBound<Profile>(N);
  const std::optional<int> slotCount = core::fillFactorTable(N, table);
  if (!S || !slotCount) {
    // The core refuses only an N outside 1..9999999, which step 3 has ended.
    screen.end(dialogue::kStatusCoreRefused);
  }

  // 6. The prime heading.
  out.line(dialogue::kPrimeHeading);

  // 7. The prime list: slots 1 to the slot count, slot 1 even when empty.
  factor1::ListLine primes(out);
  for (int k = 1; k <= *slotCount; ++k) {
    primes.entry(factor1::primeEntry(table.prime(k), table.exponent(k)));
  }
  primes.end();

  // 8. The pair heading.
  out.line(dialogue::kPairHeading);

  // 9. The pair list: each pair written the moment the walk hands it over.
  factor1::ListLine pairs(out);
  core::forEachCofactorPair<Profile>(
      N, *S, [&pairs](std::int32_t i, float q) { pairs.entry(factor1::pairEntry(i, q)); });
  pairs.end();

  // 10. The closing question, then one whole number read from a line of its
  // own; the number is not used.
  out.line(factor1::kClosingQuestion);
  out.beforeRead();
  const factor1::AnswerRead answer = factor1::readAnswer(lines);
  if (answer.outcome == factor1::AnswerRead::Outcome::Failed) {
    fail(screen, out, answer.error, factor1::locations::kReadOfAnswer);
  }

  // 11. The stop line at the start of the line after the typed one, a line end, status 0.
  out.line(factor1::kStopLine);
  out.finish();
  screen.end(0);
}
