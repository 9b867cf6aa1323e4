// factor3: clears the screen in light grey on black, reads one number with its
// own line input and lenient reader, creates table columns sized by the
// square root of the number, lets the core factorise it in binary32, writes
// the prime factors and the co-factor pairs as print items aligned to
// 14-column print zones, and ends after any key, which it polls for. A number
// too large for binary32, or no memory for the columns, ends the run with a
// one-row run-time error report and that error's number as the exit status.
// The text cursor is hidden for the whole run except while the number is typed.
#include <optional>
#include <string>

#include "console/console.hpp"
#include "core/factor_core.hpp"
#include "dialogue/options.hpp"
#include "dialogue/texts.hpp"
#include "factor3/line_editor.hpp"
#include "factor3/number_reader.hpp"
#include "factor3/print_items.hpp"
#include "factor3/report.hpp"

namespace {

using factor3::Profile;
using factor3::RunTimeError;
using factor3::Table;

// The screen written directly, keys read raw by the program's own line input,
// Ctrl-C an ordinary key, rows 0 to 23 the text area that scrolls.
constexpr console::Settings kSettings{.screen = console::ScreenTarget::Direct,
                                      .interrupt = console::InterruptKey::Ordinary,
                                      .scrollRows = 24,
                                      .rawKeysFromStart = true,
                                      .programName = "factor3"};

// The table columns live from step 8 to the end of the run.
std::optional<Table> table;

// Writes the run-time error report and ends as step 19 does, without the key
// wait. A run that ends with a report has failed, so its exit status is the
// error's number, not the 0 of every other end.
[[noreturn]] void fail(console::Console& screen, factor3::PrintItems& items,
                       const RunTimeError& error) {
  factor3::writeRunTimeError(items, error);
  screen.end(error.number);
}

}  // namespace

int main(int argc, char** argv) {
  dialogue::takeOptions(argc, argv, dialogue::programs::kFactor3);
  // 1. Clear all 25 rows to blanks in light grey on black, cursor at the top
  // left, and hide the text cursor.
  console::Console screen(kSettings);
  screen.clearScreen(console::Colours::LightGreyOnBlack);
  screen.setCursorVisible(false);
  factor3::PrintItems items(screen);

  // 2. The prompt as it is: no fit check before it, no question mark after it.
  screen.write(dialogue::kPrompt);

  // 3. Read a line, the text cursor shown while it is typed; Enter writes a
  // line end. No line at all (the keys have ended) is an empty line.
  screen.setCursorVisible(true);
  factor3::LineEditor lineInput(screen, screen);
  const std::string line = lineInput.nextLine().value_or("");
  screen.setCursorVisible(false);

  // 4. Take N from the line, rounded to binary32: what is no number reads as
  // 0; a magnitude beyond binary32 is run-time error 6.
  const factor3::NumberRead read = factor3::readNumber(line);
  if (read.outcome == factor3::NumberRead::Outcome::TooLarge) {
    fail(screen, items, factor3::errors::kNumberTooLarge);
  }
  const float N = read.N;

  // 5. Outside 1 .. 9999999 (both accepted): end at once, writing nothing more.
  // The limit is a whole number held exactly, so N is compared with it exactly.
  if (1.0f > N || N > Profile::upperLimit) {
    screen.end(0);
  }

  // 6. The wait line, shown before the search begins.
  items.textItem(dialogue::kWaitLine);
  items.lineEnd();
  screen.flush();

  // 7. S: the whole part of the square root of N, kept as binary32. The core
  // refuses only an N outside 1 .. 9999999, which step 5 has ended.
  const std::optional<float> S = core::cofactorBound<Profile>(N);
  if (!S) {
    screen.end(0);
  }

  // 8. Create the columns `prime` and `exponent`, entries 0 to S, all 0.
  table = Table::create(*S);
  if (!table) {
    fail(screen, items, factor3::errors::kNoMemoryForTables);
  }

  // 9. Fill the table by trial division.
  const std::optional<int> slotCount = core::fillFactorTable(N, *table);
  if (!slotCount) {
    fail(screen, items, factor3::errors::kFillOutsideTable);
  }

  // 10. d := j, the slot count.
  const float d = static_cast<float>(*slotCount);

  // 11. The prime heading.
  items.textItem(dialogue::kPrimeHeading);
  items.lineEnd();

  // 12. For j from 1 to d: prime, " ^", exponent, zone step.
  if (const std::optional<RunTimeError> error = factor3::writePrimeEntries(items, *table, d)) {
    fail(screen, items, *error);
  }

  // 13. Line end.
  items.lineEnd();

  // 14. The pair heading.
  items.textItem(dialogue::kPairHeading);
  items.lineEnd();

  // 15. For j from 2 to S, where q = N / j is whole: j, " *", q, zone step.
  factor3::writePairEntries(items, N, *S);

  // 16. Line end.
  items.lineEnd();

  // 17. The end line.
  items.textItem(dialogue::kEndLine);
  items.lineEnd();

  // 18. Look at the keyboard until a key is waiting, and take it; no echo,
  // the cursor stays hidden. A key pressed since step 3 is there at once.
  factor3::waitForKey(screen);

  // 19. End: the terminal's cursor where the program's stands, shown again;
  // the screen stays as it is.
  screen.end(0);
}
