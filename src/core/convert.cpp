/*
 * Turns texts into numbers and back, and cuts or cleans texts for display. The integer readers
 * trim the text, refuse one of 300 characters or more, and pass the value through one rounding and
 * range check; a failure sets the machine's error flag and gives 0. They do not clear the flag
 * first, so a caller that wants to know about this very call must do that itself, as the colour
 * reader does.
 */
#include "core/convert.h"

#include <charconv>
#include <cmath>

#include "core/machine.h"
#include "core/numtext.h"
#include "core/textutil.h"

namespace ql {

namespace {

constexpr std::size_t MaxNumberText = 300;

// Rounds half to even and checks the range; sets the error flag outside it.
int64_t roundedInRange(Machine& m, double x, double limit, int64_t lo, int64_t hi) {
  // This runs before the rounding, so NaN and huge values do not reach the integer cast, where
  // they would be undefined.
  if (std::isnan(x) || std::abs(x) > limit) {
    m.errFlag = true;
    return 0;
  }
  double r = std::nearbyint(x);  // the default rounding mode is to even
  if (r < double(lo) || r > double(hi)) {
    m.errFlag = true;
    return 0;
  }
  return int64_t(r);
}

// "&H" and hex digits only, the usual colour text, read without the number
// reader (which gives the same low bytes for it).
bool plainHex(TextView text, uint32_t& v) {
  if (text.size() < 2 || text[0] != u'&' || (text[1] != u'H' && text[1] != u'h')) return false;
  v = 0;
  // "&H" alone succeeds with 0, and past eight digits the earlier ones are shifted out, which
  // leaves the low 32 bits.
  for (char16_t c : text.substr(2)) {
    int d = c >= u'0' && c <= u'9' ? c - u'0'
            : c >= u'A' && c <= u'F' ? c - u'A' + 10
            : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | uint32_t(d);
  }
  return true;
}

}  // namespace

double StrToDbl(Machine& m, TextView text) {
  Text t(blanksTrimmed(text));
  std::size_t comma = t.find(u',');
  if (comma != Text::npos) t[comma] = u'.';
  if (t.size() >= MaxNumberText) {
    m.errFlag = true;
    return 0;
  }
  std::erase(t, u'%');
  return ValText(t);
}

float StrToSng(Machine& m, TextView text) { return float(StrToDbl(m, text)); }

int32_t StrToLng(Machine& m, TextView text) {
  TextView t = blanksTrimmed(text);
  if (t.size() >= MaxNumberText) {
    m.errFlag = true;
    return 0;
  }
  return int32_t(roundedInRange(m, ValText(t), 2147483648.0, INT32_MIN, INT32_MAX));
}

int16_t StrToInt(Machine& m, TextView text) {
  TextView t = blanksTrimmed(text);
  if (t.size() >= MaxNumberText) {
    m.errFlag = true;
    return 0;
  }
  // 32767.4 gives 32767. 32767.5 passes the first limit but rounds to the even 32768 and is
  // refused by the second. -32768 is refused too, as the low bound is -32767.
  return int16_t(roundedInRange(m, ValText(t), 32767.5, -32767, 32767));
}

Text DblText(double v, char16_t decimalSep) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  Text s = ascii(std::string_view(buf, r.ptr - buf));
  for (char16_t& c : s) {
    if (c == u'e') c = u'E';
    else if (c == u'.') c = decimalSep;
  }
  return s;
}

Text decimalText(long long v) {
  char16_t buf[24];
  char16_t* const end = buf + 24;
  char16_t* p = end;
  // Negating as unsigned keeps the lowest long long defined, whose magnitude does not fit the
  // signed type.
  unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) *--p = u'-';
  return Text(p, end);
}

Text NestPrefix(int nest, int depth) {
  if (nest == 0) return {};
  if (nest == 1) {
    Text digits = decimalText(depth);
    // Depth 12 becomes 00012; a depth of six digits is kept whole.
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), u'0');
    return u"[" + digits + u"] ";
  }
  return depth > 0 ? Text(std::size_t(depth), u'.') : Text();
}

Text Unquote(TextView text) {
  if (!text.empty() && text.front() == u'"') text.remove_prefix(1);
  if (!text.empty() && text.back() == u'"') text.remove_suffix(1);
  return Text(text);
}

// &H102030 gives 0x302010: the outer bytes change places and the middle one stays.
uint32_t HexToRGB(Machine& m, TextView text) {
  uint32_t v = 0;
  if (!plainHex(text, v)) {
    bool wasSet = m.errFlag;
    // The flag is cleared to tell a failure of this text from an earlier one, then the earlier
    // state is merged back so that it is not lost.
    m.errFlag = false;
    v = uint32_t(StrToLng(m, Text(text) + u"&"));
    bool bad = m.errFlag;
    m.errFlag = wasSet || bad;
    if (bad) return 0;
  }
  // The low three bytes, red and blue swapped.
  return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

Text StripCtl(TextView text) {
  Text out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c >= 32) out.push_back(c);
  return out;
}

void SplitCells(TextView text, std::vector<Text>& cells, int width) {
  for (Text& c : cells) c.clear();
  std::size_t w = std::size_t(width > 0 ? width : 1);
  std::size_t slot = 0;
  // The body runs before the test, so an empty text still writes one blank cell. With width 2,
  // ABCDE fills AB, CD and "E "; further cells stay empty, and the vector does not shrink.
  do {
    Text slice(text.substr(0, w));
    slice.resize(w, u' ');
    if (slot < cells.size()) cells[slot] = std::move(slice);
    else cells.push_back(std::move(slice));
    ++slot;
    text.remove_prefix(std::min(w, text.size()));
  } while (!text.empty());
}

}  // namespace ql
