/*
 * Implements hash tables for the language's programs, together with the HASH builtins that create,
 * fill, read, walk and destroy them. A table keeps its entries in a vector and an index that maps
 * a key to a position there; the tables themselves sit in numbered slots held by the machine. A
 * program refers to a table through an atom that carries the Hash class flag and a property list
 * of the form (COUNTER n HASHHANDLE k), where k is the slot number. Most builtins check their
 * arguments, go from atom to handle to table, act on it, and then refresh COUNTER if the size may
 * have changed.
 */
#include "text/hash.h"

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/handlers.h"
#include "core/resources.h"
#include "core/structure.h"
#include "numeric/numutil.h"

namespace ql {

// Returns a borrowed pointer, or nullptr for an absent key. A null value stored in the table would
// look the same as an absent key to callers.
Obj* HashTable::find(Obj* key) const {
  const Slot* s = index_.at(slotOf(key));
  return s ? entries_[s->entry].value.get() : nullptr;
}

void HashTable::put(Obj* key, Obj* value) {
  // Room is made before the position is worked out, since a resize could move positions; the same
  // i then serves both the lookup and the fill.
  index_.makeRoomForOne();
  std::size_t i = slotOf(key);
  if (Slot* s = index_.at(i)) {
    // An existing key keeps its place in entries_, so replacing a value does not change the order.
    entries_[s->entry].value = value;
    return;
  }
  index_.fill(i, Slot{key, entries_.size()});
  entries_.push_back({key, value});
}

bool HashTable::erase(Obj* key) {
  std::size_t i = slotOf(key);
  const Slot* s = index_.at(i);
  if (!s) return false;
  Entry gone = std::move(entries_[s->entry]);  // released once the table is consistent
  index_.erase(i);
  // Erasing leaves a hole in entries_, so the vector can outgrow the index. With 10 live keys the
  // limit is 36, and the erase that finds 37 entries compacts; the constant 16 keeps small tables
  // from compacting over and over.
  if (entries_.size() > 2 * index_.size() + 16) compact();
  return true;
}

// Closes the holes while keeping the order of live entries. Each index slot is looked up by key
// and given its new position before the entry is moved out, because the move empties the key the
// lookup needs.
void HashTable::compact() {
  std::vector<Entry> kept;
  kept.reserve(index_.size());
  for (Entry& e : entries_)
    if (e.key) {
      index_.at(slotOf(e.key.get()))->entry = kept.size();
      kept.push_back(std::move(e));
    }
  entries_ = std::move(kept);
  index_.shrinkToFit();
}

void HashTable::clear() {
  // The old entries are held in a local until return, so their values are released only when the
  // table is already empty.
  std::vector<Entry> gone = std::move(entries_);
  entries_.clear();
  index_.clear();
}

// The result holds references, so a caller can walk it while the table itself is being changed, as
// HASHMAP does.
std::vector<Ref> HashTable::keys() const {
  std::vector<Ref> out;
  out.reserve(index_.size());
  forEach([&](Obj* key, Obj*) { out.emplace_back(key); });
  return out;
}

// Goes through the full range of slots and empties each before journalling it. The atoms are not
// touched: one may keep its Hash flag and handle, and tableOf then gives nullptr for it.
void HashSlots::closeAll(Machine& m) {
  for (int k = 1; k <= Size; ++k)
    if (auto gone = std::move(table(k))) journalClosed(m, ResourceKind::HashTable, name(k));
}

HashSlots& hashSlots(Machine& m) { return m.resource<HashSlots>(ResourceSlot::HashTables); }

// Reads the fourth element of the property list, k in (COUNTER n HASHHANDLE k). Anything that is
// not a number from 1 to Size gives 0, which callers take as no table.
int hashHandle(Machine& m, const Atom* a) {
  Obj* s = argAt(a->plist, 3);
  if (!s || !s->isAtom()) return 0;
  // The handle HASHCREATE gave carries its value: no need to read its name.
  if (const Atom* h = asAtom(s); h->cls == Cls::Fixed && h->numCache == NumCache::Int)
    return h->num.i >= 1 && h->num.i <= HashSlots::Size ? int(h->num.i) : 0;
  int16_t k = StrToInt(m, asAtom(s)->storedName());
  // A name that does not convert means no handle, not a program error, so the flag is cleared
  // here.
  if (m.errFlag) {
    m.errFlag = false;
    return 0;
  }
  return k >= 1 && k <= HashSlots::Size ? k : 0;
}

namespace {

// The error texts of one builtin and its exact argument count n. An empty argument list is
// reported with noArgs before the count is compared.
struct Checks {
  const char16_t* noArgs;
  const char16_t* count;
  int n;
  const char16_t* notAtom;
};

// The first argument after the checks every hash builtin begins with;
// nullptr after failing.
Atom* firstArg(Machine& m, Obj* args, const Checks& c) {
  if (m.isNil(args)) return m.fail(c.noArgs), nullptr;
  if (ArgCount(m, args) != c.n) return m.fail(c.count), nullptr;
  Obj* x = first(args);
  if (!isAtomArg(x)) return m.fail(c.notAtom), nullptr;
  // A null argument that passes the atom test stands for NIL.
  return x ? asAtom(x) : m.nil;
}

// The class flag is tested first, so the property list of an ordinary atom is never read as a
// handle.
HashTable* tableOf(Machine& m, const Atom* a) {
  if (!(a->cls & Cls::Hash)) return nullptr;
  int k = hashHandle(m, a);
  return k ? hashSlots(m).table(k).get() : nullptr;
}

// The checks, then the table of the first argument; nullptr after failing.
HashTable* checkedTable(Machine& m, Obj* args, const Checks& c, Atom*& a) {
  a = firstArg(m, args, c);
  if (!a) return nullptr;
  HashTable* t = tableOf(m, a);
  if (!t) m.fail(u"Символ " + a->storedName() + u" - не HASH-таблица");
  return t;
}

// COUNTER's value, replaced in its protected list.
void setCounter(Machine& m, Atom* a, std::size_t n) {
  // The cell after the COUNTER name holds the number. A list too short to have it is left alone;
  // the table's own size stays the true count.
  Obj* cell = rest(a->plist);
  if (cell && cell->isPair()) assignCar(asPair(cell), MakeFixed(m, int64_t(n)));
}

Ref twoList(Machine& m, Obj* a, Obj* b) { return m.cons(a, m.cons(b, nullptr).get()); }

// HASHGET's value: (value T) for a key the table holds, else (NIL NIL).
Ref foundEntry(Machine& m, const HashTable* t, Obj* key) {
  Obj* value = t->find(hashKey(m, key));
  return value ? twoList(m, value, m.t) : twoList(m, m.nil, m.nil);
}

Ref hashCreate(Machine& m, Obj* args) {
  Atom* a = firstArg(m, args,
                     {u"hashCreate: опущены аргументы", u"hashCreate: аргументов должно быть ровно 1", 1,
                      u"hashCreate: первый аргумент должен быть атомом"});
  if (!a) return m.errState;
  if (a->cls & Cls::Hash) return m.fail(u"HASH " + a->storedName() + u" уже существует");
  if (a->cls) return m.fail(u"hashCreate: недопустимый флаг у первого аргумента");
  if (!m.isNil(a->plist)) m.noteText = u"hashCreate: список свойств атома " + a->storedName() + u" будет очищен";
  HashSlots& slots = hashSlots(m);
  // Takes the lowest empty slot, or the one after count. With count 3 and slot 2 empty, k is 2 and
  // count stays 3; with all three in use, k and count become 4. The limit is checked before the
  // atom is changed, so a failure leaves it as it was.
  int k = 1;
  while (k <= slots.count && slots.table(k)) ++k;
  if (k > HashSlots::Size) return m.fail(u"hashCreate: Превышено максимальное к-во HASH");
  slots.count = std::max(slots.count, k);
  a->cls = Cls::Hash;
  slots.table(k) = std::make_unique<HashTable>();
  slots.name(k) = a->storedName();
  // The order of this list is relied on elsewhere: setCounter expects the number second and
  // hashHandle expects the handle fourth.
  Ref plist = m.cons(MakeAtom(m, u"COUNTER"),
                     m.cons(MakeFixed(m, 0), twoList(m, MakeAtom(m, u"HASHHANDLE"), MakeFixed(m, k)).get()).get());
  ProtectTree(m, plist.get());
  assign(a->plist, plist.get());
  return Ref(a);
}

Ref hashPut(Machine& m, Obj* args) {
  Atom* a;
  HashTable* t = checkedTable(m, args,
                              {u"hashPut: опущены аргументы", u"hashPut: аргументов должно быть ровно 3", 3,
                               u"hashPut: первый аргумент должен быть атомом"},
                              a);
  if (!t) return m.errState;
  // The value goes through hashKey just as the key does, and the result shows that converted
  // value.
  Obj* value = hashKey(m, argAt(args, 2));
  t->put(hashKey(m, argAt(args, 1)), value);
  setCounter(m, a, t->size());
  return twoList(m, value, m.t);
}

Ref hashGet(Machine& m, Obj* args) {
  Atom* a;
  HashTable* t = checkedTable(m, args,
                              {u"hashGet: опущены аргументы", u"hashGet: аргументов должно быть ровно 2", 2,
                               u"hashGet: первый аргумент должен быть атомом"},
                              a);
  if (!t) return m.errState;
  return foundEntry(m, t, argAt(args, 1));
}

// HASHGET's usual call, from its values: a table's atom first; anything
// else takes the handler, which has the message.
bool hashGetOf(Machine& m, Obj* const* args, Ref& result) {
  // Returning false reports nothing by itself; it sends the call to hashGet, which repeats the
  // checks and sets the error.
  HashTable* t = args[0] && args[0]->isAtom() ? tableOf(m, asAtom(args[0])) : nullptr;
  if (!t) return false;
  result = foundEntry(m, t, args[1]);
  return true;
}

Ref hashKeyExist(Machine& m, Obj* args) {
  Atom* a;
  HashTable* t = checkedTable(m, args,
                              {u"hashKeyExist: опущены аргументы", u"hashKeyExist: аргументов должно быть ровно 2", 2,
                               u"hashKeyExist: первый аргумент должен быть атомом"},
                              a);
  if (!t) return m.errState;
  return truth(m, t->find(hashKey(m, argAt(args, 1))) != nullptr);
}

Ref hashErase(Machine& m, Obj* args) {
  Atom* a;
  HashTable* t = checkedTable(m, args,
                              {u"hashErase: опущены аргументы", u"hashErase: аргументов должно быть ровно 2", 2,
                               u"hashErase: первый аргумент должен быть атомом"},
                              a);
  if (!t) return m.errState;
  // A missing key gives NIL, not an error, and COUNTER needs no update.
  if (!t->erase(hashKey(m, argAt(args, 1)))) return m.nil;
  setCounter(m, a, t->size());
  return m.t;
}

Ref hashCount(Machine& m, Obj* args) {
  Atom* a;
  HashTable* t = checkedTable(m, args,
                              {u"hashCount: опущен аргумент", u"hashCount: аргументов должно быть ровно 1", 1,
                               u"hashCount: аргумент должен быть атомом"},
                              a);
  if (!t) return m.errState;
  // Also rewrites COUNTER, so the property list agrees with the returned size.
  setCounter(m, a, t->size());
  return MakeFixed(m, int64_t(t->size()));
}

Ref hashClear(Machine& m, Obj* args) {
  Atom* a;
  HashTable* t = checkedTable(m, args,
                              {u"hashClear: опущен аргумент", u"hashClear: аргументов должно быть ровно 1", 1,
                               u"hashClear: первый аргумент должен быть атомом"},
                              a);
  if (!t) return m.errState;
  // The table stays in its slot, so the atom's handle remains good and it can be filled again.
  t->clear();
  setCounter(m, a, 0);
  return Ref(a);
}

// Calls the function of HASHMAP with (key value): a defined atom, a LAMBDA
// form or a closure; any other list is skipped. The lexical context is
// restored afterwards.
void callWithEntry(Machine& m, Obj* fn, Obj* entry) {
  LexScope scope(m);
  if (isAtomArg(fn)) {
    Atom* f = fn ? asAtom(fn) : m.nil;
    enterLexContext(m, f->context);
    EVLAM(m, f->value, entry, nullptr);
  } else if (first(fn) == m.lambda) {
    EVLAM(m, rest(fn), entry, nullptr);
  } else if (first(fn) == m.closure) {
    // A closure comes in two shapes. If its second element is an atom, the context is the third
    // element and the atom's value is run; otherwise the context is the fourth, and Apply_ gets
    // the whole closure with its arguments quoted.
    Obj* named = argAt(fn, 1);
    if (isAtomArg(named)) {
      enterLexContext(m, argAt(fn, 2));
      EVLAM(m, named ? asAtom(named)->value : nullptr, entry, nullptr);
    } else {
      enterLexContext(m, argAt(fn, 3));
      Apply_(m, fn, quotedArgs(m, entry).get());
    }
  }
}

Ref hashMap(Machine& m, Obj* args) {
  Atom* a;
  HashTable* t = checkedTable(m, args,
                              {u"hashMap: опущены аргументы", u"hashMap: аргументов должно быть ровно 2", 2,
                               u"hashMap: первый аргумент должен быть атомом"},
                              a);
  if (!t) return m.errState;
  // The handle is read once, before any call, so later changes to the atom's property list do not
  // affect the walk.
  const int k = hashHandle(m, a);
  HashSlots& slots = hashSlots(m);
  Obj* fn = argAt(args, 1);
  // Walks a snapshot of the keys, because the called function may change the table. Keys added
  // meanwhile are not visited, erased ones are skipped, and a changed value is seen in its new
  // form.
  for (const Ref& key : t->keys()) {
    // The table is fetched again for each key: the function may have destroyed it, which would
    // leave t dangling.
    HashTable* now = slots.table(k).get();
    if (!now) break;
    Obj* value = now->find(key.get());
    if (!value) continue;
    callWithEntry(m, fn, twoList(m, key.get(), value).get());
    // The flags are tested after each call so that an error, break or stop ends the walk at once.
    // An error keeps its own text behind the prefix; the other two replace the text.
    if (m.errFlag) {
      m.errText = u"Внутри hashMap: " + m.errText;
      return m.errState;
    }
    if (m.brkFlag) {
      m.errText = u"Внутри hashMap: выполнение прервано";
      return m.brkState;
    }
    if (m.stopFlag) {
      m.errText = u"Внутри hashMap: выполнение остановлено";
      return m.stopState;
    }
  }
  // The result is the size after the walk, not the number of calls made, and 0 if the table is
  // gone.
  HashTable* now = slots.table(k).get();
  return MakeFixed(m, now ? int64_t(now->size()) : 0);
}

// The table is found by its handle, as everywhere else: a name search could
// meet a stale name and destroy another table.
Ref hashDestroy(Machine& m, Obj* args) {
  Atom* a = firstArg(m, args,
                     {u"hashDestroy: опущен аргумент", u"hashDestroy: аргумент должен быть ровно 1", 1,
                      u"hashDestroy: аргумент должен быть атомом"});
  if (!a) return m.errState;
  if (!(a->cls & Cls::Hash)) return m.fail(u"Символ " + a->storedName() + u" не есть HASH-таблица");
  // The slot is emptied first and the table is freed at the end of this statement. A handle of 0
  // skips this, yet the atom is still reset below, so an atom whose table has already gone can be
  // made ordinary again.
  if (int k = hashHandle(m, a)) auto gone = std::move(hashSlots(m).table(k));
  assign(a->plist, nullptr);
  // With the flag and property list cleared, HASHCREATE accepts the atom again.
  a->cls = 0;
  return m.t;
}

// HASHGET alone has a second, direct route; the 2 matches the two values hashGetOf reads.
const Binding hashBindings[] = {
    {u"HASHCREATE", hashCreate, u"HASHCREATE"},
    {u"HASHPUT", hashPut, u"HASHPUT"},
    {u"HASHGET", hashGet, u"HASHGET", {hashGetOf, 2}},
    {u"HASHKEYEXIST", hashKeyExist, u"HASHKEYEXIST"},
    {u"HASHERASE", hashErase, u"HASHERASE"},
    {u"HASHCOUNT", hashCount, u"HASHCOUNT"},
    {u"HASHCLEAR", hashClear, u"HASHCLEAR"},
    {u"HASHMAP", hashMap, u"HASHMAP"},
    {u"HASHDESTROY", hashDestroy, u"HASHDESTROY"},
};

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other sources link to
// this span.
extern const std::span<const Binding> hashTable = hashBindings;

}  // namespace ql
