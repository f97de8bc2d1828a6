// Decimal-text integers and rationals; see bigtext.h.
#include "numeric/bigtext.h"

#include <gmp.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/bignum.h"
#include "core/numtext.h"

namespace ql {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t skipBlanks(TextView t, size_t i) {
  while (i < t.size() && t[i] == u' ') ++i;
  return i;
}

void appendDigits(Text& out, TextView t, size_t from) {
  for (size_t i = from; i < t.size(); ++i)
    if (t[i] != u' ') out.push_back(t[i]);
}

// Where the last `count` non-blank characters of the text begin.
size_t lastDigitsStart(TextView t, size_t count) {
  size_t i = t.size();
  while (count > 0)
    if (t[--i] != u' ') --count;
  return i;
}

// ---- reading operands ----

// The last long integers made, as texts, with their values where they were
// computed in binary: a result read back as an operand, as in a loop that
// multiplies on, is neither scanned nor converted from its digits again.
// Only canonical texts well within the digit limit are kept, so a recalled
// operand needs no other check.
class RecentValues {
 public:
  static constexpr size_t Slots = 4;
  static constexpr size_t ShortestKept = 20, LongestKept = 100'000;

  RecentValues() {
    for (Slot& s : slots_) mpz_init(s.magnitude);
  }
  ~RecentValues() {
    for (Slot& s : slots_) mpz_clear(s.magnitude);
  }
  RecentValues(const RecentValues&) = delete;
  RecentValues& operator=(const RecentValues&) = delete;

  // The slot that holds exactly this text, or -1.
  int find(TextView t) const {
    if (t.size() < ShortestKept) return -1;
    for (size_t i = 0; i < Slots; ++i) {
      const Text& kept = slots_[i].text;
      if (kept.size() == t.size() && std::memcmp(kept.data(), t.data(), t.size() * sizeof(char16_t)) == 0)
        return int(i);
    }
    return -1;
  }
  // The slot's magnitude, or nullptr for a text made on its digits.
  mpz_srcptr magnitude(int slot) const {
    const Slot& s = slots_[size_t(slot)];
    return s.valued ? s.magnitude : nullptr;
  }
  // `text` is the canonical text of `value`, or of a result made on its
  // digits when `value` is nullptr.
  void remember(const Text& text, mpz_srcptr value) {
    if (text.size() < ShortestKept || text.size() > LongestKept || find(text) >= 0) return;
    Slot& s = slots_[next_];
    next_ = (next_ + 1) % Slots;
    s.text = text;
    s.valued = value != nullptr;
    if (value) mpz_abs(s.magnitude, value);
  }

 private:
  struct Slot {
    Text text;
    mpz_t magnitude;
    bool valued = false;
  };
  Slot slots_[Slots];
  size_t next_ = 0;
};

thread_local RecentValues recent;

// An integer operand as read from its text, without copying it.
struct Reading {
  BigStatus status = BigStatus::Ok;
  bool negative = false;   // the sign prefix, kept even when the value is zero
  size_t start = 0;        // where the digits begin in the text
  size_t digits = 0;       // leading zeros included
  size_t significant = 0;  // leading zeros left out
  mpz_srcptr recalled = nullptr;  // its magnitude, kept by RecentValues

  bool zero() const { return significant == 0; }
};

BigStatus firstFailure(BigStatus a, BigStatus b) { return a != BigStatus::Ok ? a : b; }

// Blanks are skipped everywhere; "-" makes the operand negative and a "+"
// after it positive again. No digits at all reads as zero.
Reading readInteger(TextView t) {
  Reading r;
  if (int slot = recent.find(t); slot >= 0) {  // a canonical text: digits after an optional "-"
    r.negative = t[0] == u'-';
    r.start = r.negative ? 1 : 0;
    r.digits = r.significant = t.size() - r.start;
    r.recalled = recent.magnitude(slot);
    return r;
  }
  size_t i = skipBlanks(t, 0);
  if (i < t.size() && t[i] == u'-') {
    r.negative = true;
    i = skipBlanks(t, i + 1);
  }
  if (i < t.size() && t[i] == u'+') {
    r.negative = false;
    i = skipBlanks(t, i + 1);
  }
  r.start = i;
  // Leading zeros, then runs of digits that all count: numbers run long.
  for (; i < t.size() && (t[i] == u'0' || t[i] == u' '); ++i)
    if (t[i] == u'0') ++r.digits;
  while (i < t.size()) {
    const size_t run = i;
    i = digitRunEnd(t, i);
    r.digits += i - run;
    r.significant += i - run;
    if (i == t.size()) break;
    if (t[i] != u' ') {
      r.status = BigStatus::NotDigits;
      return r;
    }
    ++i;
  }
  if (r.digits > MaxBigDigits) r.status = BigStatus::Overflow;
  return r;
}

// A rational operand; without "/" the denominator is "1".
struct Fraction {
  TextView num, den;
  Reading rn, rd;

  BigStatus status() const { return firstFailure(rn.status, rd.status); }
  size_t longest() const { return std::max(rn.significant, rd.significant); }
};

Fraction readFraction(TextView t) {
  const size_t slash = t.find(u'/');
  Fraction f;
  f.num = t.substr(0, slash);
  f.den = slash == TextView::npos ? TextView(u"1") : t.substr(slash + 1);
  f.rn = readInteger(f.num);
  f.rd = readInteger(f.den);
  return f;
}

// Magnitudes below 10^18: their sums and differences fit in int64, and so
// does a product when the two lengths add up to 18 digits at most.
constexpr size_t kSmallDigits = 18;

bool fitsSmall(const Reading& a, const Reading& b) {
  return std::max(a.significant, b.significant) <= kSmallDigits;
}

// A product has at least la + lb - 1 digits: beyond that it is refused unseen.
bool productMayFit(size_t la, size_t lb) { return la + lb <= MaxBigDigits + 1; }

// Moves a finished result to its output unless a number in it is too long.
BigStatus deliver(Text& result, Text& out) {
  size_t run = 0;
  if (result.size() > MaxBigDigits)  // a shorter text holds no number too long
    for (char16_t c : result) {
      run = isDigit(c) ? run + 1 : 0;
      if (run > MaxBigDigits) return BigStatus::Overflow;
    }
  out = std::move(result);
  return BigStatus::Ok;
}

// ---- the two number types ----
// Each computation is written once as a template over Small, for operands
// short enough that nothing overflows, and Big, a GMP integer.

using Small = int64_t;

using Big = BigTemp;

void loadMagnitude(Small& v, TextView t, const Reading& r) {
  v = 0;
  for (size_t i = r.start; i < t.size(); ++i)
    if (t[i] != u' ') v = v * 10 + (t[i] - u'0');
}

// The digit values go to GMP's limb conversion directly: every operation
// on a long number reads its text again.
void loadMagnitude(Big& v, TextView t, const Reading& r) {
  if (r.recalled) {
    mpz_set(v.get(), r.recalled);
    return;
  }
  if (r.zero()) {
    mpz_set_ui(v.get(), 0);
    return;
  }
  std::string digits(r.significant, '\0');
  size_t i = r.start, n = 0;
  while (t[i] == u' ' || t[i] == u'0') ++i;  // a significant digit follows
  if (t.size() - i == r.significant) {  // no blanks among the digits: the usual name
    const char16_t* from = t.data() + i;
    char* to = digits.data();
    for (n = 0; n < r.significant; ++n) to[n] = char(from[n] - u'0');
  } else {
    for (; n < r.significant; ++i)
      if (t[i] != u' ') digits[n++] = char(t[i] - u'0');
  }
  // n digits take at most n * log2(10) bits
  const mp_size_t room = mp_size_t(n * 3322 / 1000 / GMP_NUMB_BITS + 2);
  mp_limb_t* limbs = mpz_limbs_write(v.get(), room);
  const mp_size_t used = mpn_set_str(limbs, reinterpret_cast<const unsigned char*>(digits.data()), n, 10);
  mpz_limbs_finish(v.get(), used);
}

void add(Small& r, Small a, Small b) { r = a + b; }
void sub(Small& r, Small a, Small b) { r = a - b; }
void mul(Small& r, Small a, Small b) { r = a * b; }
void divRem(Small& q, Small& r, Small a, Small b) {
  q = a / b;
  r = a % b;
}
void divExact(Small& r, Small a, Small b) { r = a / b; }
void gcd(Small& r, Small a, Small b) { r = std::gcd(a, b); }
void negate(Small& v) { v = -v; }
int sign(Small v) { return (v > 0) - (v < 0); }
int compare(Small a, Small b) { return (a > b) - (a < b); }
bool isOne(Small v) { return v == 1; }
void appendNumber(Text& out, Small v) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void add(Big& r, const Big& a, const Big& b) { mpz_add(r.get(), a.get(), b.get()); }
void sub(Big& r, const Big& a, const Big& b) { mpz_sub(r.get(), a.get(), b.get()); }
void mul(Big& r, const Big& a, const Big& b) { mpz_mul(r.get(), a.get(), b.get()); }
void divRem(Big& q, Big& r, const Big& a, const Big& b) { mpz_tdiv_qr(q.get(), r.get(), a.get(), b.get()); }
void divExact(Big& r, const Big& a, const Big& b) { mpz_divexact(r.get(), a.get(), b.get()); }
void gcd(Big& r, const Big& a, const Big& b) { mpz_gcd(r.get(), a.get(), b.get()); }
void negate(Big& v) { mpz_neg(v.get(), v.get()); }
int sign(const Big& v) { return mpz_sgn(v.get()); }
int compare(const Big& a, const Big& b) { return std::clamp(mpz_cmp(a.get(), b.get()), -1, 1); }
bool isOne(const Big& v) { return mpz_cmp_ui(v.get(), 1) == 0; }
void appendNumber(Text& out, const Big& v) { out += bigText(v.get()); }
// A sum, difference or product made: its text and value, kept when long.
void remember(const Text&, Small) {}
void remember(const Text& text, const Big& v) { recent.remember(text, v.get()); }
// A result made on the digits themselves.
void remember(const Text& text) { recent.remember(text, nullptr); }

template <class N>
void load(N& v, TextView t, const Reading& r) {
  loadMagnitude(v, t, r);
  if (r.negative) negate(v);
}

template <class N>
void makeAbs(N& v) {
  if (sign(v) < 0) negate(v);
}

// ---- working on the decimal digits ----
// Sums, differences and products by short factors are worked on the digits
// themselves, eight at a time: a loop that adds on or multiplies on by small
// numbers converts nothing to binary and back.

// Eight digit characters as a number and back, in vector lanes where the
// processor has them: a long number's digits are read and written eight at
// a time on every step of a loop that multiplies on.
#if defined(__SSE2__)
uint64_t eightDigits(const char16_t* p) {
  const __m128i digits = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi16('0'));
  // Neighbours join into pairs (first digit times ten), then the pairs into fours.
  const __m128i pairs = _mm_madd_epi16(digits, _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10));
  const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs, pairs), _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
  const auto high = uint32_t(_mm_cvtsi128_si32(fours)), low = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(fours, 4)));
  return uint64_t(high) * 10000 + low;
}

// A value below 10^8 as eight digits, leading zeros kept. Its two halves
// of four digits split in 32-bit lanes into pairs, the pairs in 16-bit lanes
// into digits, one byte each, which widen to characters.
void putEightDigits(char16_t* p, uint32_t v) {
  const uint64_t halves = uint64_t(v / 10000) | uint64_t(v % 10000) << 32;
  const uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007Full;  // /100 below 43699
  const uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;  // /10 below 179
  const uint64_t bytes = (tens | (pairs - tens * 10) << 8) + 0x3030303030303030ull;
  const __m128i chars = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(bytes)), _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), chars);
}
#else
uint64_t eightDigits(const char16_t* p) {
  uint64_t v = 0;
  for (int k = 0; k < 8; ++k) v = v * 10 + uint64_t(p[k] - u'0');
  return v;
}

void putEightDigits(char16_t* p, uint32_t v) {
  for (int k = 7; k >= 0; --k, v /= 10) p[k] = char16_t(u'0' + v % 10);
}
#endif

constexpr uint64_t kEightDigits = 100'000'000;

bool blankFree(TextView t, const Reading& r) { return t.size() - r.start == r.digits; }

// The significant digits of an operand with no blanks among its digits;
// false for one with blanks, which is read the binary way.
bool plainDigits(TextView t, const Reading& r, TextView& digits) {
  if (!blankFree(t, r)) return false;
  digits = t.substr(t.size() - r.significant);
  return true;
}

// A magnitude's digits counted from its lowest: the eight that end k places
// from the right, or the one k places from the right (0 beyond the first).
struct LowDigits {
  TextView t;
  int64_t eight(size_t k) const { return int64_t(eightDigits(t.data() + t.size() - k - 8)); }
  int64_t one(size_t k) const { return k < t.size() ? t[t.size() - 1 - k] - u'0' : 0; }
};

// Room for a result's digits, written from the right: kept from call to
// call and never filled (a character fill is a loop a unit at a time), as
// every digit taken is written first.
char16_t* digitRoom(size_t n) {
  static thread_local std::unique_ptr<char16_t[]> room;
  static thread_local size_t size = 0;
  if (size < n) {
    room = std::make_unique_for_overwrite<char16_t[]>(n);
    size = n;
  }
  return room.get();
}

// The digits without their leading zeros, after a "-" when negative; zero
// is "0" without it.
void appendSignificant(const char16_t* from, const char16_t* end, bool negative, Text& out) {
  while (from < end && *from == u'0') ++from;
  if (from == end) {
    out = u"0";
    return;
  }
  if (negative) out.push_back(u'-');
  out.append(from, end);
}

// |a| + |b|, or |a| - |b| where |a| >= |b|, after a "-" when `negative`;
// zero is "0" without it.
void addMagnitudes(TextView a, TextView b, bool subtract, bool negative, Text& out) {
  constexpr int64_t Chunk = int64_t(kEightDigits);
  const LowDigits x{a}, y{b}, longer = a.size() >= b.size() ? x : y;
  const size_t n = longer.t.size(), common = std::min(a.size(), b.size());
  char16_t* digits = digitRoom(n + 1);
  int64_t carry = 0;  // -1 (a borrow), 0 or 1
  size_t k = 0;
  auto eightMore = [&](int64_t v) {
    v += carry;
    carry = v < 0 ? -1 : v / Chunk;
    putEightDigits(digits + n + 1 - k - 8, uint32_t(v - carry * Chunk));
    k += 8;
  };
  auto oneMore = [&](int64_t v) {
    v += carry;
    carry = v < 0 ? -1 : v / 10;
    digits[n - k] = char16_t(u'0' + (v - carry * 10));
    ++k;
  };
  while (k + 8 <= common) eightMore(subtract ? x.eight(k) - y.eight(k) : x.eight(k) + y.eight(k));
  while (k < common) oneMore(subtract ? x.one(k) - y.one(k) : x.one(k) + y.one(k));
  while (k + 8 <= n) eightMore(longer.eight(k));
  while (k < n) oneMore(longer.one(k));
  digits[0] = char16_t(u'0' + carry);  // a difference ends without a borrow
  appendSignificant(digits, digits + n + 1, negative, out);
}

// a + b for operands written as digits without blanks, signs apart.
void addSigned(TextView a, bool aNegative, TextView b, bool bNegative, Text& out) {
  if (aNegative == bNegative) return addMagnitudes(a, b, false, aNegative, out);
  const bool aLarger = a.size() != b.size() ? a.size() > b.size() : a.compare(b) >= 0;
  if (aLarger) return addMagnitudes(a, b, true, aNegative, out);
  addMagnitudes(b, a, true, bNegative, out);
}

// A long operand times one of at most nine digits, as a factorial's loop
// multiplies; neither is zero.
constexpr size_t kShortFactorDigits = 9;

void mulByShort(TextView t, const Reading& r, uint64_t factor, bool negative, Text& out) {
  const size_t size = r.digits + kShortFactorDigits + 1;
  char16_t* digits = digitRoom(size);
  size_t at = size;
  uint64_t carry = 0;  // below 10^9: eight digits times the factor plus it fit
  size_t i = t.size();
  if (blankFree(t, r))
    for (; i >= r.start + 8; i -= 8) {
      const uint64_t v = eightDigits(t.data() + i - 8) * factor + carry;
      at -= 8;
      putEightDigits(digits + at, uint32_t(v % kEightDigits));
      carry = v / kEightDigits;
    }
  while (i-- > r.start) {
    if (t[i] == u' ') continue;
    const uint64_t v = uint64_t(t[i] - u'0') * factor + carry;
    digits[--at] = char16_t(u'0' + v % 10);
    carry = v / 10;
  }
  for (; carry != 0; carry /= 10) digits[--at] = char16_t(u'0' + carry % 10);
  appendSignificant(digits + at, digits + size, negative, out);  // the operand's leading zeros go
}

// ---- integer routines ----

template <class N>
void addAs(TextView a, const Reading& ra, TextView b, const Reading& rb, bool subtract, Text& out) {
  N x, y;
  load(x, a, ra);
  load(y, b, rb);
  if (subtract)
    sub(x, x, y);
  else
    add(x, x, y);
  appendNumber(out, x);
  remember(out, x);
}

BigStatus addOrSub(TextView a, TextView b, bool subtract, Text& out) {
  const Reading ra = readInteger(a), rb = readInteger(b);
  if (BigStatus s = firstFailure(ra.status, rb.status); s != BigStatus::Ok) return s;
  Text result;
  TextView x, y;
  if (fitsSmall(ra, rb))
    addAs<Small>(a, ra, b, rb, subtract, result);
  else if (plainDigits(a, ra, x) && plainDigits(b, rb, y)) {
    addSigned(x, ra.negative, y, rb.negative != subtract, result);
    remember(result);
  } else
    addAs<Big>(a, ra, b, rb, subtract, result);
  return deliver(result, out);
}

template <class N>
void mulAs(TextView a, const Reading& ra, TextView b, const Reading& rb, Text& out) {
  N x, y;
  load(x, a, ra);
  load(y, b, rb);
  mul(x, x, y);
  appendNumber(out, x);
  remember(out, x);
}

// The remainder text long division leaves, from the true quotient and
// remainder (magnitudes, canonical). After the last non-zero quotient digit the
// working chunk only gains the dividend's last z digits, z being the quotient's
// trailing zeros. A remainder longer than z digits is the residue of that step
// followed by them already; otherwise the residue was zero, and the step left
// nothing when it found the chunk equal to the divisor (digit 1) and "0" when
// it subtracted down to zero.
Text schoolbookRemainder(const Text& q, Text r, TextView a) {
  const size_t z = q.size() - 1 - q.find_last_not_of(u'0');
  if (r.size() > z) return r;
  Text chunk = q[q.size() - 1 - z] == u'1' ? Text() : Text(u"0");
  appendDigits(chunk, a, lastDigitsStart(a, z));
  return chunk;
}

template <class N>
void divModAs(TextView a, const Reading& ra, TextView b, const Reading& rb, Text& q, Text& r) {
  const bool signsDiffer = ra.negative != rb.negative;
  N x, y;
  loadMagnitude(x, a, ra);
  loadMagnitude(y, b, rb);
  const int order = compare(x, y);
  if (order == 0) {
    q = signsDiffer ? u"-1" : u"1";
    r = u"0";
    return;
  }
  if (order < 0) {  // the dividend, as written, is the remainder
    q = u"0";
    if (signsDiffer) r = u"-";
    if (ra.digits == 0)
      r += u'0';
    else
      appendDigits(r, a, ra.start);
    return;
  }
  N quotient, remainder;
  divRem(quotient, remainder, x, y);
  appendNumber(q, quotient);
  appendNumber(r, remainder);
  r = schoolbookRemainder(q, std::move(r), a);
  if (signsDiffer) {
    q.insert(q.begin(), u'-');
    if (r != u"0") r.insert(r.begin(), u'-');
  }
}

template <class N>
void gcdAs(TextView a, const Reading& ra, TextView b, const Reading& rb, Text& out) {
  N x, y;
  loadMagnitude(x, a, ra);
  loadMagnitude(y, b, rb);
  gcd(x, x, y);
  appendNumber(out, x);
}

// ---- BigCmp: a comparison of texts ----

// BigCmp's view of an operand: its sign and the rest, blanks still in it.
struct SignedText {
  bool negative;
  TextView rest;
};

SignedText splitSign(TextView t) {
  const size_t i = skipBlanks(t, 0);
  const bool bareSign = i < t.size() && (t[i] == u'-' || t[i] == u'+') && skipBlanks(t, i + 1) == t.size();
  if (i == t.size() || bareSign) return {false, u"0"};
  if (t[i] == u'-') return {true, t.substr(i + 1)};
  return {false, t.substr(i)};
}

char16_t nextNonBlank(TextView t, size_t& i) {
  i = skipBlanks(t, i);
  return t[i++];
}

// Both texts left-padded with "0" to the same length, compared by code.
int comparePadded(TextView a, TextView b) {
  const size_t na = a.size() - std::count(a.begin(), a.end(), u' ');
  const size_t nb = b.size() - std::count(b.begin(), b.end(), u' ');
  const size_t n = std::max(na, nb);
  size_t i = 0, j = 0;
  for (size_t k = 0; k < n; ++k) {
    const char16_t ca = k < n - na ? u'0' : nextNonBlank(a, i);
    const char16_t cb = k < n - nb ? u'0' : nextNonBlank(b, j);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// ---- rationals ----

// Writes num/den reduced, the sign in front; num and den are magnitudes. A
// reduced denominator 1 is written out only when `keepUnit`.
template <class N>
void appendRatio(bool negative, N& num, N& den, bool keepUnit, Text& out) {
  if (sign(num) == 0) {
    out = u"0";
    return;
  }
  if (negative) out += u'-';
  if (sign(den) == 0) {
    out += u"0/0";
    return;
  }
  N g;
  gcd(g, num, den);
  divExact(num, num, g);
  divExact(den, den, g);
  appendNumber(out, num);
  if (keepUnit || !isOne(den)) {
    out += u'/';
    appendNumber(out, den);
  }
}

// a + b, a - b or a * b; the denominator 1 stays written out unless both
// operands were integers.
template <class N>
void combineAs(const Fraction& a, const Fraction& b, char16_t op, Text& out) {
  N p, q, r, s, num, den;
  load(p, a.num, a.rn);
  load(q, a.den, a.rd);
  load(r, b.num, b.rn);
  load(s, b.den, b.rd);
  mul(den, q, s);
  if (op == u'*') {
    mul(num, p, r);
  } else {
    N t;
    mul(num, p, s);
    mul(t, r, q);
    if (op == u'+')
      add(num, num, t);
    else
      sub(num, num, t);
  }
  const bool negative = (sign(num) < 0) != (sign(den) < 0);
  const bool keepUnit = !isOne(den);
  makeAbs(num);
  makeAbs(den);
  appendRatio(negative, num, den, keepUnit, out);
}

// The sign of a quotient is that of the four parts' sign prefixes together.
template <class N>
void divideAs(const Fraction& a, const Fraction& b, Text& out) {
  N p, q, r, s, num, den;
  loadMagnitude(p, a.num, a.rn);
  loadMagnitude(q, a.den, a.rd);
  loadMagnitude(r, b.num, b.rn);
  loadMagnitude(s, b.den, b.rd);
  mul(num, p, s);
  mul(den, q, r);
  const bool negative = a.rn.negative ^ a.rd.negative ^ b.rn.negative ^ b.rd.negative;
  appendRatio(negative, num, den, false, out);
}

// |p| * s against |r| * q.
template <class N>
int compareAs(const Fraction& a, const Fraction& b) {
  N p, q, r, s, x, y;
  loadMagnitude(p, a.num, a.rn);
  load(q, a.den, a.rd);
  loadMagnitude(r, b.num, b.rn);
  load(s, b.den, b.rd);
  mul(x, p, s);
  mul(y, r, q);
  return compare(x, y);
}

// Parts of at most 9 digits keep every product and sum within int64.
bool fractionsFitSmall(const Fraction& a, const Fraction& b) {
  return std::max(a.longest(), b.longest()) <= kSmallDigits / 2;
}

BigStatus rational(TextView a, TextView b, char16_t op, Text& out) {
  const Fraction fa = readFraction(a), fb = readFraction(b);
  if (BigStatus s = firstFailure(fa.status(), fb.status()); s != BigStatus::Ok) return s;
  // Every product pairs a part of a with a part of b.
  if (!productMayFit(fa.longest(), fb.longest())) return BigStatus::Overflow;
  const bool small = fractionsFitSmall(fa, fb);
  Text result;
  if (op == u'/')
    small ? divideAs<Small>(fa, fb, result) : divideAs<Big>(fa, fb, result);
  else
    small ? combineAs<Small>(fa, fb, op, result) : combineAs<Big>(fa, fb, op, result);
  return deliver(result, out);
}

}  // namespace

Text NoBlanks(TextView text) {
  Text out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != u' ') out.push_back(c);
  return out;
}

BigStatus BigAdd(TextView a, TextView b, Text& sum) { return addOrSub(a, b, false, sum); }

BigStatus BigSub(TextView a, TextView b, Text& diff) { return addOrSub(a, b, true, diff); }

BigStatus BigMul(TextView a, TextView b, Text& product) {
  const Reading ra = readInteger(a), rb = readInteger(b);
  if (BigStatus s = firstFailure(ra.status, rb.status); s != BigStatus::Ok) return s;
  if (a == u"0" || b == u"0") {
    product = u"0";
    return BigStatus::Ok;
  }
  if (a == u"1" || b == u"1") {
    product.assign(a == u"1" ? b : a);
    return BigStatus::Ok;
  }
  if (!productMayFit(ra.significant, rb.significant)) return BigStatus::Overflow;
  Text result;
  if (ra.significant + rb.significant <= kSmallDigits) {
    mulAs<Small>(a, ra, b, rb, result);
  } else if (!ra.zero() && !rb.zero() && std::min(ra.significant, rb.significant) <= kShortFactorDigits) {
    const bool aLong = ra.significant > rb.significant;
    Small factor;
    loadMagnitude(factor, aLong ? b : a, aLong ? rb : ra);
    mulByShort(aLong ? a : b, aLong ? ra : rb, uint64_t(factor), ra.negative != rb.negative, result);
    remember(result);
  } else {
    mulAs<Big>(a, ra, b, rb, result);
  }
  return deliver(result, product);
}

int BigCmp(TextView a, TextView b) {
  if (a == b) return 0;
  const SignedText x = splitSign(a), y = splitSign(b);
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  const int order = comparePadded(x.rest, y.rest);
  return x.negative ? -order : order;
}

BigStatus BigDivMod(TextView a, TextView b, Text& q, Text& r, int& flag) {
  const Reading ra = readInteger(a), rb = readInteger(b);
  if (BigStatus s = firstFailure(ra.status, rb.status); s != BigStatus::Ok) return s;
  if (rb.zero()) {
    q = u"0";
    r = u"0";
    flag = 1;
    return BigStatus::Ok;
  }
  Text quotient, remainder;
  if (fitsSmall(ra, rb))
    divModAs<Small>(a, ra, b, rb, quotient, remainder);
  else
    divModAs<Big>(a, ra, b, rb, quotient, remainder);
  q = std::move(quotient);
  r = std::move(remainder);
  return BigStatus::Ok;
}

BigStatus BigGcd(TextView a, TextView b, Text& g, int& flag) {
  const Reading ra = readInteger(a), rb = readInteger(b);
  if (BigStatus s = firstFailure(ra.status, rb.status); s != BigStatus::Ok) return s;
  if (ra.zero() || rb.zero()) {
    g = u"0";
    flag = 1;
    return BigStatus::Ok;
  }
  if (BigCmp(a, b) == 0) {
    g.assign(a);
    return BigStatus::Ok;
  }
  Text result;
  if (fitsSmall(ra, rb))
    gcdAs<Small>(a, ra, b, rb, result);
  else
    gcdAs<Big>(a, ra, b, rb, result);
  g = std::move(result);
  return BigStatus::Ok;
}

BigStatus RatAdd(TextView a, TextView b, Text& sum) { return rational(a, b, u'+', sum); }

BigStatus RatSub(TextView a, TextView b, Text& diff) { return rational(a, b, u'-', diff); }

BigStatus RatMul(TextView a, TextView b, Text& product) { return rational(a, b, u'*', product); }

BigStatus RatDiv(TextView a, TextView b, Text& quotient) { return rational(a, b, u'/', quotient); }

BigStatus RatCmp(TextView a, TextView b, int& order) {
  const Fraction fa = readFraction(a), fb = readFraction(b);
  if (BigStatus s = firstFailure(fa.status(), fb.status()); s != BigStatus::Ok) return s;
  const bool negative = fa.rn.negative;
  if (a == b)
    order = 0;
  else if (negative != fb.rn.negative)
    order = negative ? -1 : 1;
  else {
    const int magnitudes = fractionsFitSmall(fa, fb) ? compareAs<Small>(fa, fb) : compareAs<Big>(fa, fb);
    order = negative ? -magnitudes : magnitudes;
  }
  return BigStatus::Ok;
}

}  // namespace ql
