/*
 * Converts between numbers and the text of the design file and the generated program. The writers
 * build their digits with to_chars and to_string; the readers rest on leadingNumber and bring its
 * result into range before narrowing it, so an oversized number ends at the limit instead of
 * overflowing.
 */
#include "designer/numbers.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>

#include "core/numtext.h"
#include "platform/twips.h"

namespace ql::design {

static int16_t toShort(double v) {
  // Casting NaN to an integer is undefined, so it becomes 0 here. Halves round to even, 2.5 to 2
  // and 3.5 to 4, and clamping before the cast turns 40000 into 32767.
  if (std::isnan(v)) return 0;
  return int16_t(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

int16_t pixelsOf(double twips) { return toShort(twips / double(TwipsPerPixel)); }

Text decimal(long long v) { return ascii(std::to_string(v)); }

Text hexDigits(int32_t v) {
  char buf[16];
  // Unsigned, so that a system colour prints its bit pattern, 8000000F, and not a minus sign.
  auto r = std::to_chars(buf, buf + sizeof buf, uint32_t(v), 16);
  std::string s(buf, r.ptr);
  std::transform(s.begin(), s.end(), s.begin(), [](char c) { return char(std::toupper(c)); });
  return ascii(s);
}

int32_t SwapRedBlue(int32_t color) {
  if (color <= 0) return color;
  uint32_t c = uint32_t(color);
  return int32_t((c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF));
}

// Fixed notation of any double a field can hold: up to 309 digits before
// the point. Adding zero makes -0 plain 0.
static std::string fixedText(double v, int decimals) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

Text wholeSize(double points) { return ascii(fixedText(std::nearbyint(points), 0)); }

Text fractionSize(double points) {
  // Four decimals guarantee a point, which stops the zero stripping: 10 goes from "10.0000"
  // through "10." to "10", and 8.25 from "8.2500" to "8.25". A tiny negative size leaves "-0",
  // hence the last test.
  std::string s = fixedText(points, 4);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return ascii(s);
}

Text singleSize(double points) {
  char buf[64];
  // Beyond the float range the size is infinite, not undefined.
  float single = std::fabs(points) > FLT_MAX ? (points > 0 ? INFINITY : -INFINITY) : float(points);
  auto r = std::to_chars(buf, buf + sizeof buf, single, std::chars_format::fixed);
  return ascii(std::string(buf, r.ptr));
}

double leadingNumber(TextView field) { return ValText(field); }

bool hasLeadingNumber(TextView field) {
  // Blanks inside the number are dropped too, so "- 5" has a number. "-.5" has one as well; "-"
  // and "&HG" have none.
  Text s;
  for (char16_t c : field)
    if (c != u' ' && c != u'\t' && c != u'\n') s += c;
  size_t i = 0;
  if (s.size() >= 3 && s[0] == u'&') {
    char16_t r = toUpperChar(s[1]), d = toUpperChar(s[2]);
    if (r == u'H') return (d >= u'0' && d <= u'9') || (d >= u'A' && d <= u'F');
    if (r == u'O') return d >= u'0' && d <= u'7';
    return false;
  }
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  if (i < s.size() && s[i] == u'.') ++i;
  return i < s.size() && s[i] >= u'0' && s[i] <= u'9';
}

int16_t wholeNumber(TextView field) { return toShort(leadingNumber(field)); }

int32_t colorField(TextView field) {
  size_t b = field.find_first_not_of(u" \t"), e = field.find_last_not_of(u" \t");
  TextView t = b == TextView::npos ? TextView() : field.substr(b, e - b + 1);
  if (t.size() > 2 && t[0] == u'&' && toUpperChar(t[1]) == u'H') {
    uint32_t v = 0;
    // Ends after eight digits, which fill the 32 bits, or at the first character that is no
    // hexadecimal digit.
    for (size_t i = 2; i < t.size() && i < 10; ++i) {
      char16_t c = toUpperChar(t[i]);
      int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (d < 0) break;
      v = v * 16 + uint32_t(d);
    }
    return int32_t(v);
  }
  double v = leadingNumber(t);
  if (std::isnan(v)) return 0;
  return int32_t(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

Text UnquoteField(TextView field) {
  // The length test keeps a lone quote from counting as both ends.
  if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"')
    return Text(field.substr(1, field.size() - 2));
  return Text(field);
}

}  // namespace ql::design
