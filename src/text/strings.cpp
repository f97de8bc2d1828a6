// The string builtins (STRLEN, STRMID, STRCAT, ...). Positions and lengths
// count UTF-16 code units; character codes are the units' values.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "core/handlers.h"
#include "core/numtext.h"
#include "core/stringatoms.h"

namespace ql {

namespace {

// The null test lets an absent argument pass through as false. The cast is sound only because
// isAtom has already succeeded, so keep the tests in this order.
bool isFixedAtom(const Obj* o) {
  return o && o->isAtom() && (static_cast<const Atom*>(o)->cls & Cls::Fixed);
}
// False for an absent reference too, so callers that refuse only lists let null through; catPiece
// then turns it into NIL.
bool isList(const Obj* o) { return o && o->isPair(); }

// Fails with the message and gives no atom.
Atom* reject(Machine& m, const char16_t* message) {
  // What fail returns is dropped on purpose: a null result is how checkedArg tells its callers
  // that the error state is already set.
  m.fail(message);
  return nullptr;
}

// The value of a FIXED atom; false when it lies beyond 64 bits.
bool fixedValue(const Obj* o, int64_t& v) {
  // The cast is unchecked, so callers must first have established that the object is an atom, as
  // checkedArg or isFixedAtom does.
  const Atom* a = static_cast<const Atom*>(o);
  if (a->numCache == NumCache::Int) {
    v = a->num.i;
    return true;
  }
  // Without a cached integer the number is read from the atom's name. An overflow shows in `ec`, a
  // character that is no part of the number in `ptr` stopping short of the end; either makes the
  // result false.
  std::string digits = narrowAscii(atomText(a));
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// A position or count: a value beyond 32 bits reads as 0, which the range
// checks then refuse.
int64_t positionOf(const Obj* o) {
  // Zero can stand for failure because the callers all count from 1 and refuse anything below it.
  // Negative values within 32 bits come back as they are and meet the same refusal.
  int64_t v = 0;
  if (!fixedValue(o, v) || v < INT32_MIN || v > INT32_MAX) return 0;
  return v;
}

// Both bounds are inclusive. `v` may be written even when the result is false, so use it only
// after true.
bool fixedInRange(const Obj* o, int64_t lo, int64_t hi, int64_t& v) {
  return fixedValue(o, v) && v >= lo && v <= hi;
}

// ---- builtins of one argument ----

struct OneArgChecks {
  // The messages stand in the order checkedArg makes its tests; the braced lists in the builtins
  // below depend on that order.
  const char16_t* missing;
  const char16_t* notAtom;
  const char16_t* wrongClass;
};

// The first argument, checked for presence, being an atom and its class in
// that order; nullptr after the first check that fails.
Atom* checkedArg(Machine& m, Obj* args, uint32_t cls, const OneArgChecks& c) {
  // Only the first argument is looked at, so extra ones go unnoticed here. An explicit NIL gets
  // the same message as an omitted argument.
  Obj* a = first(args);
  if (m.isNil(a)) return reject(m, c.missing);
  if (!a->isAtom()) return reject(m, c.notAtom);
  // `cls` is a bit mask: sharing one bit with the atom's class is enough.
  if (!(asAtom(a)->cls & cls)) return reject(m, c.wrongClass);
  return asAtom(a);
}

// A builtin that maps the text of its one STRING argument to a new text.
Ref mapText(Machine& m, Obj* args, const OneArgChecks& c, Text (*map)(TextView)) {
  // A null atom means the error is already set, so the error state is returned without a second
  // message. The map returns a Text of its own, so its result never depends on how long the
  // argument's text lives.
  Atom* s = checkedArg(m, args, Cls::String, c);
  if (!s) return m.errState;
  return MakeString(m, map(stringText(s)));
}

// Only U+0020 counts as blank; tabs, line breaks and no-break spaces survive trimming.
bool isBlank(char16_t c) { return c == u' '; }

Text trimLeft(TextView t) {
  // A text of blanks only makes the search stop at the end, which gives the empty string.
  return Text(std::find_if_not(t.begin(), t.end(), isBlank), t.end());
}
Text trimRight(TextView t) {
  // base() turns the reverse position into the one just past the last non-blank unit: for "ab  "
  // it is index 2, leaving "ab". With nothing but blanks it is the beginning, so the result is
  // empty.
  auto end = std::find_if_not(t.rbegin(), t.rend(), isBlank).base();
  return Text(t.begin(), end);
}
// trimRight views the temporary made by trimLeft, which lives until the whole expression is done;
// by then trimRight has copied its result.
Text trimBoth(TextView t) { return trimRight(trimLeft(t)); }
// Works unit by unit, so reversing twice restores the text.
Text reversed(TextView t) { return Text(t.rbegin(), t.rend()); }
Text pressed(TextView t) {
  Text out(t);
  // Inner spaces go as well as outer ones: " a b " becomes "ab".
  std::erase(out, u' ');
  return out;
}

Ref strATrim(Machine& m, Obj* args) {
  return mapText(m, args,
                 {u"STRATRIM: опущен параметр", u"STRATRIM: параметр - не атом",
                  u"STRATRIM: параметр - не строка"},
                 trimBoth);
}

Ref strLTrim(Machine& m, Obj* args) {
  return mapText(m, args,
                 {u"STRLTRIM: опущен параметр", u"STRLTRIM: параметр - не атом",
                  u"STRLTRIM: параметр - не строка"},
                 trimLeft);
}

Ref strRTrim(Machine& m, Obj* args) {
  return mapText(m, args,
                 {u"STRRTRIM: опущен параметр", u"STRLRTRIM: параметр - не атом",
                  u"STRRTRIM: параметр - не строка"},
                 trimRight);
}

Ref strUCase(Machine& m, Obj* args) {
  return mapText(m, args,
                 {u"STRUCASE: опущен параметр", u"STRUCASE: параметр - не атом",
                  u"STRUCASE: параметр - не строка"},
                 toUpper);
}

Ref strLCase(Machine& m, Obj* args) {
  return mapText(m, args,
                 {u"STRLCASE: опущен параметр", u"STRLCASE: параметр - не атом",
                  u"STRLCASE: параметр - не строка"},
                 toLower);
}

Ref strPress(Machine& m, Obj* args) {
  return mapText(m, args,
                 {u"STRPRESS: опущен параметр", u"STRPRESS: параметр - не атом",
                  u"STRPRESS: параметр - не строка"},
                 pressed);
}

Ref strRev(Machine& m, Obj* args) {
  return mapText(m, args,
                 {u"STRREV: опущены параметры", u"STRREV: аргумент должен быть атом",
                  u"STRREV: аргумент должен иметь тип STRING"},
                 reversed);
}

Ref strLen(Machine& m, Obj* args) {
  Atom* s = checkedArg(m, args, Cls::String,
                       {u"STRLEN: опущен параметр", u"STRLEN: параметр - не атом",
                        u"STRLEN: параметр - не строка"});
  if (!s) return m.errState;
  // A character outside the basic plane is a surrogate pair and adds 2 to the length.
  return MakeFixed(m, int64_t(stringView(s).size()));
}

Ref strAsc(Machine& m, Obj* args) {
  Atom* s = checkedArg(m, args, Cls::String,
                       {u"STRASC: опущены параметры", u"STRASC: аргумент должен быть атом",
                        u"STRASC: аргумент должен иметь тип STRING"});
  if (!s) return m.errState;
  Text text = stringText(s);
  // Must come before text[0] is read, since an empty string has no first unit to report.
  if (text.empty()) return m.fail(u"STRASC: аргумент - пустая строка");
  // BLO2STR keeps a double quote of its bytes as character 3.
  char16_t c = text[0] == 3 ? u'"' : text[0];
  // The result lies in 0 to 65535, the range strChr accepts. The two undo each other except for
  // unit 3, which is reported as 34, the code of the double quote.
  return MakeFixed(m, c);
}

// Drops one leading sign.
TextView withoutSign(TextView t) {
  // Only one sign goes: "+-5" leaves "-5", which strIsFix then refuses. The result views the
  // caller's text, which must outlive it.
  if (!t.empty() && (t[0] == u'+' || t[0] == u'-')) t.remove_prefix(1);
  return t;
}

Ref strIsFix(Machine& m, Obj* args) {
  Atom* s = checkedArg(m, args, Cls::String,
                       {u"STRISFIX: опущен параметр", u"STRISFIX: параметр - не атом",
                        u"STRISFIX: параметр - не строка"});
  if (!s) return m.errState;
  Text text = stringText(s);
  TextView digits = withoutSign(text);
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  // The emptiness test is needed because all_of is true for an empty range, so "" or a lone "+"
  // would otherwise pass. The number of digits is not limited, so a text too large for 64 bits
  // still gives true.
  bool fix = !digits.empty() && std::all_of(digits.begin(), digits.end(), isDigit);
  return truth(m, fix);
}

Ref strIsFlo(Machine& m, Obj* args) {
  Atom* s = checkedArg(m, args, Cls::String,
                       {u"strIsFlo: опущен параметр", u"strIsFlo: параметр - не атом",
                        u"strIsFlo: параметр - не строка"});
  if (!s) return m.errState;
  Text text = stringText(s);
  TextView number = withoutSign(text);
  // An empty or overlong text answers NIL rather than raising an error; the limit of 300 units
  // excludes the sign.
  if (number.empty() || number.size() > 300) return m.nil;
  // The verdict depends on the machine's decimal separator, so the same text can change its answer
  // when that setting changes.
  uint32_t kind = NumKind(number, m.decimalSep);
  // Fixed is accepted along with Float, so a text need not have a fraction to pass.
  return truth(m, kind == Cls::Fixed || kind == Cls::Float);
}

Ref strChr(Machine& m, Obj* args) {
  Atom* code = checkedArg(m, args, Cls::Fixed,
                          {u"STRCHR: опущен параметр", u"STRCHR: параметр должен быть атомом",
                           u"STRCHR: параметр должен иметь тип FIXED"});
  if (!code) return m.errState;
  int64_t c = 0;
  // A value too large for 64 bits makes fixedInRange false as well and so gets the range message.
  // Zero is allowed and gives a string of one null unit.
  if (!fixedInRange(code, 0, 0xFFFF, c))
    return m.fail(u"STRCHR: значение параметра вне диапазона [0,65535]");
  return MakeString(m, Text(1, char16_t(c)));
}

Ref strSpace(Machine& m, Obj* args) {
  Atom* count = checkedArg(m, args, Cls::Fixed,
                           {u"strSpace: опущен параметр", u"strSpace: параметр должен быть атомом",
                            u"strSpace: параметр должен иметь тип FIXED"});
  if (!count) return m.errState;
  int64_t n = 0;
  // Zero is in range and gives the empty string, whereas strString demands a count of at least 1.
  if (!fixedInRange(count, 0, 1000, n))
    return m.fail(u"strSpace: значение параметра вне диапазона [0,1000]");
  return MakeString(m, Text(std::size_t(n), u' '));
}

// ---- builtins of several arguments ----

Ref strString(Machine& m, Obj* args) {
  // The count is checked for presence, kind and type before the code is looked at, and both ranges
  // come last. The order decides which message a call with several faults gets.
  Obj* count = argAt(args, 0);
  Obj* code = argAt(args, 1);
  if (m.isNil(count)) return m.fail(u"strString: опущены параметры");
  if (!count->isAtom()) return m.fail(u"strString: первый параметр должен быть атомом");
  if (!isFixedAtom(count)) return m.fail(u"strString: первый параметр должен иметь тип FIXED");
  if (m.isNil(code)) return m.fail(u"strString: опущен второй параметр");
  if (!code->isAtom()) return m.fail(u"strString: второй параметр должен быть атомом");
  if (!isFixedAtom(code)) return m.fail(u"strString: второй параметр должен иметь тип FIXED");
  int64_t n = 0, c = 0;
  if (!fixedInRange(count, 1, 1000, n))
    return m.fail(u"strString: значение первого параметра вне диапазона [1,1000]");
  if (!fixedInRange(code, 0, 0xFFFF, c))
    return m.fail(u"strString: значение второго параметра вне диапазона [0,65535]");
  return MakeString(m, Text(std::size_t(n), char16_t(c)));
}

// The text an atom adds to STRCAT's result: a string's without its quotes.
TextView catPiece(Machine& m, Obj* a) {
  // An absent argument contributes NIL's name. Lists must be refused before this call, as asAtom
  // expects an atom; the view stays good only while the atom's name does.
  if (!a) a = m.nil;
  return isStringAtom(a) ? stringView(a) : TextView(atomText(asAtom(a)));
}

// The string of the pieces, which view the arguments' names: a result
// already in the object list is matched against them and never copied. A
// result that extends a string (a text grown a piece at a time) hashes only
// what it adds to its first argument, `lead`.
Ref joinPieces(Machine& m, std::span<const TextView> pieces, Obj* lead) {
  // When the first argument is not a string, nullptr tells addString that there is no string to
  // extend.
  return m.objList.addString(pieces, isStringAtom(lead) ? shownAtom(asAtom(lead)) : nullptr);
}

Ref strCat(Machine& m, Obj* args) {
  // Kept between calls so that its storage is reused. It must be cleared on entry: an earlier
  // call, even one that failed halfway, leaves views whose atoms may be gone.
  static thread_local std::vector<TextView> pieces;
  pieces.clear();
  std::size_t length = 0;
  // Stops at anything that is not a pair, which covers both a null and an atom at the end of the
  // list. Without arguments the span stays empty.
  for (Obj* p = args; p && p->isPair(); p = asPair(p)->cdr) {
    Obj* a = asPair(p)->car;
    if (isList(a)) return m.fail(u"STRCAT: один из аргументов - не атом");
    pieces.push_back(catPiece(m, a));
    length += pieces.back().size();
    // The running length is tested after each piece, before any text is joined, so an oversized
    // result is refused while there are still only views.
    if (tooLong(m, u"STRCAT", length)) return m.errState;
  }
  return joinPieces(m, pieces, first(args));
}

// (STRCAT text piece), the step of a text grown a piece at a time, as a
// direct form; what strCat refuses it leaves to strCat.
bool catTwo(Machine& m, Obj* const* args, Ref& result) {
  // Returning false must leave no error behind, because strCat then runs on the same arguments and
  // raises its own message.
  if (isList(args[0]) || isList(args[1])) return false;
  const TextView pieces[] = {catPiece(m, args[0]), catPiece(m, args[1])};
  // A plain comparison instead of tooLong, which would set the error state. A sum of exactly
  // MaxStringLength is accepted.
  if (pieces[0].size() + pieces[1].size() > MaxStringLength) return false;
  result = joinPieces(m, pieces, args[0]);
  return true;
}

Ref strCmp(Machine& m, Obj* args) {
  if (ArgCount(m, args) != 2) return m.fail(u"STRCMP: неверно количество аргументов");
  Obj* a = argAt(args, 0);
  Obj* b = argAt(args, 1);
  if (!isStringAtom(a) || !isStringAtom(b))
    return m.fail(u"STRCMP: один из аргументов - не строка");
  // Compares unit values, so case matters and no locale order applies. A prefix sorts before the
  // longer text: "ab" against "abc" gives -1.
  int order = stringText(a).compare(stringText(b));
  // Only the sign of compare's result is defined, so it is reduced to -1, 0 or 1.
  return MakeFixed(m, order < 0 ? -1 : order > 0 ? 1 : 0);
}

Ref strInd(Machine& m, Obj* args) {
  Obj* s = argAt(args, 0);
  Obj* t = argAt(args, 1);
  if (m.isNil(s)) return m.fail(u"STRIND: опущен первый параметр");
  if (!s->isAtom()) return m.fail(u"STRIND: первый параметр - не атом");
  if (!hasArg(args, 1)) return m.fail(u"STRIND: опущен второй параметр");
  if (isList(t)) return m.fail(u"STRIND: второй параметр - не атом");
  if (!isStringAtom(s) || !isStringAtom(t))
    return m.fail(u"STRIND: один или оба параметра - не строки");
  Text text = stringText(s);
  // Without this an empty pattern would be found at index 0 of the empty text and give 1. In a
  // non-empty text an empty pattern does give 1.
  if (text.empty()) return MakeFixed(m, 0);
  std::size_t at = text.find(stringText(t));
  // Positions start at 1, which leaves 0 free for "not found": "b" in "abcb" is at index 1, so the
  // answer is 2.
  return MakeFixed(m, at == Text::npos ? 0 : int64_t(at) + 1);
}

// The checks STRDEL, STRINJ and STRMID share for their first two
// arguments: the message of the first that fails, or nullptr.
struct LeadMessages {
  const char16_t* sMissing;
  const char16_t* sNotAtom;
  const char16_t* posMissing;
  const char16_t* posNotAtom;
};
// Gives the message back instead of failing, and leaves the type tests to the caller, so that
// strDel and strInj can report a missing third argument before a wrong type in the first two.
const char16_t* leadFault(Machine& m, Obj* s, Obj* pos, const LeadMessages& c) {
  if (m.isNil(s)) return c.sMissing;
  if (!s->isAtom()) return c.sNotAtom;
  if (m.isNil(pos)) return c.posMissing;
  if (!pos->isAtom()) return c.posNotAtom;
  return nullptr;
}

Ref strDel(Machine& m, Obj* args) {
  Obj* s = argAt(args, 0);
  Obj* pos = argAt(args, 1);
  Obj* count = argAt(args, 2);
  const LeadMessages messages{u"STRDEL: опущен первый параметр", u"STRDEL: первый параметр - не атом",
                              u"STRDEL: опущены второй и третий параметры",
                              u"STRDEL: второй параметр - не атом"};
  if (const char16_t* fault = leadFault(m, s, pos, messages)) return m.fail(fault);
  if (m.isNil(count)) return m.fail(u"STRDEL: опущен третий параметр");
  if (!count->isAtom()) return m.fail(u"STRDEL: третий параметр - не атом");
  if (!isStringAtom(s) || !isFixedAtom(pos) || !isFixedAtom(count))
    return m.fail(u"STRDEL: неверен тип одного или более параметров");
  int64_t p = positionOf(pos), n = positionOf(count);
  // A number beyond 32 bits reads as 0 and so is reported here as not positive.
  if (p < 1 || n < 1) return m.fail(u"STRDEL: один из числовых аргументов неположителен");
  Text text = stringText(s);
  // The last unit is the furthest start allowed, so every position in an empty string is refused.
  if (p > int64_t(text.size())) return m.fail(u"STRDEL: начальная позиция за пределами строки");
  // erase stops at the end of the text, so a large count is harmless: "abcdef" with 5 and 10
  // erases from index 4 and leaves "abcd".
  text.erase(std::size_t(p - 1), std::size_t(n));
  return MakeString(m, text);
}

Ref strInj(Machine& m, Obj* args) {
  Obj* s = argAt(args, 0);
  Obj* pos = argAt(args, 1);
  Obj* t = argAt(args, 2);
  const LeadMessages messages{u"STRINJ: опущен первый параметр", u"STRINJ: первый параметр - не атом",
                              u"STRINJ: опущены второй и третий параметры",
                              u"STRINJ: второй параметр - не атом"};
  if (const char16_t* fault = leadFault(m, s, pos, messages)) return m.fail(fault);
  if (m.isNil(t)) return m.fail(u"STRINJ: опущен третий параметр");
  if (!t->isAtom()) return m.fail(u"STRINJ: третий параметр - не атом");
  if (!isStringAtom(s) || !isFixedAtom(pos) || !isStringAtom(t))
    return m.fail(u"STRINJ: неверен тип одного или более параметров");
  Text text = stringText(s);
  int64_t p = positionOf(pos);
  // One past the end is allowed and appends; an empty string therefore accepts position 1 only.
  // The bound also keeps insert from throwing.
  if (p < 1 || p > int64_t(text.size()) + 1)
    return m.fail(u"STRINJ: начальная позиция за пределами строки");
  // The new text goes in before the unit at `p`: "abc", 2, "X" inserts at index 1 and gives
  // "aXbc".
  text.insert(std::size_t(p - 1), stringText(t));
  return stringResult(m, u"STRINJ", text);
}

Ref strMid(Machine& m, Obj* args) {
  Obj* s = argAt(args, 0);
  Obj* pos = argAt(args, 1);
  const LeadMessages messages{u"STRMID: опущен первый параметр", u"STRMID: первый параметр - не атом",
                              u"STRMID: опущены второй и третий параметры",
                              u"STRMID: второй параметр - не атом"};
  if (const char16_t* fault = leadFault(m, s, pos, messages)) return m.fail(fault);
  // Stands for "to the end" when the third argument is omitted, since substr cuts the length to
  // what is left.
  int64_t len = INT32_MAX;
  if (!hasArg(args, 2)) {
    if (!isStringAtom(s) || !isFixedAtom(pos))
      return m.fail(u"STRMID: неверен тип одного или более параметров");
    if (positionOf(pos) < 1) return m.fail(u"STRMID: второй параметр неположителен");
  } else {
    Obj* count = argAt(args, 2);
    if (isList(count)) return m.fail(u"STRMID: третий параметр - не атом");
    if (!isStringAtom(s) || !isFixedAtom(pos) || !isFixedAtom(count))
      return m.fail(u"STRMID: неверен тип одного или более параметров");
    len = positionOf(count);
    if (positionOf(pos) < 1 || len < 1)
      return m.fail(u"STRMID: второй и/или третий параметр неположителен");
  }
  Text text = stringText(s);
  int64_t p = positionOf(pos);
  // A start beyond the end gives the empty string, not an error as in strDel. The test also
  // protects substr, which throws for a start past the size.
  if (p > int64_t(text.size())) return MakeString(m, u"");
  // "abcdef" with 3 and 2 takes two units from index 2, "cd"; with 3 and 10 it gives "cdef".
  return MakeString(m, TextView(text).substr(std::size_t(p - 1), std::size_t(len)));
}

Ref strRep(Machine& m, Obj* args) {
  Obj* s = argAt(args, 0);
  Obj* find = argAt(args, 1);
  Obj* repl = argAt(args, 2);
  if (m.isNil(s)) return m.fail(u"STRREP: опущены параметры");
  if (!s->isAtom()) return m.fail(u"STRREP: первый параметр - не атом");
  if (m.isNil(find)) return m.fail(u"STRREP: опущен второй и третий параметры");
  if (!find->isAtom()) return m.fail(u"STRREP: второй параметр - не атом");
  if (m.isNil(repl)) return m.fail(u"STRREP: опущен третий параметр");
  if (!repl->isAtom()) return m.fail(u"STRREP: третий параметр - не атом");
  if (!isStringAtom(s) || !isStringAtom(find) || !isStringAtom(repl))
    return m.fail(u"STRREP: один или более параметров - не строка");
  Text text = stringText(s), what = stringText(find), with = stringText(repl);
  // An empty pattern would be found at `from` again and again without moving on, so the loop would
  // not advance; the argument itself is returned instead.
  if (what.empty()) return Ref(s);
  Text out;
  std::size_t from = 0;
  // The search resumes after the match in the source text, so replacements are not searched again
  // and matches don't overlap: "aaa" with "aa" to "b" matches at 0, goes on from 2 and gives "ba".
  for (std::size_t at; (at = text.find(what, from)) != Text::npos; from = at + what.size()) {
    out.append(text, from, at - from);
    out += with;
    // Tested at each replacement, so a growing result is stopped early rather than after the whole
    // text is built.
    if (tooLong(m, u"STRREP", out)) return m.errState;
  }
  // Adds what follows the last match, or the whole text when there was none.
  out.append(text, from);
  return stringResult(m, u"STRREP", out);
}

Ref strUpd(Machine& m, Obj* args) {
  if (ArgCount(m, args) != 3)
    return m.fail(u"STRUPD: опущен один или более обязательных параметров");
  Obj* s = argAt(args, 0);
  Obj* pos = argAt(args, 1);
  Obj* t = argAt(args, 2);
  if (m.isNil(s)) return m.fail(u"STRUPD: первый параметр = Nil");
  if (!s->isAtom()) return m.fail(u"STRUPD: первый параметр - не атом");
  if (m.isNil(pos)) return m.fail(u"STRUPD: второй параметр = Nil");
  if (!pos->isAtom()) return m.fail(u"STRUPD: второй параметр - не атом");
  if (m.isNil(t)) return m.fail(u"STRUPD: третий параметр = Nil");
  if (!t->isAtom()) return m.fail(u"STRUPD: третий параметр - не атом");
  if (!isStringAtom(s) || !isFixedAtom(pos) || !isStringAtom(t))
    return m.fail(u"STRUPD: один или более параметров имеют недопустимый тип");
  Text text = stringText(s), patch = stringText(t);
  int64_t p = positionOf(pos);
  // Unlike strInj, one past the end is refused: there must be at least one unit to overwrite.
  if (p < 1 || p > int64_t(text.size()))
    return m.fail(u"STRUPD: позиция замены за пределами строки");
  std::size_t room = text.size() - std::size_t(p - 1);
  // Overwrites in place and drops what doesn't fit: "abcdef", 5, "XYZ" has room for 2 units and
  // gives "abcdXY". The length never changes, so no length check is needed.
  std::copy_n(patch.begin(), std::min(room, patch.size()), text.begin() + (p - 1));
  return MakeString(m, text);
}

// STRCAT alone has a direct form; the 2 beside catTwo matches the two arguments it reads without
// checking that they are there.
const Binding stringsBindings[] = {
    {u"STRASC", strAsc, u"STRASC"},       {u"STRATRIM", strATrim, u"STRATRIM"},
    {u"STRCAT", strCat, u"STRCAT", {catTwo, 2}}, {u"STRCHR", strChr, u"STRCHR"},
    {u"STRCMP", strCmp, u"STRCMP"},       {u"STRDEL", strDel, u"STRDEL"},
    {u"STRIND", strInd, u"STRIND"},       {u"STRINJ", strInj, u"STRINJ"},
    {u"STRLCASE", strLCase, u"STRLCASE"}, {u"STRISFIX", strIsFix, u"STRISFIX"},
    {u"STRISFLO", strIsFlo, u"strIsFlo"}, {u"STRLEN", strLen, u"STRLEN"},
    {u"STRLTRIM", strLTrim, u"STRLTRIM"}, {u"STRMID", strMid, u"STRMID"},
    {u"STRPRESS", strPress, u"STRPRESS"}, {u"STRREP", strRep, u"STRREP"},
    {u"STRREV", strRev, u"STRREV"},       {u"STRRTRIM", strRTrim, u"STRRTRIM"},
    {u"STRSPACE", strSpace, u"strSpace"}, {u"STRSTRING", strString, u"strString"},
    {u"STRUCASE", strUCase, u"STRUCASE"}, {u"STRUPD", strUpd, u"STRUPD"},
};

}  // namespace

// A const object at namespace scope is local to its file by default; `extern` makes the span
// visible to others, while the array and the functions stay in the unnamed namespace.
extern const std::span<const Binding> stringsTable = stringsBindings;

}  // namespace ql
