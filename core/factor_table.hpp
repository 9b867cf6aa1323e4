// FactorTable: the two parallel binary32 columns of primes and exponents, laid
// out as a program's profile says (fixed at 3500 entries, or S + 1 entries
// created per run).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/profiles.hpp"

namespace core {

// Two parallel columns of binary32 values, `prime` and `exponent`, numbered as
// the profile's capacity says; 0 in `prime` marks an empty slot.
template <CoreProfile P>
class FactorTable {
 public:
  static constexpr bool kSizedByBound = P::capacity.sizedByBound;

  // A fixed-size table, every entry 0.
  FactorTable() requires(!kSizedByBound) : last_(P::capacity.lastEntry) {}

  // A table of S + 1 zero entries (0 to S); nullopt when S is not a whole
  // number from 0 to 65535 or the memory cannot be had.
  static std::optional<FactorTable> create(float S) requires kSizedByBound {
    if (!(S >= 0.0f && S <= 65535.0f) || std::trunc(S) != S) {
      return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(S) + 1;
    std::unique_ptr<float[]> prime(new (std::nothrow) float[count]());
    std::unique_ptr<float[]> exponent(new (std::nothrow) float[count]());
    if (!prime || !exponent) {
      return std::nullopt;
    }
    return FactorTable(static_cast<int>(count) - 1, std::move(prime), std::move(exponent));
  }

  int firstEntry() const { return P::capacity.firstEntry; }
  int lastEntry() const { return last_; }
  // Whether j names an entry of the columns.
  bool holds(long j) const { return j >= firstEntry() && j <= last_; }

  // Entry j of a column; precondition: holds(j).
  float& prime(int j) { return column(prime_)[j - firstEntry()]; }
  float& exponent(int j) { return column(exponent_)[j - firstEntry()]; }
  float prime(int j) const { return column(prime_)[j - firstEntry()]; }
  float exponent(int j) const { return column(exponent_)[j - firstEntry()]; }

 private:
  static constexpr std::size_t kFixedEntries =
      kSizedByBound ? 1
                    : static_cast<std::size_t>(P::capacity.lastEntry - P::capacity.firstEntry + 1);
  using Storage =
      std::conditional_t<kSizedByBound, std::unique_ptr<float[]>, std::array<float, kFixedEntries>>;

  FactorTable(int last, std::unique_ptr<float[]> prime,
              std::unique_ptr<float[]> exponent) requires kSizedByBound
      : last_(last),
        prime_(std::move(prime)),
        exponent_(std::move(exponent)) {}

  static float* column(Storage& s) {
    if constexpr (kSizedByBound) {
      return s.get();
    } else {
      return s.data();
    }
  }
  static const float* column(const Storage& s) {
    if constexpr (kSizedByBound) {
      return s.get();
    } else {
      return s.data();
    }
  }

  int last_;
  Storage prime_{};
  Storage exponent_{};
};

}  // namespace core
