/*
 * Converts number texts to doubles and back, leaving the digits themselves to StrToDbl and
 * DblText.
 */
#include "core/floattext.h"

#include "core/convert.h"
#include "core/machine.h"

namespace ql {

double RatStrToDbl(Machine& m, TextView text) {
  std::size_t slash = text.find(u'/');
  if (slash == TextView::npos) return StrToDbl(m, text);
  // Floating division of the two halves: "1/4" gives 0.25.
  return StrToDbl(m, text.substr(0, slash)) / StrToDbl(m, text.substr(slash + 1));
}

Text Num2FloStr(Machine& m, TextView text) {
  if (text.find(u'/') != TextView::npos) return DblText(RatStrToDbl(m, text));
  Text t(text);
  // Commas go first, or "2,5" would miss the search below and become "2,5.0".
  for (char16_t& c : t)
    if (c == u',') c = u'.';
  if (t.find(u'.') == Text::npos) t += u".0";
  return t;
}

Text floatResultText(double v) {
  Text t = DblText(v, u'.');
  if (t.find_first_of(u".ED") == Text::npos) t += u".0";
  return t;
}

}  // namespace ql
