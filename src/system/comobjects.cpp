/*
 * Lets Lisp programs create automation objects, call their members and list them. An object lives
 * in a slot of the machine's table; the atom naming it carries class Com, and a call finds the
 * slot again by that name. Arguments become variants, the call runs through comCallValue, and the
 * answer turns into a Lisp value, the text of a BLOB or another named object. Failures are left in
 * the machine's error flag, so callers test it before they use a result. While a call waits, the
 * host is pumped and Lisp code may run, so table state seen before a call may not hold after it.
 */
#include "system/comobjects.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/resources.h"
#include "core/stringatoms.h"
#include "core/structure.h"
#include "platform/automation/classes.h"
#include "system/sysinfo.h"
#include "text/blobs.h"

namespace ql {

namespace au = automation;

namespace {

// Counts what the member itself receives; the object, the member name and a BLOB or result atom
// come on top.
constexpr int MaxCallArgs = 8;
constexpr int MaxDefaultDepth = 8;  // objects whose default member gives an object

// The name a slot keeps for an atom: a string's text, else the name.
Text entryName(const Obj* x) {
  if (!x || !x->isAtom()) return {};
  return isStringAtom(x) ? stringText(x) : atomText(static_cast<const Atom*>(x));
}

// A member name, path or class: a string's text, an atom's name, a list printed.
Text argText(Machine& m, Obj* x) {
  if (!x) return m.nil->storedName();
  return x->isAtom() ? entryName(x) : ExprToStr(m, x);
}

std::string utf8(Machine& m, Obj* x) { return toUtf8(argText(m, x)); }

bool isComAtom(const Obj* x) { return x && x->isAtom() && (static_cast<const Atom*>(x)->cls & Cls::Com); }

// The slot an atom names, 0 when none.
int slotOf(Machine& m, Obj* x) {
  // Slots are numbered from 1, which leaves 0 free to mean none; callers test for it before they
  // touch the table.
  return x && x->isAtom() ? comObjectTable(m).find(entryName(x)) : 0;
}

void bindAtom(Machine& m, Atom* a, Obj* lib, int slot) {
  // The property list becomes (Lib lib COMHANDLE slot). bindResult reads its second element to
  // hand the same Lib on to an object a member returned. The class is overwritten whole, so the
  // atom must come here without one.
  a->cls = Cls::Com;
  assign(a->plist, listOf(m, {MakeAtom(m, u"Lib"), lib ? lib : m.nil, MakeAtom(m, u"COMHANDLE"),
                              MakeFixed(m, slot)})
                       .get());
}

void pumpWhileWaiting(Machine& m) {
  // Set before each operation that may wait. The pump keeps a reference to the machine, which must
  // therefore outlive it.
  au::setWaitPump([&m] { m.host->pump(); });
}

Text failureText(const au::CallFailure& f) {
  return u"Ошибка COM " + decimalText(f.number) + u"\n" + fromUtf8(f.description);
}

// ---- values ----

// A number rounded to 15 significant digits: FIXED when whole and below
// 10^15, else FLOAT.
Ref numberResult(Machine& m, double v) {
  char text[40];
  // Printing and parsing again drops the noise of binary arithmetic: 0.30000000000000004 becomes
  // 0.3, and 2.9999999999999996 becomes the FIXED 3.
  std::snprintf(text, sizeof text, "%.15G", v);
  v = std::strtod(text, nullptr);
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return MakeFixed(m, int64_t(v));
  return MakeAtom(m, ascii(text));
}

// An automation date (days since 30.12.1899, the fraction the time of day)
// as local time.
std::time_t dateTime(double days) {
  const double whole = std::floor(days);
  const long seconds = std::lround((days - whole) * 86400.0);
  std::tm tm{};
  tm.tm_year = -1;  // 1899
  tm.tm_mon = 11;
  // Days and seconds may run past their usual ranges, since mktime carries them over: 2.5 becomes
  // 32 December 1899 with 43200 seconds, which is 1 January 1900, 12:00.
  tm.tm_mday = 30 + int(whole);
  tm.tm_sec = int(seconds);
  // Lets mktime find out whether summer time applies; a fixed 0 would move summer dates by an
  // hour.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// The text of a date or string value; false for other types.
bool valueText(const au::Variant& v, Text& text) {
  if (v.type == au::VarType::String) text = fromUtf8(v.s);
  else if (v.type == au::VarType::Date) text = generalDateText(dateTime(v.d));
  else return false;
  return true;
}

// An object stands for its default member's value, nothing without one.
au::Variant defaultValue(Machine& m, au::Variant v) {
  // The limit ends a chain of objects that keep giving objects; if one is still there after eight
  // rounds, the answer is an empty variant. A failed call ends the same way, and its failure is
  // dropped without setting the error flag.
  for (int depth = 0; v.type == au::VarType::Object && depth < MaxDefaultDepth; ++depth) {
    au::Variant next;
    au::CallFailure ignored;
    if (!v.object || !v.object->invoke("", au::Kind::Get, {}, next, ignored)) return {};
    v = std::move(next);
  }
  return v.type == au::VarType::Object ? au::Variant() : v;
}

Ref toLisp(Machine& m, TextView prefix, const au::Variant& value) {
  const au::Variant v = defaultValue(m, value);
  Text text;
  // Strings and dates leave here, so the switch deals only with the remaining types.
  if (valueText(v, text)) return stringResult(m, prefix, text);
  switch (v.type) {
    case au::VarType::I2:
    case au::VarType::I4: return MakeFixed(m, v.i);
    case au::VarType::R4: {
      char single[32];
      // A single widened to double shows digits it never had: 0.1 would come out as
      // 0.100000001490116. Rounding to 7 significant digits first gives 0.1.
      std::snprintf(single, sizeof single, "%.7G", v.d);
      return numberResult(m, std::strtod(single, nullptr));
    }
    case au::VarType::R8: return numberResult(m, v.d);
    // Currency is an integer count of ten-thousandths: 123456 stands for 12.3456.
    case au::VarType::Currency: return numberResult(m, double(v.i) / 10000.0);
    case au::VarType::Bool: return truth(m, v.i != 0);
    default: return m.nil;
  }
}

// ---- arguments ----

// A call argument as the member receives it; false when it has no form.
bool toVariant(Machine& m, Obj* x, au::Variant& out) {
  if (!x || !x->isAtom()) return false;
  const Atom* a = shownAtom(asAtom(x));
  if (a->cls & (Cls::Fixed | Cls::Bits)) {
    const int32_t v = StrToLng(m, a->storedName());
    // StrToLng reports a number that does not fit through the error flag. It is cleared here so
    // that memberCall can give its own message; it must be clear on entry too, or a fitting number
    // would be refused.
    if (m.errFlag) {  // beyond 32 bits
      m.errFlag = false;
      return false;
    }
    out = au::Variant::ofInt(v);
  } else if (a->cls & Cls::String) {
    out = au::Variant::ofString(toUtf8(stringText(a)));
  } else if (a->cls & Cls::Float) {
    out = au::Variant::ofDouble(StrToDbl(m, a->storedName()));
  } else if (a->cls & Cls::Com) {
    const int k = slotOf(m, x);
    // A Com atom whose name is in no slot goes out as an empty variant and does not fail the call.
    out = k ? au::Variant::ofObject(comObjectTable(m).slot(k).object) : au::Variant();
  } else {
    return false;
  }
  return true;
}

// ---- the call dispatchers ----

au::Variant comCallValue(Machine& m, const au::ObjectRef& object, const std::string& member, int32_t kind,
                         std::vector<au::Variant>& args) {
  au::Variant result;
  au::CallFailure failure;
  pumpWhileWaiting(m);
  // A null object leaves by the same way as a failed call: failWith fills the record that m.fail
  // reports below, and the next test keeps invoke from being reached.
  if (!object) au::failWith(failure, au::Fail::ObjectRequired);
  if (object && object->invoke(member, kind, args, result, failure)) return result;
  m.fail(failureText(failure));
  return {};
}

// The returned reference counts only while m.errFlag is clear. A member that answers with anything
// but an object raises a type mismatch, so memberCall tests the flag before it binds the result.
au::ObjectRef comCallObject(Machine& m, const au::ObjectRef& object, const std::string& member, int32_t kind,
                            std::vector<au::Variant>& args) {
  au::Variant result = comCallValue(m, object, member, kind, args);
  if (m.errFlag) return nullptr;
  if (result.type != au::VarType::Object) {
    au::CallFailure f;
    au::failWith(f, au::Fail::TypeMismatch);
    m.fail(failureText(f));
  }
  return result.object;
}

// ---- lifecycle ----

// The checks COMCREATEOBJECT and COMGETOBJECT share on the name; nullptr
// after a failure.
Atom* freshName(Machine& m, Obj* args, const Text& prefix, bool countFits, const Text& countMessage) {
  // The comma runs m.fail for its effect and still yields nullptr; the callers then return
  // m.errState themselves.
  if (m.isNil(args)) return (m.fail(prefix + u": опущены аргументы"), nullptr);
  if (!countFits) return (m.fail(countMessage), nullptr);
  Obj* name = first(args);
  if (!name || !name->isAtom()) return (m.fail(prefix + u": первый аргумент должен быть атомом"), nullptr);
  Atom* a = asAtom(name);
  // An existing object gets its own message, so this test precedes the general one. Any other
  // class is refused as well, because bindAtom would overwrite it.
  if (a->cls & Cls::Com) return (m.fail(u"COM " + atomText(a) + u" уже существует"), nullptr);
  if (a->cls) return (m.fail(prefix + u": недопустимый флаг у первого аргумента"), nullptr);
  return a;
}

// The table was not full before the object was made, but the pump may
// have run Lisp that filled it meanwhile.
Ref bindNew(Machine& m, const Text& prefix, Atom* name, Obj* lib, const au::ObjectRef& object) {
  ComObjectTable& table = comObjectTable(m);
  const int k = table.choose();
  if (!k) return m.fail(prefix + u": Превышено максимальное к-во COM-объектов");
  table.take(k, object, entryName(name));
  bindAtom(m, name, lib, k);
  return name;
}

Ref comCreateObject(Machine& m, Obj* args) {
  const int n = ListLen(m, args);
  Atom* name = freshName(m, args, u"comCreateObject", n == 2, u"comCreateObject: число аргументов должно быть ровно 2");
  if (!name) return m.errState;
  Obj* progId = argAt(args, 1);
  if (!isStringAtom(progId)) return m.fail(u"Второй аргумент у comCreateObject должен иметь тип STRING");
  // Asked before the object is made, so that a full table costs no creation.
  if (!comObjectTable(m).choose()) return m.fail(u"comCreateObject: Превышено максимальное к-во COM-объектов");
  au::ObjectRef object;
  au::CallFailure f;
  pumpWhileWaiting(m);
  if (!au::createObject(toUtf8(stringText(progId)), object, f))
    return m.fail(u"comCreateObject: Ошибка при создании COM-объекта ERRCode=" + decimalText(f.number));
  return bindNew(m, u"comCreateObject", name, progId, object);
}

Ref comGetObject(Machine& m, Obj* args) {
  const int n = ListLen(m, args);
  Atom* name = freshName(m, args, u"comGetObject", n == 2 || n == 3,
                         u"comGetObject: число аргументов должно быть ровно 2 или 3");
  if (!name) return m.errState;
  Obj* path = argAt(args, 1);
  Obj* cls = argAt(args, 2);
  const bool hasPath = !m.isNil(path), hasClass = !m.isNil(cls);
  if (!hasPath && !hasClass) return m.fail(u"comGetObject: второй и третий параметры не могут быть равны NIL");
  // Without a class the path must be a string. With one, atoms and lists are taken too, since utf8
  // gives their text.
  if (!hasClass && !isStringAtom(path)) return m.fail(u"Второй аргумент у comGetObject должен иметь тип STRING");
  if (!comObjectTable(m).choose()) return m.fail(u"comGetObject: Превышено максимальное к-во COM-объектов");
  au::ObjectRef object;
  au::CallFailure f;
  pumpWhileWaiting(m);
  // A class alone asks for an object already active, a path alone goes by the path, and with both
  // the class is passed along with the path. The class, when given, also becomes the atom's Lib.
  const bool got = !hasPath    ? au::getActiveObject(utf8(m, cls), object, f)
                   : !hasClass ? au::getObject(utf8(m, path), "", object, f)
                               : au::getObject(utf8(m, path), utf8(m, cls), object, f);
  if (!got) return m.fail(u"comGetObject: Ошибка при создании COM-объекта ERRCode=" + decimalText(f.number));
  return bindNew(m, u"comGetObject", name, hasClass ? cls : path, object);
}

Ref comDestroyObject(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"comDestroyObject: опущены аргументы");
  if (!m.isNil(rest(args))) return m.fail(u"comDestroyObject: число аргументов не должно быть больше одного");
  const int k = slotOf(m, first(args));
  if (!k) return m.nil;
  // Lets go of the table's reference and frees the slot for choose. The atom then loses its class
  // and property list, so freshName accepts it again.
  comObjectTable(m).slot(k) = ComSlot();
  Atom* a = asAtom(first(args));
  a->cls = 0;
  assign(a->plist, nullptr);
  return m.t;
}

// ---- the member calls ----

enum class Answer { Value, Blob, Object, Done };

// Holds all that tells the member builtins apart; memberCall is written once and reads the
// differences from here.
struct CallForm {
  const char16_t* prefix;  // comMethod …; with ":" the dump's exit text
  const char16_t* entry;   // the dump's entry text, spelled per builtin
  int32_t kind;
  // Leading arguments that are not passed to the member: the object and the member name, and,
  // where it is 3, the BLOB or the atom for the result.
  int fixed;
  // Value converts the result to Lisp, Blob stores a text in the third argument, Object binds the
  // third argument to the returned object, and Done ignores the result and answers T.
  Answer answer;
  const char16_t* countMessage;
};

// Stores a text into the BLOB the atom names: its first bytes, as many as
// the BLOB holds, cut between letters; a shorter text makes it shorter.
void fillBlob(Machine& m, Obj* blob, TextView text) {
  BlobSlot* s = blob && blob->isAtom() ? blobSlot(m, blob) : nullptr;
  if (!s) return;
  std::string bytes = toUtf8(text);
  // With a BLOB of 3 bytes the text "яя", 4 bytes long, is cut to 2, as each letter takes 2 bytes.
  bytes.resize(utf8Cut(bytes, s->data.size()));
  // Compared before the assignment, after which both sizes would be equal.
  const bool resized = bytes.size() != s->data.size();
  if (!s->data.assign({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) return;
  // The second element of the atom's property list is the BLOB's size; it has to follow the data
  // when the length changes.
  Obj* sizeCell = rest(asAtom(blob)->plist);
  if (resized && sizeCell && sizeCell->isPair()) assignCar(asPair(sizeCell), MakeFixed(m, int64_t(bytes.size())));
}

Ref bindResult(Machine& m, const CallForm& form, Obj* called, Obj* newName, const au::ObjectRef& object) {
  ComObjectTable& table = comObjectTable(m);
  // The slot is sought after the call, so the member has already run even when the table turns out
  // to be full.
  const int k = table.choose();
  if (!k) return m.fail(Text(form.prefix) + u": Превышено максимальное к-во COM-объектов");
  table.take(k, object, entryName(newName));
  bindAtom(m, asAtom(newName), argAt(asAtom(called)->plist, 1), k);
  return newName;
}

// Checks all arguments before it looks for the object: a wrong argument fails even if the first
// one names no object, and only a well-formed call on an unknown name gives NIL.
Ref memberCall(Machine& m, Obj* args, const CallForm& form) {
  const Text prefix = form.prefix;
  if (m.isNil(args)) return m.fail(prefix + u": опущены аргументы");
  std::vector<au::Variant> callArgs;
  int n = 0;
  for (Obj* p = args; p && p->isPair(); p = asPair(p)->cdr, ++n) {
    if (n < form.fixed) continue;
    if (!toVariant(m, asPair(p)->car, callArgs.emplace_back())) return m.fail(prefix + u": неверный тип аргумента");
  }
  if (n < form.fixed) return m.fail(form.countMessage);
  if (callArgs.size() > MaxCallArgs) return m.fail(prefix + u": число аргументов вызова не должно быть больше 8");
  Obj* third = argAt(args, 2);
  // The count check above ensures a third argument for this form. It must have no class, because
  // bindResult turns it into a Com atom.
  if (form.answer == Answer::Object && (!third->isAtom() || asAtom(third)->cls))
    return m.fail(prefix + u": третий аргумент - не чистый атом");
  const int k = slotOf(m, first(args));
  if (!k) return m.nil;
  // A reference of its own keeps the object alive during the call, even if Lisp code run by the
  // pump destroys the slot meanwhile.
  const au::ObjectRef object = comObjectTable(m).slot(k).object;
  const std::string member = utf8(m, argAt(args, 1));
  if (form.answer == Answer::Object) {
    au::ObjectRef got = comCallObject(m, object, member, form.kind, callArgs);
    return m.errFlag ? Ref(m.errState) : bindResult(m, form, first(args), third, got);
  }
  const au::Variant result = comCallValue(m, object, member, form.kind, callArgs);
  if (m.errFlag) return m.errState;
  if (form.answer == Answer::Done) return m.t;
  Text text;
  // Only a string or a date goes into the BLOB, and the answer is then the third argument. Other
  // results leave the BLOB as it was and come back as Lisp values.
  if (form.answer == Answer::Blob && valueText(defaultValue(m, result), text)) {
    fillBlob(m, third, text);
    return third;
  }
  return toLisp(m, prefix, result);
}

// Each form yields a separate function with the plain handler signature, so the binding table
// needs no extra data to reach it.
template <const CallForm& form>
Ref dumped(Machine& m, Obj* args) {
  return withDumpLines(
      m, [&] { return Text(form.entry) + u" вход: A=" + printDiag(m, args); }, Text(form.prefix) + u":",
      [&] { return memberCall(m, args, form); });
}

// COMPROPLET has no field for the new value: it travels among the call arguments, after any
// others.
constexpr CallForm methodForm{u"comMethod", u"COMMETHOD", au::Kind::Method, 2, Answer::Value,
                              u"comMethod: число аргументов должно быть не меньше двух"},
    methodBForm{u"comMethodB", u"comMethodB", au::Kind::Method, 3, Answer::Blob,
                u"comMethodB: число аргументов должно быть не меньше трех"},
    methodOForm{u"comMethodO", u"COMMETHODO", au::Kind::Method, 3, Answer::Object,
                u"comMethodO: число аргументов должно быть не меньше трех"},
    propGetForm{u"comPropGet", u"COMPROPGet", au::Kind::Get, 2, Answer::Value,
                u"comPropGet: число аргументов должно быть не меньше двух"},
    propGetBForm{u"comPropGetB", u"comPropGetB:", au::Kind::Get, 3, Answer::Blob,
                 u"comPropGetB: число аргументов должно быть не меньше трех"},
    propGetOForm{u"comPropGetO", u"COMPROPGETO", au::Kind::Get, 3, Answer::Object,
                 u"comPropGetO: число аргументов должно быть не меньше трех"},
    propLetForm{u"comPropLet", u"COMPROPLET", au::Kind::Let, 2, Answer::Done,
                u"comPropLet: число аргументов должно быть не меньше двух"};

// ---- COMINTERFACE ----

Ref memberEntry(Machine& m, const au::MemberInfo& mi) {
  static const char16_t* const kinds[] = {u"???", u"Method", u"Property-GET", u"???", u"Property-LET"};
  std::vector<Ref> params;
  for (const au::ParameterInfo& p : mi.parameters) {
    params.push_back(MakeString(m, fromUtf8(p.name)));
    params.push_back(MakeAtom(m, VarTypeName(p.type)));
  }
  const char16_t* kind = mi.kind >= 0 && mi.kind <= 4 ? kinds[mi.kind] : u"???";
  // An entry reads (name kind type (p1 type1 p2 type2)), with NIL in place of the inner list when
  // there are no parameters.
  return listOf(m, {MakeAtom(m, fromUtf8(mi.name)), MakeAtom(m, kind), MakeAtom(m, VarTypeName(mi.returnType)),
                    params.empty() ? Ref(m.nil) : listOf(m, params)});
}

Ref comInterface(Machine& m, Obj* args) {
  Obj* x = first(args);
  if (x && !x->isAtom()) return m.fail(u"comInterface: параметр должен быть атомом");
  if (!isStringAtom(x) && !isComAtom(x)) return m.fail(u"comInterface: параметр должен быть строкой или COM-объектом");
  au::ObjectRef object;
  pumpWhileWaiting(m);
  // A string creates an object just to read its members, and it is let go on return; a Com atom
  // uses the object in its slot.
  if (isStringAtom(x)) {
    au::CallFailure f;
    if (!au::createObject(toUtf8(stringText(x)), object, f)) return m.fail(u"Невозможно создать объект " + stringText(x));
  } else if (const int k = slotOf(m, x)) {
    object = comObjectTable(m).slot(k).object;
  }
  if (!object) return m.nil;
  std::vector<Ref> entries;
  for (const au::MemberInfo& mi : object->members()) entries.push_back(memberEntry(m, mi));
  return entries.empty() ? Ref(m.nil) : listOf(m, entries);
}

template <Handler body, const char16_t* entry, const char16_t* exit>
Ref dumpedPlain(Machine& m, Obj* args) {
  return withDumpLines(
      m, [&] { return Text(entry) + u" вход: A=" + printDiag(m, args); }, exit, [&] { return body(m, args); });
}

// Named arrays, because a string literal cannot itself be a template argument.
constexpr char16_t createEntry[] = u"COMCREATEOBJECT", createExit[] = u"comCreateObject:",
                   getEntry[] = u"COMGETOBJECT", getExit[] = u"comGetObject:",
                   destroyEntry[] = u"COMDESTROYOBJECT", destroyExit[] = u"comDestroyObject:",
                   interfaceEntry[] = u"COMINTERFACE", interfaceExit[] = u"comInterface:";

const Binding comBindings[] = {
    {u"COMCREATEOBJECT", dumpedPlain<comCreateObject, createEntry, createExit>},
    {u"COMGETOBJECT", dumpedPlain<comGetObject, getEntry, getExit>},
    {u"COMDESTROYOBJECT", dumpedPlain<comDestroyObject, destroyEntry, destroyExit>},
    {u"COMMETHOD", dumped<methodForm>},
    {u"COMMETHODB", dumped<methodBForm>},
    {u"COMMETHODO", dumped<methodOForm>},
    {u"COMPROPGET", dumped<propGetForm>},
    {u"COMPROPGETB", dumped<propGetBForm>},
    {u"COMPROPGETO", dumped<propGetOForm>},
    {u"COMPROPLET", dumped<propLetForm>},
    {u"COMINTERFACE", dumpedPlain<comInterface, interfaceEntry, interfaceExit>},
};

}  // namespace

// Drops every slot with its object and writes no journal lines, unlike closeAll. A size below 0
// counts as 0, and choose then finds no room.
void ComObjectTable::renew(int size) {
  slots.assign(std::size_t(std::max(size, 0)), ComSlot());
  count = 0;
}

// The lowest free slot comes first: with count 3 and slot 2 free the answer is 2, with none free
// it is 4 if the table has room, else 0. Nothing is reserved until take is called.
int ComObjectTable::choose() const {
  for (int k = 1; k <= count; ++k)
    if (slots[std::size_t(k - 1)].free) return k;
  return count < int(slots.size()) ? count + 1 : 0;
}

void ComObjectTable::take(int k, automation::ObjectRef object, TextView name) {
  slot(k) = ComSlot{std::move(object), Text(name), false};
  // count is the highest slot taken since renew; searches stop there, and freeing a slot does not
  // lower it.
  count = std::max(count, k);
}

int ComObjectTable::find(TextView name) const {
  // Letter case does not matter: xlApp and XLAPP name the same slot.
  const Text key = toUpper(name);
  for (int k = 1; k <= count; ++k) {
    const ComSlot& s = slots[std::size_t(k - 1)];
    if (!s.free && toUpper(s.name) == key) return k;
  }
  return 0;
}

void ComObjectTable::closeAll(Machine& m) {
  for (int k = 1; k <= count; ++k) {
    ComSlot& s = slot(k);
    // A slot without an object is passed over, so a second run writes no second journal line. The
    // name stays in the slot, and a later call by it meets a null object, which comCallValue
    // reports.
    if (!s.object) continue;
    s.object.reset();
    journalClosed(m, ResourceKind::ComObject, s.name);
  }
}

ComObjectTable& comObjectTable(Machine& m) { return m.resource<ComObjectTable>(ResourceSlot::ComObjects); }

Text VarTypeName(int32_t type) { return ascii(au::varTypeName(type)); }

extern const std::span<const Binding> comTable = comBindings;

}  // namespace ql
