// The output of factor4: numbers rounded to whole numbers and written bare,
// entries built whole before they are written, each list one run of entries
// closed by a line end. The console breaks a long run at the right edge.
#include "factor4/report.hpp"

#include "console/text/cp866_text.hpp"
#include "dialogue/decimal.hpp"
#include "dialogue/texts.hpp"

namespace factor4 {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPrimeSeparator = " ^ ";
constexpr std::string_view kPairSeparator = " * ";
constexpr std::string_view kEntryEnd = "     ";

// "a" + separator + "b" + entry end, or nullopt when either does not round.
std::optional<std::string> entry(double a, std::string_view separator, double b) {
  const std::optional<std::string> left = wholeNumber(a);
  const std::optional<std::string> right = wholeNumber(b);
  if (!left || !right) {
    return std::nullopt;
  }
  return *left + std::string(separator) + *right + std::string(kEntryEnd);
}

}  // namespace

std::string withLineEnd(std::string_view cp866) {
  return std::string(cp866) + std::string(kLineEnd);
}

std::string fatalReportText(const FatalError& error) {
  // The code in three digits, with leading zeros.
  const std::string digits = dialogue::decimal(error.code % 1000);
  std::string text = "Runtime error ";
  text += std::string(3 - digits.size(), '0') + digits;
  text += " at ";
  text += error.location;
  text += ".";
  text += kLineEnd;
  return text;
}

std::optional<std::string> wholeNumber(double v) {
  const std::optional<std::int32_t> rounded = core::roundToInt32(v);
  if (!rounded) {
    return std::nullopt;
  }
  return dialogue::decimal(*rounded);
}

std::optional<std::int16_t> roundedToInt16(float v) {
  const std::optional<std::int32_t> rounded = core::roundToInt32(v);
  if (!rounded || *rounded < -32768 || *rounded > 32767) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(*rounded);
}

std::optional<FatalError> writePrimeList(console::TextScreen& out, const Table& table,
                                         std::int16_t slots) {
  out.write(withLineEnd(dialogue::kPrimeHeading));
  for (int k = 1; k <= slots; ++k) {
    if (!table.holds(k)) {
      return fatal::kSlotOutOfRange;
    }
    const std::optional<std::string> text =
        entry(table.prime(k), kPrimeSeparator, table.exponent(k));
    if (!text) {
      return fatal::kPrimeRounding;
    }
    out.write(*text);
  }
  out.write(kLineEnd);
  return std::nullopt;
}

std::optional<FatalError> writePairList(console::TextScreen& out, float N, std::int16_t S) {
  out.write(withLineEnd(dialogue::kPairHeading));
  std::optional<FatalError> failure;
  core::forEachCofactorPair<core::Factor4Profile>(N, S, [&](std::int16_t i, float q) {
    if (failure) {
      return;
    }
    const std::optional<std::string> text = entry(i, kPairSeparator, q);
    if (!text) {
      failure = fatal::kPairRounding;
      return;
    }
    out.write(*text);
  });
  if (failure) {
    return failure;
  }
  out.write(kLineEnd);
  return std::nullopt;
}

}  // namespace factor4
