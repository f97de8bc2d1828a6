#include "core/plist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/handlers.h"
#include "core/numtext.h"
#include "core/structure.h"

namespace ql {

namespace {

struct ClassAtom {
  uint32_t bit;
  const char16_t* name;
};

// In PROPLIST's order. CPLX is last: SPROPL keeps it as an ordinary element.
constexpr ClassAtom classAtoms[] = {
    {Cls::Subr, u"SUBR"},       {Cls::Fsubr, u"FSUBR"},   {Cls::Expr, u"EXPR"},
    {Cls::Fexpr, u"FEXPR"},     {Cls::Macro, u"MACRO"},   {Cls::Apval, u"APVAL"},
    {Cls::Fixed, u"FIXED"},     {Cls::Bits, u"BITS"},     {Cls::String, u"STRING"},
    {Cls::Float, u"FLOAT"},     {Cls::Window, u"WINDOW"}, {Cls::Dialog, u"DIALOG"},
    {Cls::Control, u"CONTROL"}, {Cls::File, u"FILE"},     {Cls::Blob, u"BLOB"},
    {Cls::Com, u"COM"},         {Cls::Hash, u"HASH"},     {Cls::Rational, u"RATIONAL"},
    {Cls::Complex, u"CPLX"}};
constexpr std::span<const ClassAtom> storedByClass{classAtoms, std::size(classAtoms) - 1};

// The elements of a list; false when it ends in an atom other than NIL or
// comes back on itself.
bool listElements(const Machine& m, Obj* list, std::vector<Obj*>& out) {
  RestWalk walk(list);
  for (; Pair* p = walk.pair(); walk.next()) out.push_back(p->car);
  return !walk.cycled() && m.isNil(walk.end());
}

bool contains(const std::vector<Obj*>& elements, const Obj* x) {
  return x && std::find(elements.begin(), elements.end(), x) != elements.end();
}

Obj* valueAfter(const std::vector<Obj*>& elements, const Obj* key) {
  if (!key) return nullptr;
  auto it = std::find(elements.begin(), elements.end(), key);
  return it == elements.end() || it + 1 == elements.end() ? nullptr : *(it + 1);
}

// ---- resource shapes ----

struct KeyAt {
  std::size_t position;  // 1-based
  const char16_t* key;
};

constexpr KeyAt fileKeys[] = {{1, u"FILE"}, {2, u"Fname"}, {4, u"Fhandle"}, {6, u"Fmode"}};
constexpr KeyAt blobKeys[] = {{1, u"BLOB"}, {2, u"Size"}, {4, u"BLOBHANDLE"}};
constexpr KeyAt comKeys[] = {{1, u"COM"}, {2, u"Lib"}, {4, u"ComHandle"}};
constexpr KeyAt windowKeys[] = {{1, u"WINDOW"}, {2, u"Width"},      {4, u"Height"},
                                {6, u"Title"},  {8, u"Backcolor"}, {10, u"Winhandle"}};
constexpr KeyAt dialogKeys[] = {{1, u"DIALOG"}, {2, u"Width"},      {4, u"Height"},
                                {6, u"Title"},  {8, u"BackColor"}, {10, u"DlgHandle"}};
constexpr KeyAt controlKeys[] = {{1, u"CONTROL"},    {2, u"Owner"},      {4, u"Type"},
                                 {6, u"Left"},       {8, u"Top"},        {10, u"Width"},
                                 {12, u"Height"},    {14, u"Font"},      {16, u"Forecolor"},
                                 {18, u"Backcolor"}, {20, u"Text"},      {22, u"Align"}};
constexpr KeyAt valueControlTail[] = {{24, u"Value"}, {26, u"Visible"}};
constexpr KeyAt plainControlTail[] = {{24, u"Visible"}};

bool keysAt(const Machine& m, const std::vector<Obj*>& elements, std::span<const KeyAt> keys) {
  return std::all_of(keys.begin(), keys.end(), [&](const KeyAt& k) {
    Obj* key = m.objList.find(k.key);
    return key && k.position <= elements.size() && elements[k.position - 1] == key;
  });
}

bool shaped(const Machine& m, const std::vector<Obj*>& elements, std::size_t length,
            std::span<const KeyAt> keys) {
  return elements.size() == length && keysAt(m, elements, keys);
}

// Control types 6 and 7 carry a VALUE; the type is read as a number and
// rounded, anything else (no number, a pair) counting as another type.
bool hasValue(Obj* type) {
  if (!type || !type->isAtom()) return false;
  double v = std::nearbyint(ValText(atomText(asAtom(type))));
  return v == 6 || v == 7;
}

bool controlShaped(const Machine& m, const std::vector<Obj*>& elements) {
  if (!keysAt(m, elements, controlKeys)) return false;
  if (elements.size() > 4 && hasValue(elements[4])) return shaped(m, elements, 27, valueControlTail);
  // A button's list carries IMAGE after VISIBLE.
  return shaped(m, elements, 25, plainControlTail) || shaped(m, elements, 27, plainControlTail);
}

bool shapeFits(const Machine& m, const Atom* x, const std::vector<Obj*>& elements) {
  if (x->cls & Cls::File) return shaped(m, elements, 7, fileKeys);
  if (x->cls & Cls::Blob) return shaped(m, elements, 5, blobKeys);
  if (x->cls & Cls::Window) return shaped(m, elements, 11, windowKeys);
  if (x->cls & Cls::Dialog) return shaped(m, elements, 11, dialogKeys);
  if (x->cls & Cls::Control) return controlShaped(m, elements);
  if (x->cls & Cls::Com) return shaped(m, elements, 5, comKeys);
  return !(x->cls & Cls::Hash);
}

// ---- PROPLIST ----

Ref propList(Machine& m, Obj* x) {
  if (x && !x->isAtom()) return m.fail(u"PROPLIST: Аргумент - не атом");
  Atom* a = x ? asAtom(x) : m.nil;
  Ref result = a->plist;
  for (auto c = std::rbegin(classAtoms); c != std::rend(classAtoms); ++c)
    if (a->cls & c->bit) result = m.cons(m.objList.find(c->name), result.get());
  return result;
}

Ref lspPropList(Machine& m, Obj* args) {
  if (m.isNil(args)) {
    // Only the exit line, at the depth as it was.
    Ref failed = m.fail(u"PROPLIST: опущен аргумент");
    if (m.dumpOn) dumpLine(m, u"PROPLIST выход: Рез=" + printDiag(m, failed.get()));
    return failed;
  }
  return withFirstArgDump(m, args, u"PROPLIST", [&] { return propList(m, first(args)); });
}

// ---- SPROPL ----

// The class atoms of a new list must name classes the atom has; they are
// not stored. Gives false on a class atom the atom lacks.
bool storedElements(Machine& m, const Atom* x, const std::vector<Obj*>& given,
                    std::vector<Obj*>& stored) {
  // Each class atom found once, not once for every element.
  std::array<const Obj*, storedByClass.size()> classAtom;
  for (std::size_t i = 0; i < storedByClass.size(); ++i) classAtom[i] = m.objList.find(storedByClass[i].name);
  for (Obj* e : given) {
    auto named = e ? std::find(classAtom.begin(), classAtom.end(), e) : classAtom.end();
    if (named == classAtom.end()) stored.push_back(e);
    else if (!(x->cls & storedByClass[std::size_t(named - classAtom.begin())].bit)) return false;
  }
  return true;
}

// Files, BLOBs and automation objects never change through SPROPL.
Atom* refusedResource(Machine& m, const std::vector<Obj*>& given) {
  if (contains(given, m.objList.find(u"FILE")))
    return m.fail(u"SPROPL: Попытка модификации списка свойств файла");
  if (contains(given, m.objList.find(u"BLOB")))
    return m.fail(u"SPROPL: Попытка модификации списка свойств BLOBa");
  if (contains(given, m.objList.find(u"COM")))
    return m.fail(u"SPROPL: Попытка модификации списка свойств COM-объекта");
  return nullptr;
}

// The same value under `key` in the new list and the atom's current one.
bool keeps(Machine& m, const std::vector<Obj*>& given, const Atom* x, const char16_t* key) {
  Obj* k = m.objList.find(key);
  return valueAfter(given, k) == PlistGet(m, x->plist, k);
}

enum class Applied { NotResource, Done, Refused };

// A window, dialog or control applies its new list through the host, and
// only when its handle (a control's owner and type) stays the same.
Applied applyToResource(Machine& m, Atom* x, Obj* list, const std::vector<Obj*>& given) {
  Host& h = *m.host;
  auto refuse = [&m](const char16_t* message) {
    m.fail(message);
    return Applied::Refused;
  };
  if (contains(given, m.objList.find(u"WINDOW")))
    return keeps(m, given, x, u"WINHANDLE") && h.applyWindowPlist(m, list)
               ? Applied::Done
               : refuse(u"SPROPL: Недопустимая модификация списка свойств графического окна");
  if (contains(given, m.objList.find(u"DIALOG")))
    return keeps(m, given, x, u"DLGHANDLE") && h.applyDialogPlist(list)
               ? Applied::Done
               : refuse(u"SPROPL: Недопустимая модификация списка свойств диалога");
  if (contains(given, m.objList.find(u"CONTROL")))
    return keeps(m, given, x, u"OWNER") && keeps(m, given, x, u"TYPE") &&
                   h.applyControlPlist(list, x)
               ? Applied::Done
               : refuse(u"SPROPL: Недопустимая модификация списка свойств контрола");
  return Applied::NotResource;
}

Ref spropl(Machine& m, Obj* args) {
  if (ListLen(m, args) != 2) return m.fail(u"SPROPL: Длина списка аргументов не равна двум");
  Obj* x = first(args);
  Obj* list = argAt(args, 1);
  if (x && !x->isAtom()) return m.fail(u"SPROPL: Первый аргумент - не атом");
  Atom* a = x ? asAtom(x) : m.nil;
  std::vector<Obj*> given;
  // A dotted or circular list is refused like an atom.
  if (!listElements(m, list, given)) return m.fail(u"SPROPL: Второй аргумент - не список");
  std::vector<Obj*> kept;
  if (!shapeFits(m, a, given) || !storedElements(m, a, given, kept))
    return m.fail(u"SPROPL: Недопустимая модификация списка свойств");
  if (Atom* refusal = refusedResource(m, given)) return refusal;
  Ref stored;
  for (auto e = kept.rbegin(); e != kept.rend(); ++e) stored = m.cons(*e, stored.get());
  Applied resource = applyToResource(m, a, list, given);
  if (resource == Applied::Refused) return m.errState;
  if (resource == Applied::Done) ProtectTree(m, stored.get());
  assign(a->plist, stored.get());
  return stored;
}

Ref lspSpropl(Machine& m, Obj* args) {
  return withTwoPartDump(m, first(args), argAt(args, 1), u"SPROPL",
                         [&] { return spropl(m, args); });
}

const Binding plistBindings[] = {
    {u"PROPLIST", lspPropList},
    {u"SPROPL", lspSpropl},
};

}  // namespace

Obj* PlistGet(const Machine& m, Obj* list, Obj* key) {
  std::vector<Obj*> elements;
  listElements(m, list, elements);
  return valueAfter(elements, key);
}

bool CheckObjPlist(Machine& m, const Atom* x, Obj* list) {
  std::vector<Obj*> elements;
  listElements(m, list, elements);
  return shapeFits(m, x, elements);
}

extern const std::span<const Binding> plistTable = plistBindings;

}  // namespace ql
