#include "core/numtext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include <gmp.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/bignum.h"
#include "core/machine.h"
#include "core/textutil.h"

namespace ql {

namespace {

bool isExpLetter(char16_t c) { return c == u'E' || c == u'e' || c == u'D' || c == u'd'; }
bool isHexDigit(char16_t c) {
  return isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
bool startsWithAmpH(TextView t) { return t.size() >= 2 && t[0] == u'&' && (t[1] == u'H' || t[1] == u'h'); }

// Reads &H / &O digits after the prefix; short forms are 16-bit values.
double radixValue(TextView t, int radix) {
  uint64_t v = 0;
  std::size_t i = 2, digits = 0;
  for (; i < t.size(); ++i) {
    char16_t c = t[i];
    int d = isDigit(c) ? c - u'0' : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                  : (c >= u'a' && c <= u'f') ? c - u'a' + 10 : 99;
    if (d >= radix) break;
    v = (v * radix + d) & 0xFFFFFFFFull;
    ++digits;
  }
  bool wide = (i < t.size() && t[i] == u'&') || v > 0xFFFF;
  return wide ? double(int32_t(uint32_t(v))) : double(int16_t(uint16_t(v)));
}

// The decimal exponent of a number text's leading non-zero digit.
long decimalMagnitude(const std::string& num) {
  std::size_t e = num.find('e');
  // Far beyond any double either way; clamped so that adding the position cannot overflow.
  long exp = e == std::string::npos ? 0 : std::clamp(std::strtol(num.c_str() + e + 1, nullptr, 10), -1000000000L, 1000000000L);
  std::string mantissa = num.substr(0, e);
  std::size_t point = mantissa.find('.');
  if (point == std::string::npos) point = mantissa.size();
  std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string::npos) return -1;
  long position = first < point ? long(point - first - 1) : -long(first - point);
  return position + exp;
}

// An optional "-" and at most fifteen digits, the usual text, is read
// directly: its value is exact in a double.
bool plainInteger(TextView text, double& value) {
  const bool minus = !text.empty() && text[0] == u'-';
  const std::size_t from = minus ? 1 : 0;
  if (text.size() <= from || text.size() - from > 15) return false;
  uint64_t v = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
    v = v * 10 + uint64_t(text[i] - u'0');
  }
  value = minus ? -double(v) : double(v);
  return true;
}

}  // namespace

double ValText(TextView text, bool* overflow) {
  if (overflow) *overflow = false;
  if (double v; plainInteger(text, v)) return v;
  std::string s;
  s.reserve(text.size());
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\n') s.push_back(c < 128 ? char(c) : '\x01');
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) return radixValue(ascii(s), 16);
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'O' || s[1] == 'o')) return radixValue(ascii(s), 8);
  // Keep the longest prefix that reads as a number.
  std::size_t i = 0, n = s.size();
  std::string num;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') num.push_back('-');
    ++i;
  }
  bool digits = false;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) num.push_back(s[i++]), digits = true;
  if (i < n && s[i] == '.') {
    num.push_back(s[i++]);
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) num.push_back(s[i++]), digits = true;
  }
  if (!digits) return 0;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
    bool expDigits = false;
    while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) exp.push_back(s[j++]), expDigits = true;
    if (expDigits) num += exp;
  }
  double v = 0;
  auto r = std::from_chars(num.data(), num.data() + num.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is reported to the caller.
    if (decimalMagnitude(num) < 0) return 0.0;
    if (overflow) *overflow = true;
    return num[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return v;
}

bool IsNumericText(TextView text, char16_t decimalSep) {
  TextView t = blanksTrimmed(text);
  if (t.empty()) return false;
  if (t.size() >= 2 && t[0] == u'&') {
    char16_t r = t[1];
    TextView d = t.substr(2);
    if (r == u'H' || r == u'h') {
      if (d.empty() || d.size() > 8) return false;
      for (char16_t c : d)
        if (!isHexDigit(c)) return false;
      return true;
    }
    if (r == u'O' || r == u'o') {
      if (d.empty() || d.size() > 11) return false;
      for (char16_t c : d)
        if (c < u'0' || c > u'7') return false;
      return true;
    }
    return false;
  }
  std::size_t i = 0, n = t.size();
  if (t[i] == u'+' || t[i] == u'-') ++i;
  bool digits = false, point = false;
  for (; i < n; ++i) {
    if (isDigit(t[i])) digits = true;
    else if (t[i] == decimalSep && !point) point = true;
    else break;
  }
  if (!digits) return false;
  if (i == n) return true;
  if (!isExpLetter(t[i])) return false;
  ++i;
  if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
  if (i == n) return false;
  for (; i < n; ++i)
    if (!isDigit(t[i])) return false;
  return true;
}

std::size_t digitRunEnd(TextView text, std::size_t i) {
  // Four characters a word: a lane below '0' or above '9' sets its top bit
  // in one of the two differences (a borrow only follows a lane that did).
  // Long runs go faster, then a word a pass finds the lane.
  constexpr uint64_t zeros = 0x0030003000300030ull, nines = 0x0039003900390039ull,
                     tops = 0x8000800080008000ull;
  auto outside = [&](std::size_t at) {
    uint64_t w;
    std::memcpy(&w, text.data() + at, sizeof w);
    return ((w - zeros) | (nines - w)) & tops;
  };
#if defined(__SSE2__)
  // Sixteen a pass in vector lanes: a lane holds a digit when its distance
  // above '0', taken unsigned, is at most 9.
  auto notDigits = [&](std::size_t at) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    return _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16('0')), _mm_set1_epi16(9));
  };
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i over = _mm_or_si128(notDigits(i), notDigits(i + 8));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF) break;
  }
#else
  for (; i + 8 <= text.size(); i += 8)
    if (outside(i) | outside(i + 4)) break;
#endif
  for (; i + 4 <= text.size(); i += 4)
    if (outside(i)) break;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

uint32_t NumKind(TextView text, char16_t decimalSep) {
  if (text == u"+" || text == u"-") return 0;
  if (startsWithAmpH(text)) return IsNumericText(text, decimalSep) ? 64 : 0;
  if (text.empty()) return 0;
  char16_t first = text[0];
  if (!isDigit(first) && first != u'+' && first != u'-') return 0;
  uint32_t kind = 32;
  int signs = 0, points = 0;
  for (std::size_t i = 0; (i = digitRunEnd(text, i)) < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'+' || c == u'-') {
      if (i == 0) continue;
      if (!isExpLetter(text[i - 1])) return 0;
      ++signs;
      kind = 256;
    } else if (c == u'.') {
      ++points;
      kind = 256;
    } else if (isExpLetter(c)) {
      if (i + 1 == text.size()) return 0;
      kind = 256;
    } else {
      return 0;
    }
  }
  return (signs > 1 || points > 1) ? 0 : kind;
}

Text FixedKey(TextView text) {
  bool negative = false;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    text.remove_prefix(1);
  }
  while (!text.empty() && text[0] == u'0') text.remove_prefix(1);
  if (text.empty()) return u"0";
  Text key;
  key.reserve(text.size() + 1);
  if (negative) key.push_back(u'-');
  key.append(text);
  return key;
}

namespace {

// The 15 significant digits of a double as std::to_chars writes them in
// scientific notation: [-]d.dddddddddddddde±xx.
struct Scientific {
  char text[32];
  const char* end;
  explicit Scientific(double v) : end(std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14).ptr) {}

  // The key: the mantissa with two more zeros, "E", the exponent's sign and
  // its digits without leading zeros.
  Text key() const {
    char16_t k[sizeof text + 3];
    char16_t* out = k;
    const char* p = text;
    for (; *p != 'e'; ++p) *out++ = char16_t(*p);
    *out++ = u'0';
    *out++ = u'0';
    *out++ = u'E';
    *out++ = char16_t(p[1]);
    p += 2;
    while (p + 1 < end && *p == '0') ++p;
    while (p < end) *out++ = char16_t(*p++);
    return Text(k, out);
  }
};

}  // namespace

Text FloatKey(double v) {
  if (v == 0) v = 0;  // no negative zero
  return Scientific(v).key();
}

// A normal double read from 15 significant digits prints as those digits
// again, so the atom's key and value come from one text of v: the same the
// key of the double its general text reads as would give.
bool RoundedFloat(double v, Text& key, double& value) {
  const Scientific digits(v);
  double read = 0;
  if (std::from_chars(digits.text, digits.end, read).ec != std::errc() || !std::isnormal(read)) return false;
  key = digits.key();
  value = read;
  return true;
}

namespace {

// Digits of a numerator or denominator part; false on any other character.
bool rationalPart(TextView part, bool& negative, Text& digits) {
  if (!part.empty() && part[0] == u'-') {
    negative = !negative;
    part.remove_prefix(1);
  }
  if (!part.empty() && part[0] == u'+') part.remove_prefix(1);
  for (char16_t c : part)
    if (!isDigit(c)) return false;
  digits = FixedKey(part);
  return true;
}

// The value from at most 16 leading digits of each part.
double rationalValue(const Text& num, const Text& den) {
  auto lead = [](const Text& s, long& dropped) {
    dropped = s.size() > 16 ? long(s.size()) - 16 : 0;
    return ValText(TextView(s).substr(0, 16));
  };
  long dn = 0, dd = 0;
  double n = lead(num, dn), d = lead(den, dd);
  return n / d * std::pow(10.0, double(dn - dd));
}

// Divides both digit texts by their greatest common divisor.
void reduce(Text& num, Text& den) {
  mpz_t n, d, g;
  mpz_inits(n, d, g, nullptr);
  mpz_set_str(n, narrowAscii(num).c_str(), 10);
  mpz_set_str(d, narrowAscii(den).c_str(), 10);
  mpz_gcd(g, n, d);
  if (mpz_cmp_ui(g, 1) != 0) {
    mpz_divexact(n, n, g);
    mpz_divexact(d, d, g);
    num = bigText(n);
    den = bigText(d);
  }
  mpz_clears(n, d, g, nullptr);
}

}  // namespace

bool ParseRational(Machine& m, TextView text, Text& canonical, double& value) {
  canonical.clear();
  value = 0;
  std::size_t slash = text.find(u'/');
  if (slash == TextView::npos || slash == 0) return false;
  bool negative = false;
  Text num, den;
  if (!rationalPart(text.substr(0, slash), negative, num)) return false;
  if (!rationalPart(text.substr(slash + 1), negative, den)) return false;
  if (den == u"0") {
    m.fail(u"У рационального числа нулевой знаменатель");
    return true;
  }
  if (num == u"0") {
    canonical = u"0";
    return true;
  }
  reduce(num, den);
  if (den == u"1") {
    canonical = num;
    value = ValText(num);
  } else {
    canonical = num + u"/" + den;
    value = rationalValue(num, den);
  }
  if (negative) {
    canonical.insert(canonical.begin(), u'-');
    value = -value;
  }
  return true;
}

bool IsComplexText(Machine& m, TextView text) {
  if (text.size() < 4 || text[0] != u'#' || (text[1] != u'C' && text[1] != u'c') ||
      text[2] != u'(' || text.back() != u')')
    return false;
  std::size_t blank = text.find(u' ');
  if (blank == TextView::npos) return false;
  TextView parts[2] = {text.substr(3, blank - 3), text.substr(blank + 1, text.size() - blank - 2)};
  bool ok = true;
  for (TextView part : parts) {
    Text local(part);
    for (char16_t& c : local)
      if (c == u'.') c = m.decimalSep;
    bool numeric = part.find(u',') == TextView::npos && IsNumericText(local, m.decimalSep);
    Text canonical;
    double value;
    bool rational = ParseRational(m, part, canonical, value);
    ok = ok && (numeric || rational);
  }
  return ok;
}

Text IntToBytes(int16_t v) {
  auto u = uint16_t(v);
  return Text{char16_t(u & 0xFF), char16_t(u >> 8)};
}

int16_t BytesToInt(TextView text) {
  if (text.empty()) return 0;
  return int16_t(uint16_t((text.front() & 0xFF) | ((text.back() & 0xFF) << 8)));
}

Text LongToBytes(int32_t v) {
  auto u = uint32_t(v);
  return Text{char16_t(u & 0xFF), char16_t((u >> 8) & 0xFF), char16_t((u >> 16) & 0xFF),
              char16_t(u >> 24)};
}

Text DblToBytes(int32_t first, int32_t second) { return LongToBytes(first) + LongToBytes(second); }

}  // namespace ql
