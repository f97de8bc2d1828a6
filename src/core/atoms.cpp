#include "core/atoms.h"

#include <cmath>

#include "core/convert.h"
#include "core/floattext.h"
#include "core/numtext.h"

namespace ql {

namespace {

// `integer`: the key is a canonical integer text, whose class is FIXED.
Atom* intern(Machine& m, TextView key, uint32_t cls, bool integer = false) {
  std::size_t before = m.objList.count();
  Atom* a = integer ? m.objList.addInteger(key) : m.objList.add(key, cls);
  if (m.objList.count() == before) return a;  // existing atom, existing class
  if (cls == Cls::Fixed && key.size() <= 18) {  // a canonical name: digits after an optional "-"
    const auto v = int64_t(shortDigitsMagnitude(key));
    a->num.i = key[0] == u'-' ? -v : v;
    a->numCache = NumCache::Int;
  }
  return a;
}

Atom* internDouble(Machine& m, TextView key, uint32_t cls, double v) {
  std::size_t before = m.objList.count();
  Atom* a = m.objList.add(key, cls);
  if (m.objList.count() != before) {
    a->num.d = v;
    a->numCache = NumCache::Double;
  }
  return a;
}

// Every FLOAT atom is made here. Its value is that of its 15-digit key,
// which for the doubles next to the largest one rounds beyond the range:
// those are refused like any text beyond it, so no atom holds an infinity.
Atom* makeFloat(Machine& m, TextView text) {
  bool overflow = false;
  double v = ValText(text, &overflow);
  Text key;
  double rounded = 0;
  if (!overflow && std::isfinite(v)) {
    key = FloatKey(v);
    rounded = ValText(key, &overflow);
  }
  if (overflow || !std::isfinite(rounded)) {
    m.fail(u"Число вне допустимого диапазона: " + Text(text));
    return nullptr;
  }
  return internDouble(m, key, Cls::Float, rounded);
}

}  // namespace

Atom* MakeAtom(Machine& m, TextView text) {
  if (!text.empty() && text[0] == u'"') return m.objList.add(text, Cls::String);
  uint32_t kind = NumKind(text, m.decimalSep);
  if (kind == Cls::Float) return makeFloat(m, text);
  if (kind == Cls::Fixed) return intern(m, FixedKey(text), Cls::Fixed);
  bool ampH = text.size() >= 2 && text[0] == u'&' && (text[1] == u'H' || text[1] == u'h');
  if (ampH && IsNumericText(text, m.decimalSep)) return intern(m, text, Cls::Bits);
  Text canonical;
  double value = 0;
  if (ParseRational(m, text, canonical, value)) {
    if (m.errFlag) return nullptr;
    if (canonical.find(u'/') == Text::npos) return intern(m, canonical, Cls::Fixed);
    return internDouble(m, canonical, Cls::Rational, value);
  }
  if (IsComplexText(m, text)) return intern(m, text, Cls::Complex);
  return intern(m, text, 0);
}

Atom* makeFloatResult(Machine& m, double v) {
  Text key;
  double value = 0;
  if (RoundedFloat(v, key, value)) return internDouble(m, key, Cls::Float, value);
  return MakeAtom(m, floatResultText(v));
}

Atom* makeFixedAtom(Machine& m, int64_t v) {
  if (!ObjList::fitsValueIndex(v)) return intern(m, decimalText(v), Cls::Fixed, true);
  Atom* a = m.objList.addNumber(v);
  // Only an atom carrying the value is kept: the collector forgets by value.
  bool small = v >= Machine::SmallFixedMin && v <= Machine::SmallFixedMax;
  if (small && a->numCache == NumCache::Int && a->num.i == v)
    m.smallFixed[std::size_t(v - Machine::SmallFixedMin)] = a;
  return a;
}

Ref makeFixedResult(Machine& m, int64_t v) {
  const bool small = v >= Machine::SmallFixedMin && v <= Machine::SmallFixedMax;
  if (small || !ObjList::fitsValueIndex(v)) return makeFixedAtom(m, v);
  return m.objList.addLooseNumber(v);
}

Ref BigResult(Machine& m, mpz_ptr v) {
  if (!isBigValue(v)) return FixedResult(m, mpz_get_si(v));
  return m.objList.addLooseBig(v);
}

Atom* MakeFixedText(Machine& m, TextView canonical) { return intern(m, canonical, Cls::Fixed, true); }

Atom* MakeString(Machine& m, TextView text) {
  // A buffer that stays: a string found in the object list costs no allocation.
  static thread_local Text quoted;
  quoted.clear();
  quoted.push_back(u'"');
  quoted.append(text);
  quoted.push_back(u'"');
  return m.objList.add(quoted, Cls::String);
}

}  // namespace ql
