// factor4: clears the screen, reads one number with its own line editor and
// reader, factorises it by trial division in binary32, writes every number
// rounded to a whole number, and ends after one key. Malformed input and
// numbers too large for binary32 end the run with a fatal error report.
#include "core/factor_core.hpp"
#include "dialogue/options.hpp"
#include "dialogue/texts.hpp"
#include "factor4/line_editor.hpp"
#include "factor4/number_reader.hpp"
#include "factor4/report.hpp"
#include "factor4/session.hpp"

namespace {

// The table lives for the whole run.
factor4::Table table;

}  // namespace

int main(int argc, char** argv) {
  dialogue::takeOptions(argc, argv, dialogue::programs::kFactor4);
  using factor4::NumberRead;
  namespace fatal = factor4::fatal;

  // 1. Initialise the console and clear the screen.
  factor4::Session session;
  session.clearScreen();

  // 2. The prompt, with no line end.
  session.write(dialogue::kPrompt);

  // 3. Read N from the typed lines.
  factor4::LineEditor lines(session, session);
  const NumberRead read = factor4::readNumber(lines);
  if (read.outcome == NumberRead::Outcome::Malformed) {
    session.fail(fatal::kMalformedNumber);
  }
  if (read.outcome == NumberRead::Outcome::TooLarge) {
    session.fail(fatal::kNumberTooLarge);
  }
  const float N = read.N;

  // 4. Outside 1 .. 9999999: end at once, writing nothing more. N and the
  // limit are both binary32 values, compared exactly.
  if (1.0f > N || N > core::Factor4Profile::upperLimit) {
    session.end(0);
  }

  // 5. The wait line, shown before the search begins.
  session.write(factor4::withLineEnd(dialogue::kWaitLine));
  session.flush();

  // 6. Clear the table.
  core::clearFactorTable(table);

  // 7. S: the square root of N rounded to the nearest whole number.
  const std::optional<std::int16_t> S = core::cofactorBound<core::Factor4Profile>(N);
  if (!S) {
    session.fail(fatal::kBoundOutOfRange);
  }

  // 8. Fill the table by trial division.
  const std::optional<int> slotCount = core::fillFactorTable(N, table);
  if (!slotCount) {
    session.fail(fatal::kSlotOutOfRange);
  }

  // 9. d := the slot count; the number of slots to write is d rounded.
  const float d = static_cast<float>(*slotCount);
  const std::optional<std::int16_t> slots = factor4::roundedToInt16(d);
  if (!slots) {
    session.fail(fatal::kSlotCountOutOfRange);
  }

  // 10. The prime heading and the prime entries.
  if (const auto error = factor4::writePrimeList(session, table, *slots)) {
    session.fail(*error);
  }

  // 11. The pair heading and the pairs as the walk hands them over.
  if (const auto error = factor4::writePairList(session, N, *S)) {
    session.fail(*error);
  }

  // 12. The end line.
  session.write(factor4::withLineEnd(dialogue::kEndLine));

  // 13. One key, no echo; the end of input counts as a key.
  session.readKey();

  // 14. End with exit status 0; the screen stays as it is.
  session.end(0);
}
