#include "core/bignum.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ql {
namespace {

// A value of 2^bits, taken for an atom to own.
BigValue* ownedPowerOfTwo(unsigned long bits) {
  BigTemp t;
  mpz_setbit(t.get(), bits);
  return takeBigValue(t.get(), bigHash(t.get()));
}

const mp_limb_t* digitsOf(mpz_srcptr v) { return mpz_limbs_read(v); }

// More temporaries than the spares hold, all alive at once: whatever this
// thread kept is in their hands.
std::vector<std::unique_ptr<BigTemp>> takeAllSpares() {
  std::vector<std::unique_ptr<BigTemp>> temps;
  for (int i = 0; i < 16; ++i) temps.push_back(std::make_unique<BigTemp>());
  return temps;
}

TEST(BigSpares, ADeadValuesDigitsServeTheNextTemporaryWhichStartsAtZero) {
  BigValue* b = ownedPowerOfTwo(4000);
  const mp_limb_t* digits = digitsOf(b->v);
  freeBigValue(b);
  BigTemp next;
  EXPECT_EQ(digitsOf(next.get()), digits);
  EXPECT_EQ(mpz_sgn(next.get()), 0);
  mpz_add_ui(next.get(), next.get(), 7);
  EXPECT_EQ(mpz_get_ui(next.get()), 7u);
  // Taken for an atom, the value moves with its buffer and the temporary
  // is 0 again.
  BigValue* owned = takeBigValue(next.get(), bigHash(next.get()));
  EXPECT_EQ(mpz_get_ui(owned->v), 7u);
  EXPECT_EQ(mpz_sgn(next.get()), 0);
  freeBigValue(owned);
}

TEST(BigSpares, AHugeBufferIsNotKept) {
  BigValue* huge = ownedPowerOfTwo(1 << 20);
  const mp_limb_t* digits = digitsOf(huge->v);
  freeBigValue(huge);
  for (const auto& t : takeAllSpares()) EXPECT_NE(digitsOf(t->get()), digits);
}

TEST(BigSpares, ValuesMadeFromSparesAreRight) {
  // A factorial's chain: each product replaces the last, as FACT's steps do.
  BigValue* product = ownedPowerOfTwo(0);
  for (unsigned long k = 2; k <= 300; ++k) {
    BigTemp t;
    mpz_mul_ui(t.get(), product->v, k);
    freeBigValue(product);
    product = takeBigValue(t.get(), bigHash(t.get()));
  }
  BigTemp expected;
  mpz_fac_ui(expected.get(), 300);
  EXPECT_EQ(mpz_cmp(product->v, expected.get()), 0);
  EXPECT_EQ(product->hash, bigHash(expected.get()));
  freeBigValue(product);
}

}  // namespace
}  // namespace ql
