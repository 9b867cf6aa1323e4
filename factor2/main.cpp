// factor2: clears the screen, asks for one number, reads it with its own "%f"
// reader, lets the core factorise it in binary32 and writes the prime factors
// and the co-factor pairs, each list as one run of items; then it waits for
// one key, whose code becomes the exit status. The steps below are numbered
// as the program's dialogue runs.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "core/factor_core.hpp"
#include "dialogue/options.hpp"
#include "dialogue/statuses.hpp"
#include "factor2/float_reader.hpp"
#include "factor2/report.hpp"

using Profile = core::Factor2Profile;

int main(int argc, char** argv) {
  dialogue::takeOptions(argc, argv, dialogue::programs::kFactor2);
  namespace report = factor2::report;
  console::Console screen(console::Settings{.screen = console::ScreenTarget::StandardOutput,
                                            .interrupt = console::InterruptKey::EndsProcess,
                                            .programName = "factor2"});
  // Standard output is a text stream: each text's line feeds arrive as CR LF.
  const auto out = [&screen](std::string_view text) { screen.write(report::asTextStream(text)); };
  static core::FactorTable<Profile> table;

  // 1. Clear the screen in the colours found under the cursor, blinking off.
  screen.clearScreen(console::Colours::TerminalDefault);

  // 2. The prompt; what the user types is echoed after its closing blank.
  out(report::kPrompt);

  // 3. Read N with "%f"; when nothing is converted N keeps its start value 0.
  // The line is read as a stream, so its length sets no limit.
  float N = 0.0f;
  console::StandardInputStream lines(screen);
  const factor2::FloatRead read = factor2::readFloat(lines);
  if (read.outcome == factor2::FloatRead::Outcome::Converted) {
    N = read.value;
  }

  // 4. Range check. A not-a-number N cannot be ordered against 1: that first
  // comparison is an invalid operation, reported on the error output.
  if (std::isnan(N)) {
    screen.writeErrorOutput(report::kFloatingPointError);
    screen.end(3);
  }
  if (1.0f > N) {
    screen.end(0);
  }
  if (N > Profile::upperLimit) {
    screen.end(0);
  }

  // 5. The wait line stays on the screen while the core computes.
  out(report::kWaitLine);
  screen.flush();

  // 6. Clear the table, take the bound S, fill the table.
  core::clearFactorTable(table);
  const std::optional<std::int16_t> S = core::cofactorBound<Profile>(N);
  const std::optional<int> slotCount = core::fillFactorTable(N, table);
  if (!S || !slotCount) {
    // The core refuses only an N outside 1..9999999, which step 4 has ended.
    screen.end(dialogue::kStatusCoreRefused);
  }

  // 7. The prime list: one item per slot from 1 to the slot count, on one line.
  out(report::kPrimeHeading);
  for (int k = 1; k <= *slotCount; ++k) {
    out(report::primeItem(table.prime(k), table.exponent(k)));
  }
  out(report::kListEnd);

  // 8. The pair list: each pair written the moment the walk hands it over.
  out(report::kPairHeading);
  core::forEachCofactorPair<Profile>(
      N, *S, [&out](std::int16_t i, float q) { out(report::pairItem(i, q)); });
  out(report::kListEnd);

  // 9. The end line.
  out(report::kEndLine);

  // 10. One key without echo; its code is the exit status (0 for an extended
  // key). When no key can come any more (no terminal and standard input at
  // its end) the run ends with 0 rather than wait for nothing.
  const std::optional<console::PcKey> key = screen.readKey();
  screen.end(key ? key->code : 0);
}
