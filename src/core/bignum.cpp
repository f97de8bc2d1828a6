#include "core/bignum.h"

#include <bit>
#include <string>

#include "core/flatindex.h"
#include "core/numtext.h"

namespace ql {

BigValue* takeBigValue(mpz_ptr v, uint64_t hash) {
  auto* b = new BigValue;
  mpz_init(b->v);  // takes no memory until written
  mpz_swap(b->v, v);
  b->hash = hash;
  return b;
}

void freeBigValue(BigValue* b) {
  mpz_clear(b->v);
  delete b;
}

Text bigText(mpz_srcptr v) {
  std::string digits(mpz_sizeinbase(v, 10) + 2, '\0');
  mpz_get_str(digits.data(), 10, v);
  digits.resize(digits.find('\0'));
  return Text(digits.begin(), digits.end());
}

uint64_t bigHash(mpz_srcptr v) {
  const std::size_t n = mpz_size(v);
  const mp_limb_t* limbs = mpz_limbs_read(v);
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  // Four running sums, so that a long value's limbs are not one chain of
  // dependent multiplications.
  uint64_t h[4] = {uint64_t(int64_t(mpz_sgn(v))), 1, 2, 3};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int lane = 0; lane < 4; ++lane) h[lane] = (h[lane] + limbs[i + lane]) * K;
  for (; i < n; ++i) h[0] = (h[0] + limbs[i]) * K;
  return mixBits((h[0] ^ (h[1] * K) ^ std::rotl(h[2], 21) ^ std::rotl(h[3], 42)) + n);
}

bool isBigName(TextView name) {
  const std::size_t sign = !name.empty() && name[0] == u'-' ? 1 : 0;
  if (name.size() < sign + 19 || name[sign] == u'0') return false;
  return digitRunEnd(name, sign) == name.size();
}

void bigOfName(TextView name, mpz_ptr out) {
  mpz_set_str(out, narrowAscii(name).c_str(), 10);
}

bool isBigValue(mpz_srcptr v) {
  constexpr long Limit = 1000000000000000000;  // 10^18
  return !mpz_fits_slong_p(v) || mpz_cmpabs_ui(v, Limit) >= 0;
}

}  // namespace ql
