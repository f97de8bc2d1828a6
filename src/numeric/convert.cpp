// Number conversions: reading numbers out of strings (STR2FIX, STR2FLO),
// changing a number's class (FIX2FLO, FLO2FIX, RAT2FLO, FLO2RAT), a number's
// name as a string (FIX2STR, FLO2STR, RAT2STR), FORMAT through a pattern
// into a field, the parts of a rational (NUMERATOR, DENOMINATOR) and
// COMPLEX, which makes a complex atom of any two atoms.
#include <algorithm>
#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/floattext.h"
#include "core/numtext.h"
#include "core/stringatoms.h"
#include "numeric/format.h"
#include "numeric/math.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

// The first argument when it is a string; nullptr after failing.
const Obj* stringArg(Machine& m, Obj* args, TextView name) {
  Obj* s = first(args);
  if (!isAtomArg(s)) return m.fail(Text(name) + u": Аргумент - не атом"), nullptr;
  if (!(classOf(s) & Cls::String)) return m.fail(Text(name) + u": Аргумент - не строка"), nullptr;
  return s;
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The leading integer of the text: " -12.7abc" gives -12, "abc" 0.
Ref lspStr2Fix(Machine& m, Obj* args) {
  const Obj* s = stringArg(m, args, u"STR2FIX");
  if (!s) return m.errState;
  const Text text = stringText(s);
  TextView t = text;
  while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
  Text digits;
  if (!t.empty() && (t[0] == u'-' || t[0] == u'+')) {
    if (t[0] == u'-') digits = u"-";
    t.remove_prefix(1);
  }
  for (std::size_t i = 0; i < t.size() && isDigit(t[i]); ++i) digits += t[i];
  if (digits.empty() || digits == u"-") digits = u"0";
  return MakeAtom(m, digits);
}

Ref lspStr2Flo(Machine& m, Obj* args) {
  const Obj* s = stringArg(m, args, u"STR2FLO");
  if (!s) return m.errState;
  const double v = StrToDbl(m, stringText(s));
  if (m.errFlag) return failNumberText(m, u"STR2FLO");
  return floatResult(m, u"STR2FLO", v);
}

Ref lspFix2Flo(Machine& m, Obj* args) {
  const Atom* a = soleArg(m, args, u"FIX2FLO", Cls::Fixed, u"Аргумент не имеет тип FIXED");
  if (!a) return m.errState;
  const double v = exactDouble(m, a, Cls::Fixed);
  if (m.errFlag) return m.fail(u"FIX2FLO: Переполнение");
  return floatResult(m, u"FIX2FLO", v);
}

// A general text in exponent form written out in digits: "1.5E+20" gives
// "150000000000000000000".
Text withoutExponent(const Text& s) {
  const std::size_t e = s.find(u'E');
  if (e == Text::npos) return s;
  const int n = int(ValText(TextView(s).substr(e + 2)));
  Text mantissa = s.substr(0, e);
  int decimals = 0;
  if (const std::size_t point = mantissa.find(u'.'); point != Text::npos) {
    decimals = int(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
  }
  return mantissa + Text(std::size_t(std::max(n - decimals, 0)), u'0');
}

// Rounds to a whole number, ties to even; beyond 15 digits the rest are 0.
Ref lspFlo2Fix(Machine& m, Obj* args) {
  const Atom* a = soleArg(m, args, u"FLO2FIX", Cls::Float, u"Аргумент не имеет тип FLOAT");
  if (!a) return m.errState;
  return MakeAtom(m, withoutExponent(DblText(std::nearbyint(floatValue(a)) + 0.0)));
}

// FIX2STR, FLO2STR and RAT2STR: the number atom's name as a string.
Ref nameString(Machine& m, Obj* args, const char16_t* name, uint32_t cls, const char16_t* notClass) {
  const Atom* a = soleArg(m, args, name, cls, notClass);
  if (!a) return m.errState;
  return stringResult(m, name, atomText(a));
}

Ref lspFix2Str(Machine& m, Obj* args) {
  return nameString(m, args, u"FIX2STR", Cls::Fixed, u"Аргумент - не имеет тип FIXED");
}
Ref lspFlo2Str(Machine& m, Obj* args) {
  return nameString(m, args, u"FLO2STR", Cls::Float, u"Аргумент не имеет тип FLOAT");
}
Ref rat2Str(Machine& m, Obj* args) {
  return nameString(m, args, u"rat2str", Cls::Rational, u"Аргумент - не имеет тип RATIONAL");
}
Ref lspRat2Str(Machine& m, Obj* args) { return withDumpNames(m, args, u"rat2str", u"RAT2STR", rat2Str); }

// The checks of RAT2FLO, FLO2RAT, NUMERATOR and DENOMINATOR: more than one
// argument, not an atom, then the class with its own message.
Atom* checkedNumber(Machine& m, Obj* args, const char16_t* name, uint32_t cls, const char16_t* notClass) {
  MathMessages msg = mathMessages(name);
  msg.notNumber = notClass;
  MathArg a;
  return checkMathArg(m, args, msg, cls, a) ? a.atom : nullptr;
}

Ref rat2Flo(Machine& m, Obj* args) {
  const Atom* a = checkedNumber(m, args, u"RAT2FLO", Cls::Rational, u"Aргумент RAT2FLO - не число RATIONAL");
  if (!a) return m.errState;
  const double v = RatStrToDbl(m, atomText(a));
  if (m.errFlag) return failNumberText(m, u"RAT2FLO");
  return floatResult(m, u"RAT2FLO", v);
}
Ref lspRat2Flo(Machine& m, Obj* args) { return withDumpNames(m, args, u"RAT2FLO", u"RATIONAL", rat2Flo); }

// The exact fraction of the value's 15 significant digits: 0.1 gives 1/10.
Ref lspFlo2Rat(Machine& m, Obj* args) {
  const Atom* a = checkedNumber(m, args, u"FLO2RAT", Cls::Float, u"Aргумент FLO2RAT - не число FLOAT");
  if (!a) return m.errState;
  const double x = floatValue(a);
  if (std::fabs(x) < 1E-16) return smallResult(m, 0);
  // ".12345E+3" for 123.45: the digits m and the exponent e of 0.m * 10^e.
  Text text;
  const bool written = std::isfinite(x) && FormatPattern(std::fabs(x), u".###############E+", text);
  const std::size_t mark = written ? text.find(u'E') : Text::npos;
  if (mark == Text::npos || mark < 2 || mark + 1 >= text.size()) return failNumberText(m, u"FLO2RAT");
  const Text digits = text.substr(1, mark - 1);
  const int shift = int(ValText(TextView(text).substr(mark + 1))) - int(digits.size());
  Text fraction = (x < 0 ? u"-" : u"") + digits;
  if (shift > 0) fraction += Text(std::size_t(shift), u'0');
  if (shift < 0) fraction += u"/1" + Text(std::size_t(-shift), u'0');
  return MakeAtom(m, fraction);
}

Ref lspNumerator(Machine& m, Obj* args) {
  Atom* a = checkedNumber(m, args, u"NUMERATOR", Cls::Fixed | Cls::Rational,
                          u"Aргумент NUMERATOR - не FIXED/RATIONAL");
  if (!a) return m.errState;
  if (a->cls & Cls::Fixed) return a;
  return MakeAtom(m, TextView(atomText(a)).substr(0, atomText(a).find(u'/')));
}

Ref lspDenominator(Machine& m, Obj* args) {
  const Atom* a = checkedNumber(m, args, u"DENOMINATOR", Cls::Fixed | Cls::Rational,
                                u"Aргумент DENOMINATOR - не FIXED/RATIONAL");
  if (!a) return m.errState;
  if (a->cls & Cls::Fixed) return smallResult(m, 1);
  return MakeAtom(m, TextView(atomText(a)).substr(atomText(a).find(u'/') + 1));
}

// A positive width right-aligns in that many characters, a negative one
// left-aligns; a text too long for the field becomes asterisks.
Text aligned(const Text& s, int width) {
  const auto field = std::size_t(std::abs(width));
  if (width == 0 || s.size() == field) return s;
  if (s.size() > field) return Text(field, u'*');
  const Text fill(field - s.size(), u' ');
  return width > 0 ? fill + s : s + fill;
}

Ref lspFormat(Machine& m, Obj* args) {
  Obj* x = first(args);
  if (!isAtomArg(x)) return m.fail(u"FORMAT: Первый аргумент - не атом");
  const uint32_t kind = numberKind(x, Cls::Fixed | Cls::Float);
  if (!kind) return m.fail(u"FORMAT: Первый аргумент - не число");
  Obj* tail = rest(args);
  if (m.isNil(tail)) return m.fail(u"FORMAT: Опущен второй аргумент");
  Obj* pattern = first(tail);
  if (!(classOf(pattern) & Cls::String)) return m.fail(u"FORMAT: Второй аргумент - не строка");
  int width = 0;
  if (Obj* more = rest(tail); !m.isNil(more)) {
    Obj* w = first(more);
    if (!(classOf(w) & Cls::Fixed)) return m.fail(u"FORMAT: Третий аргумент - не число FIXED");
    width = StrToInt(m, atomText(asAtom(w)));
    if (m.errFlag) return failNumberText(m, u"FORMAT");
    if (width == 0) return m.fail(u"FORMAT: Третий аргумент - нуль");
  }
  const Atom* a = asAtom(x);
  const double v = kind == Cls::Float ? floatValue(a) : exactDouble(m, a, kind);
  if (m.errFlag) return failNumberText(m, u"FORMAT");
  Text s;
  if (!FormatPattern(v, stringText(pattern), s)) return failArgument(m, u"FORMAT");
  // The locale writes "," before the decimals; the first one becomes ".".
  if (const std::size_t comma = s.find(u','); comma != Text::npos) s[comma] = u'.';
  return stringResult(m, u"FORMAT", aligned(s, width));
}

// Any two atoms, named as they stand, make an atom of class COMPLEX.
Ref lspComplex(Machine& m, Obj* args) {
  auto partName = [&m](Obj* part) -> Text {
    if (!part) return atomText(m.nil);
    return part->isAtom() ? atomText(asAtom(part)) : Text();
  };
  Atom* a = MakeAtom(m, u"#C(" + partName(first(args)) + u" " + partName(argAt(args, 1)) + u")");
  if (!a) return m.errState;
  a->cls = Cls::Complex;
  return a;
}

const Binding convertBindings[] = {
    {u"STR2FIX", lspStr2Fix, u"STR2FIX"},
    {u"STR2FLO", lspStr2Flo, u"STR2FLO"},
    {u"FIX2FLO", lspFix2Flo, u"FIX2FLO"},
    {u"FLO2FIX", lspFlo2Fix, u"FLO2FIX"},
    {u"FLO2STR", lspFlo2Str, u"FLO2STR"},
    {u"FIX2STR", lspFix2Str, u"FIX2STR"},
    {u"RAT2STR", lspRat2Str},
    {u"FORMAT", lspFormat, u"FORMAT"},
    {u"RAT2FLO", lspRat2Flo},
    {u"FLO2RAT", lspFlo2Rat, u"FLO2RAT"},
    {u"NUMERATOR", lspNumerator, u"NUMERATOR"},
    {u"DENOMINATOR", lspDenominator, u"DENOMINATOR"},
    {u"COMPLEX", lspComplex, u"COMPLEX"},
};

}  // namespace

extern const std::span<const Binding> convertTable = convertBindings;

}  // namespace ql
