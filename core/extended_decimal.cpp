// Decimal to extended to binary32 with GNU MPFR. The extended format is set up
// in MPFR's terms: a 64-bit precision, and for the exponent range MPFR's
// convention of significands in [1/2, 1): the largest extended value is below
// 2^16384 (emax 16384), the smallest subnormal is 2^-16445 = 1/2 * 2^-16444
// (emin -16444), and mpfr_subnormalize gives the values below the normal range
// (from 2^-16382 down) their shorter significands, rounding them once, as the
// x87 does. MPFR's exponent range is global state, so it is set for the
// conversion and put back afterwards.
#include "core/extended_decimal.hpp"

#include <mpfr.h>

#include <limits>
#include <string>

namespace core {
namespace {

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24 &&
                  std::numeric_limits<float>::max_exponent == 128,
              "the stored value is IEEE 754 binary32");

constexpr mpfr_prec_t kExtendedPrecision = 64;
constexpr mpfr_exp_t kExtendedEmax = 16384;
constexpr mpfr_exp_t kExtendedEmin = -16444;

// The smallest magnitude that overflows binary32 when rounded to it: halfway
// between the largest binary32 value and 2^128 (a tie there goes to the even
// 2^128, which is beyond the format). Exact in binary64.
constexpr double kSingleOverflow = 0x1.ffffffp127;

// Sets MPFR's exponent range to the extended one for its lifetime.
class ExtendedRange {
 public:
  ExtendedRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(kExtendedEmin);
    mpfr_set_emax(kExtendedEmax);
  }
  ~ExtendedRange() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  ExtendedRange(const ExtendedRange&) = delete;
  ExtendedRange& operator=(const ExtendedRange&) = delete;

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
};

// An MPFR number of extended precision, released at the end of its scope.
class Extended {
 public:
  Extended() { mpfr_init2(value_, kExtendedPrecision); }
  ~Extended() { mpfr_clear(value_); }
  Extended(const Extended&) = delete;
  Extended& operator=(const Extended&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

}  // namespace

ExtendedDecimal decimalThroughExtended(std::string_view digits, long exponent10) {
  using Outcome = ExtendedDecimal::Outcome;
  // Digits and a decimal exponent only: no point, so no locale comes in.
  const std::string text =
      (digits.empty() ? std::string("0") : std::string(digits)) + "e" + std::to_string(exponent10);
  const ExtendedRange range;
  Extended x;
  // Rounded to 64 bits in the extended range, then the subnormals' rounding,
  // told by the first rounding's direction so that it is not a second one.
  const int ternary = mpfr_strtofr(x.get(), text.c_str(), nullptr, 10, MPFR_RNDN);
  mpfr_subnormalize(x.get(), ternary, MPFR_RNDN);
  if (mpfr_inf_p(x.get())) {
    return {Outcome::BeyondExtended, 0.0f};
  }
  if (mpfr_cmp_d(x.get(), kSingleOverflow) >= 0) {
    return {Outcome::BeyondSingle, 0.0f};
  }
  // The second rounding, from the extended value, to nearest with ties to
  // even; below the overflow point the result is finite.
  return {Outcome::Single, mpfr_get_flt(x.get(), MPFR_RNDN)};
}

}  // namespace core
