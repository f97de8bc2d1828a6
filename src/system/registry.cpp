// The REG* builtins over the registry store (platform/registry.h). Each
// counts and checks its arguments, calls the store once and answers its
// result, or (-1 code) when the store refuses. What they read back must fit
// the 255-byte buffers of the original, which hold one byte per character
// of the Windows-1251 code page: longer names or data give 234.
#include "platform/registry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/atoms.h"
#include "core/handlers.h"
#include "core/numtext.h"
#include "core/stringatoms.h"
#include "numeric/numutil.h"
#include "system/sysinfo.h"

namespace ql {

namespace {

// Every builtin runs checkArgs first, then reads its arguments through fixedArg, bitsArg and
// textArg and makes one call on the shared store. A wrong argument goes through m.fail, while a
// refusal by the store is an ordinary list that the program can inspect. Creating or opening a key
// takes a BITS parent and answers a handle, which the enumerating, value and closing builtins take
// back as a FIXED. valueData encodes a value for writing and valueElements decodes it, so their
// layouts must stay in step. The size limit applies to names and data read back, not to those
// written.
constexpr std::size_t BufferSize = 255;
// checkArgs indexes this by argument position, so a builtin with more than four checked arguments
// needs more entries.
constexpr const char16_t* Ordinals[] = {u"Первый", u"Второй", u"Третий", u"Четвертый"};

// Any class other than Bits and String is named FIXED, so checking for a further class needs its
// own case here.
const char16_t* className(uint32_t cls) {
  return cls == Cls::Bits ? u"BITS" : cls == Cls::String ? u"STRING" : u"FIXED";
}

// The argument count and the classes of the leading arguments, in order;
// false after failing with the builtin's message.
bool checkArgs(Machine& m, Obj* args, const char16_t* name, int count, std::initializer_list<uint32_t> classes) {
  int n = 0;
  // A null or a non-pair ends the count, so no arguments at all count as 0.
  for (Obj* p = args; p && p->isPair(); p = asPair(p)->cdr) ++n;
  if (n != count) {
    // The second wording uses the Russian form that goes with 2, 3 and 4, the other counts used
    // here.
    const Text counted = count == 1 ? Text(u"должен быть ровно 1 аргумент")
                                    : u"должно быть ровно " + ascii(std::to_string(count)) + u" аргумента";
    m.fail(u"У функции " + Text(name) + u" " + counted);
    return false;
  }
  int i = 0;
  // The list may be shorter than the count. REGSETVALUE needs four arguments but gives three
  // classes, because what the fourth must be depends on the third; valueData checks it.
  for (uint32_t cls : classes) {
    Obj* x = argAt(args, i);
    const Text which = Text(name) + u": " + (count == 1 ? Text(u"Аргумент") : Text(Ordinals[i]) + u" аргумент");
    if (!x || !x->isAtom()) {
      m.fail(which + u" - не атом");
      return false;
    }
    // Classes are bits, so an atom passes when it has the wanted bit, whatever others it carries.
    if (!(asAtom(x)->cls & cls)) {
      m.fail(which + u" - не " + className(cls));
      return false;
    }
    ++i;
  }
  return true;
}

// Valid only after checkArgs has accepted the argument, since the atom is used without a check.
// Negative numbers wrap: -1 becomes 0xFFFFFFFF.
uint32_t fixedArg(Obj* args, int i) {
  int64_t v = 0;
  smallValue(asAtom(argAt(args, i)), v);
  return uint32_t(v);
}
uint32_t bitsArg(Obj* args, int i) { return bitsPattern(asAtom(argAt(args, i))->storedName()); }
std::string textArg(Obj* args, int i) { return toUtf8(stringText(argAt(args, i))); }

// A text in those buffers takes one byte per character, though the store
// holds a Cyrillic letter in two UTF-8 bytes.
bool fitsBuffer(std::string_view utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, leaving one count per
  // character. So 200 Cyrillic letters in 400 bytes count as 200 and fit, while 256 letters do
  // not.
  const auto leadBytes = std::count_if(utf8.begin(), utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
  return std::size_t(leadBytes) <= BufferSize;
}

// Texts (types 1, 2 and 7) count their characters, other data its bytes.
bool valueFitsBuffer(const RegValue& v) {
  const bool text = v.type == 1 || v.type == 2 || v.type == 7;
  // NULs held in a text count as characters too, so a type 7 list spends one on each separator.
  return text ? fitsBuffer(v.data) : v.data.size() <= BufferSize;
}

Ref failed(Machine& m, int32_t code) { return listOf(m, {MakeFixed(m, -1), MakeFixed(m, code)}); }

// For builtins that have nothing to report but success; a code of 0 answers the given value.
Ref orFailed(Machine& m, int32_t code, Ref done) { return code ? failed(m, code) : done; }

// The elements that show a value read back: its type, then its data.
Ref valueElements(Machine& m, const RegValue& v) {
  const std::string& d = v.data;
  std::vector<Ref> items{MakeFixed(m, v.type)};
  // Missing bytes count as zero and bytes after the fourth are ignored. The bytes 01 02 give 513
  // in little-endian order and 16908288 in big-endian order.
  auto word = [&](bool bigEndian) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t byte = i < int(d.size()) ? uint8_t(d[std::size_t(i)]) : 0;
      w |= byte << (bigEndian ? 8 * (3 - i) : 8 * i);
    }
    // The sign comes from the top bit, so four FF bytes read as -1.
    return MakeFixed(m, int32_t(w));
  };
  if (v.type == 1 || v.type == 2) {
    // The text ends at its first NUL; without one, all of the data is taken.
    items.push_back(MakeString(m, fromUtf8(d.substr(0, d.find('\0')))));
  } else if (v.type == 4 || v.type == 5) {
    items.push_back(word(v.type == 5));
  } else if (v.type == 7) {
    std::string part;
    // The last byte is left out because it is the NUL that closes the whole list. For "a\0b\0\0"
    // the loop yields "a" and "b"; reading one byte further would add an empty string.
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
      if (d[i] != '\0') {
        part += d[i];
        continue;
      }
      items.push_back(MakeString(m, fromUtf8(part)));
      part.clear();
    }
  } else {
    // The cast matters where char is signed: the byte FF must show as 255, not -1.
    for (char c : d) items.push_back(MakeFixed(m, uint8_t(c)));
  }
  return listOf(m, items);
}

RegistryStore& store() { return RegistryStore::shared(); }

// ---- builtins ----

Ref regCreateKey(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGCREATEKEY", 4, {Cls::Bits, Cls::String, Cls::Fixed, Cls::Bits}))
    return m.errState;
  uint32_t handle = 0;
  int32_t disposition = 0;
  const int32_t code = store().createKey(bitsArg(args, 0), textArg(args, 1), bitsArg(args, 3), handle, disposition);
  if (code) return failed(m, code);
  // This answer starts with the handle, unlike REGOPENKEY, whose answer starts with 0. Only a
  // failure puts -1 in first place.
  return listOf(m, {MakeFixed(m, handle), MakeFixed(m, disposition)});
}

Ref regDeleteKey(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGDELETEKEY", 2, {Cls::Bits, Cls::String})) return m.errState;
  return orFailed(m, store().deleteKey(bitsArg(args, 0), textArg(args, 1)), m.t);
}

Ref regOpenKey(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGOPENKEY", 3, {Cls::Bits, Cls::String, Cls::Bits})) return m.errState;
  uint32_t handle = 0;
  const int32_t code = store().openKey(bitsArg(args, 0), textArg(args, 1), bitsArg(args, 2), handle);
  if (code) return failed(m, code);
  return listOf(m, {MakeFixed(m, 0), MakeFixed(m, handle)});
}

Ref regCloseKey(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGCLOSEKEY", 1, {Cls::Fixed})) return m.errState;
  return orFailed(m, store().closeKey(fixedArg(args, 0)), m.t);
}

Ref regEnumKey(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGENUMKEY", 2, {Cls::Fixed, Cls::Fixed})) return m.errState;
  std::string name, keyClass;
  int32_t code = store().enumKey(fixedArg(args, 0), fixedArg(args, 1), name, keyClass);
  // The size is judged only after the store has succeeded, so its own error code is never
  // replaced. One oversized text of the two refuses the whole answer.
  if (!code && !(fitsBuffer(name) && fitsBuffer(keyClass))) code = RegCode::MoreData;
  if (code) return failed(m, code);
  return listOf(m, {MakeFixed(m, 0), MakeString(m, fromUtf8(name)), MakeString(m, fromUtf8(keyClass))});
}

Ref regEnumValue(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGENUMVALUE", 2, {Cls::Fixed, Cls::Fixed})) return m.errState;
  std::string name;
  RegValue value;
  int32_t code = store().enumValue(fixedArg(args, 0), fixedArg(args, 1), name, value);
  if (!code && !(fitsBuffer(name) && valueFitsBuffer(value))) code = RegCode::MoreData;
  if (code) return failed(m, code);
  // Built from the back to give (0 name type data...), where the number of data elements depends
  // on the type.
  Ref tail = valueElements(m, value);
  tail = m.cons(MakeString(m, fromUtf8(name)), tail.get());
  return m.cons(MakeFixed(m, 0), tail.get());
}

Ref regQueryValue(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGQUERYVALUE", 2, {Cls::Fixed, Cls::String})) return m.errState;
  RegValue value;
  int32_t code = store().queryValue(fixedArg(args, 0), textArg(args, 1), value);
  if (!code && !valueFitsBuffer(value)) code = RegCode::MoreData;
  if (code) return failed(m, code);
  // The same layout as REGENUMVALUE but without the name: (0 type data...).
  return m.cons(MakeFixed(m, 0), valueElements(m, value).get());
}

// A type 3 element as a FIXED would read it: a number rounded, halves to
// even; a BITS its pattern; anything else 0.
int64_t byteElement(Obj* x) {
  if (!x || !x->isAtom()) return 0;
  const Atom* a = asAtom(x);
  if (a->cls & Cls::Bits) return bitsPattern(a->storedName());
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The caller checks the range after
  // rounding, so 254.5 passes as 254 but 255.5 becomes 256 and is refused.
  if (a->cls & (Cls::Fixed | Cls::Float | Cls::Rational)) return int64_t(std::nearbyint(ValText(a->storedName())));
  return 0;
}

// The bytes of REGSETVALUE's value for its type; false after failing.
bool valueData(Machine& m, int32_t type, Obj* value, std::string& data) {
  constexpr const char16_t* fourth = u"REGSETVALUE: Четвертый аргумент";
  // The list types need at least one pair; an atom in their place is refused.
  const bool isList = value && value->isPair();
  switch (type) {
    case 1:
    case 2:
      if (!value || !value->isAtom()) return m.fail(Text(fourth) + u" - не атом"), false;
      if (!isStringAtom(value)) return m.fail(Text(fourth) + u" - не STRING"), false;
      // No closing NUL is added; valueElements reads such text to its end.
      data = toUtf8(stringText(value));
      return true;
    case 3:
      if (!isList) return m.fail(Text(fourth) + u" - не список FIXED"), false;
      for (Obj* p = value; p && p->isPair(); p = asPair(p)->cdr) {
        const int64_t b = byteElement(asPair(p)->car);
        // One bad element fails the call. The bytes gathered so far are dropped, as the caller
        // returns before reaching the store.
        if (b < 0 || b > 255)
          return m.fail(u"REGSETVALUE: значение элемента списка значения за пределами допустимого"), false;
        data += char(b);
      }
      return true;
    case 4:
    case 5: {
      if (!value || !value->isAtom()) return m.fail(Text(fourth) + u" - не атом"), false;
      if (!(asAtom(value)->cls & Cls::Fixed)) return m.fail(Text(fourth) + u" - не FIXED"), false;
      int64_t v = 0;
      // The range covers signed and unsigned readings of 32 bits: -1 and 4294967295 both store
      // four FF bytes.
      if (!smallValue(asAtom(value), v) || v > 4294967296LL || v < -4294967296LL)
        return m.fail(Text(fourth) + u" за пределами допустимого диапазона"), false;
      // Type 5 puts the high byte first. The number 258 becomes 02 01 00 00 for type 4 and 00 00
      // 01 02 for type 5.
      for (int i = 0; i < 4; ++i) data += char(uint32_t(v) >> (8 * (type == 5 ? 3 - i : i)));
      return true;
    }
    case 7:
      if (!isList) return m.fail(Text(fourth) + u" - не список STRING"), false;
      for (Obj* p = value; p && p->isPair(); p = asPair(p)->cdr) {
        if (!isStringAtom(asPair(p)->car))
          return m.fail(u"REGSETVALUE: один из элементов списка - не STRING"), false;
        data += toUtf8(stringText(asPair(p)->car));
        data += '\0';
      }
      // Each string has its own NUL and this one closes the list, so (a b) is stored as
      // "a\0b\0\0", the form valueElements splits.
      data += '\0';
      return true;
    // Types without a case cannot be written, although valueElements shows them byte by byte when
    // read.
    default:
      return m.fail(u"REGSETVALUE: Третий аргумент имеет недопустимое значение"), false;
  }
}

Ref regSetValue(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGSETVALUE", 4, {Cls::Fixed, Cls::String, Cls::Fixed})) return m.errState;
  // The data must start empty, because most cases of valueData append to it.
  RegValue value{int32_t(fixedArg(args, 2)), {}};
  if (!valueData(m, value.type, argAt(args, 3), value.data)) return m.errState;
  return orFailed(m, store().setValue(fixedArg(args, 0), textArg(args, 1), value), m.t);
}

Ref regDeleteValue(Machine& m, Obj* args) {
  if (!checkArgs(m, args, u"REGDELETEVALUE", 2, {Cls::Fixed, Cls::String})) return m.errState;
  return orFailed(m, store().deleteValue(fixedArg(args, 0), textArg(args, 1)), m.t);
}

const Binding registryBindings[] = {
    {u"REGCREATEKEY", regCreateKey, u"RegCreateKey_"},
    {u"REGDELETEKEY", regDeleteKey, u"RegDeleteKey_"},
    {u"REGOPENKEY", regOpenKey, u"RegOpenKey_"},
    {u"REGCLOSEKEY", regCloseKey, u"RegCloseKey_"},
    {u"REGENUMKEY", regEnumKey, u"RegEnumKey_"},
    {u"REGENUMVALUE", regEnumValue, u"RegEnumValue_"},
    {u"REGQUERYVALUE", regQueryValue, u"RegQueryValue_"},
    {u"REGSETVALUE", regSetValue, u"RegSetValue_"},
    {u"REGDELETEVALUE", regDeleteValue, u"RegDeleteValue_"},
};

}  // namespace

// extern gives the const table external linkage, so code outside can refer to it; the array itself
// stays private.
extern const std::span<const Binding> registryTable = registryBindings;

}  // namespace ql
