// The value a FIXED atom of 19 digits or more carries beside its name: the
// object list indexes such atoms by it, and arithmetic on them reads it
// instead of the digits. An atom made from a computed value has its name
// spelt from it on the first read, so a product that no one reads (a
// factorial's steps) never has its digits written out.
#pragma once

#include <gmp.h>

#include <cstdint>

#include "platform/text.h"

namespace ql {

struct BigValue {
  mpz_t v;
  uint64_t hash;  // bigHash(v), kept for the index
};

// The value taken out of `v`, which is left 0, for an atom to own
// (freeBigValue).
BigValue* takeBigValue(mpz_ptr v, uint64_t hash);
void freeBigValue(BigValue* b);

// The digits of values that died, kept for the next values made: a chain
// of long results (a factorial's steps) then neither allocates nor frees
// its digits at every step. `v`, holding no digits (just made), takes a
// kept buffer if there is one; a value given up leaves its buffer to be
// kept when there is room, is cleared otherwise, and is 0 after.
void takeSpareDigits(mpz_ptr v);
void giveUpDigits(mpz_ptr v);

// A GMP integer that clears itself.
class BigTemp {
 public:
  BigTemp() {
    mpz_init(v_);
    takeSpareDigits(v_);
  }
  ~BigTemp() {
    giveUpDigits(v_);
    mpz_clear(v_);
  }
  BigTemp(const BigTemp&) = delete;
  BigTemp& operator=(const BigTemp&) = delete;
  mpz_ptr get() { return v_; }
  mpz_srcptr get() const { return v_; }

 private:
  mpz_t v_;
};

// The canonical decimal text of a value.
Text bigText(mpz_srcptr v);
// A hash of a value, the same for equal values whatever their history.
uint64_t bigHash(mpz_srcptr v);
// Whether a name is a canonical integer of 19 digits or more ("-" and
// digits, no leading zero): the names the value index of 18 digits leaves
// out. Such a name's value, into `out`.
bool isBigName(TextView name);
void bigOfName(TextView name, mpz_ptr out);
// Whether a value is one of those: at least 10^18 in magnitude.
bool isBigValue(mpz_srcptr v);

}  // namespace ql
