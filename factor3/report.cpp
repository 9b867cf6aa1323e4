// The prime and pair entries and the run-time error report of factor3. The
// prime list's counter, limit and step are binary32 values, as the program
// keeps them; an entry is addressed by the counter rounded to 16 bits.
#include "factor3/report.hpp"

namespace factor3 {

std::optional<int> entryNumber(float j) {
  const std::optional<std::int32_t> rounded = core::roundToInt32(j);
  if (!rounded || *rounded < -32768 || *rounded > 32767) {
    return std::nullopt;
  }
  return *rounded;
}

std::optional<RunTimeError> writePrimeEntries(PrintItems& items, const Table& table, float d) {
  const float limit = d;
  const float step = 1.0f;
  // The slot count is at most 8, so adding 1 always moves j on.
  for (float j = 1.0f; j <= limit; j = step + j) {
    const std::optional<int> k = entryNumber(j);
    if (!k) {
      return errors::kEntryNumberOverflow;
    }
    if (!table.holds(*k)) {
      return errors::kEntryOutsideTable;
    }
    items.numberItem(table.prime(*k));
    items.textItem(kPrimeSeparator);
    items.numberItem(table.exponent(*k));
    items.zoneStep();
  }
  return std::nullopt;
}

void writePairEntries(PrintItems& items, float N, float S) {
  core::forEachCofactorPair<Profile>(N, S, [&items](float j, float q) {
    items.numberItem(j);
    items.textItem(kPairSeparator);
    items.numberItem(q);
    items.zoneStep();
  });
}

void writeRunTimeError(PrintItems& items, const RunTimeError& error) {
  items.lineEnd();
  items.textItem(kErrorWord);
  items.numberItem(static_cast<float>(error.number));
  items.textItem(kErrorPlace);
  items.numberItem(static_cast<float>(error.place));
}

}  // namespace factor3
