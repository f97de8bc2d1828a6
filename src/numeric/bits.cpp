// Bit strings: BITS atoms hold a 32-bit pattern written "&H" and hexadecimal
// digits. LOGOR, LOGAND and LOGXOR fold any number of them, LEFTSHIFT and
// RIGHTSHIFT shift one (right arithmetically), FIX2BIT and BIT2FIX convert
// to and from FIXED. Results are named in upper case without leading zeros,
// so a negative pattern has eight digits and zero is "&H0".
#include <algorithm>
#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/numtext.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

uint32_t bitsPattern(TextView name) {
  uint32_t v = 0;
  int digits = 0;
  for (char16_t c : name.substr(std::min<std::size_t>(2, name.size()))) {
    const int d = hexDigit(c);
    if (d < 0) continue;
    v = v << 4 | uint32_t(d);
    if (++digits == 8) break;
  }
  return v;
}

Ref bitsResult(Machine& m, uint32_t v) {
  Text name = u"&H";
  int shift = 28;
  while (shift > 0 && (v >> shift & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) name += u"0123456789ABCDEF"[v >> shift & 0xF];
  return MakeAtom(m, name);
}

namespace {

bool isBits(const Obj* o) { return classOf(o) & Cls::Bits; }

enum class Logic { Or, And, Xor };

Ref fold(Machine& m, Obj* args, const char16_t* name, Logic op, const char16_t* notBits) {
  // Without arguments the first element read is NIL, which is no BITS.
  if (m.isNil(args)) return m.fail(Text(name) + notBits);
  uint32_t acc = op == Logic::And ? ~0u : 0;
  for (Obj* list = args; list && list->isPair(); list = asPair(list)->cdr) {
    Obj* x = asPair(list)->car;
    if (!isAtomArg(x)) return m.fail(Text(name) + u": Один из аргументов - не атом");
    if (!isBits(x)) return m.fail(Text(name) + notBits);
    const uint32_t v = bitsPattern(asAtom(x)->name);
    acc = op == Logic::Or ? acc | v : op == Logic::And ? acc & v : acc ^ v;
  }
  return bitsResult(m, acc);
}

Ref lspLogOr(Machine& m, Obj* args) {
  return fold(m, args, u"LOGOR", Logic::Or, u": Один из аргументов - не битовое выражение");
}
Ref lspLogAnd(Machine& m, Obj* args) {
  return fold(m, args, u"LOGAND", Logic::And, u": Один из аргументов не битовое выражение");
}
Ref lspLogXor(Machine& m, Obj* args) {
  return fold(m, args, u"LOGXOR", Logic::Xor, u": Один из аргументов - не битовое выражение");
}

// A shift by 32 places or more empties the pattern or fills it with its
// sign, so any longer count (of whatever length) acts as 32.
int shiftCount(const Atom* a) {
  const double n = ValText(a->name);
  return int(std::clamp(n, -32.0, 32.0));
}

// n > 0 shifts left; n < 0 shifts right, copying the sign bit.
uint32_t shifted(uint32_t v, int n) {
  if (n >= 32) return 0;
  if (n >= 0) return v << n;
  const auto s = int32_t(v);
  return uint32_t(n <= -32 ? (s < 0 ? -1 : 0) : s >> -n);
}

Ref shift(Machine& m, Obj* args, const char16_t* name, int direction) {
  const Text n(name);
  Obj* x = first(args);
  if (!isAtomArg(x)) return m.fail(n + u": Первый аргумент - не атом");
  if (!isBits(x)) return m.fail(n + u": Первый аргумент - не битовое выражение");
  Obj* tail = rest(args);
  if (m.isNil(tail)) return m.fail(n + u": Опущен второй аргумент");
  Obj* count = first(tail);
  if (!isAtomArg(count)) return m.fail(n + u": Второй аргумент - не атом");
  if (!(classOf(count) & Cls::Fixed)) return m.fail(n + u": Второй аргумент - не целое число");
  return bitsResult(m, shifted(bitsPattern(asAtom(x)->name), direction * shiftCount(asAtom(count))));
}

Ref lspLeftShift(Machine& m, Obj* args) { return shift(m, args, u"LEFTSHIFT", 1); }
Ref lspRightShift(Machine& m, Obj* args) { return shift(m, args, u"RIGHTSHIFT", -1); }

Ref lspFix2Bit(Machine& m, Obj* args) {
  const Atom* a = soleArg(m, args, u"FIX2BIT", Cls::Fixed, u"Аргумент - не имеет тип FIXED");
  if (!a) return m.errState;
  const double v = exactDouble(m, a, Cls::Fixed);
  if (m.errFlag) return failNumberText(m, u"FIX2BIT");
  // -2147483648 is refused too: the range is symmetric.
  if (std::fabs(v) > 2147483647.0)
    return m.fail(u"FIX2BIT: Значение аргумента за пределами допустимого диапазона");
  return bitsResult(m, uint32_t(int32_t(v)));
}

Ref lspBit2Fix(Machine& m, Obj* args) {
  const Atom* a = soleArg(m, args, u"BIT2FIX", Cls::Bits, u"Аргумент должен иметь тип BITS ");
  if (!a) return m.errState;
  return smallResult(m, int32_t(bitsPattern(a->name)));
}

const Binding bitsBindings[] = {
    {u"LOGOR", lspLogOr, u"LOGOR"},
    {u"LOGAND", lspLogAnd, u"LOGAND"},
    {u"LOGXOR", lspLogXor, u"LOGXOR"},
    {u"LEFTSHIFT", lspLeftShift, u"LEFTSHIFT"},
    {u"RIGHTSHIFT", lspRightShift, u"RIGHTSHIFT"},
    {u"FIX2BIT", lspFix2Bit, u"FIX2BIT"},
    {u"BIT2FIX", lspBit2Fix, u"BIT2FIX"},
};

}  // namespace

extern const std::span<const Binding> bitsTable = bitsBindings;

}  // namespace ql
