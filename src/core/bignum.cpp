#include "core/bignum.h"

#include <bit>
#include <string>
#include <utility>

#include "core/flatindex.h"
#include "core/numtext.h"

namespace ql {

namespace {

// Whether this thread's spares are gone: atoms that die later (the static
// objects of a program that ends) are freed the plain way.
thread_local bool sparesClosed = false;

// GMP's swap without its call: the two records trade their contents.
void swapValues(mpz_ptr a, mpz_ptr b) { std::swap(*a, *b); }

BigValue* newRecord() {
  auto* b = new BigValue;
  mpz_init(b->v);
  return b;
}

// What a thread keeps of dead values: a few digit buffers of moderate size,
// and the records that held them.
class Spares {
 public:
  Spares() = default;
  Spares(const Spares&) = delete;
  Spares& operator=(const Spares&) = delete;
  ~Spares() {
    for (int i = 0; i < slotsMade_; ++i) mpz_clear(digits_[i]);
    for (int i = 0; i < recordCount_; ++i) destroy(records_[i]);
    sparesClosed = true;
  }

  // `v` holds no digits, so the slot it leaves holds none either; a kept
  // buffer holds the value 0.
  void take(mpz_ptr v) {
    if (digitCount_ > 0) swapValues(v, digits_[--digitCount_]);
  }
  void give(mpz_ptr v) {
    const int limbs = v->_mp_alloc;
    if (limbs == 0 || limbs > MostLimbs || digitCount_ == Most) return;
    if (digitCount_ == slotsMade_) mpz_init(digits_[slotsMade_++]);
    v->_mp_size = 0;  // the value 0, its buffer kept
    swapValues(digits_[digitCount_++], v);
  }
  BigValue* record() { return recordCount_ > 0 ? records_[--recordCount_] : newRecord(); }
  void keep(BigValue* b) {
    give(b->v);
    if (b->v->_mp_alloc != 0) {  // a buffer too big, or no room for it
      mpz_clear(b->v);
      mpz_init(b->v);
    }
    if (recordCount_ < Most) records_[recordCount_++] = b;
    else destroy(b);
  }
  static void destroy(BigValue* b) {
    mpz_clear(b->v);
    delete b;
  }

 private:
  static constexpr int Most = 8;
  static constexpr int MostLimbs = 1024;  // 8 KiB a buffer
  mpz_t digits_[Most];
  int digitCount_ = 0, slotsMade_ = 0;
  BigValue* records_[Most];
  int recordCount_ = 0;
};

thread_local Spares spares;

}  // namespace

void takeSpareDigits(mpz_ptr v) {
  if (!sparesClosed) spares.take(v);
}

void giveUpDigits(mpz_ptr v) {
  if (!sparesClosed) spares.give(v);
}

BigValue* takeBigValue(mpz_ptr v, uint64_t hash) {
  BigValue* b = sparesClosed ? newRecord() : spares.record();  // holds no digits
  swapValues(b->v, v);
  b->hash = hash;
  return b;
}

void freeBigValue(BigValue* b) {
  if (sparesClosed) Spares::destroy(b);
  else spares.keep(b);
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
  // dependent multiplications. Every limb counts: a hash of some of them
  // would give one value to all the values that differ only elsewhere (a
  // bit set, a digit changed), and the index would compare them one by one.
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
  if (mpz_size(v) > 1) return true;  // 2^64 and more, without GMP's calls
  return !mpz_fits_slong_p(v) || mpz_cmpabs_ui(v, Limit) >= 0;
}

}  // namespace ql
