// Hash tables: maps from Lisp objects to Lisp objects, keyed by identity,
// that keep their entries in the order of first insertion. A table is named
// by a HASH atom whose property list (COUNTER n HASHHANDLE s) gives its slot
// in the machine's store of 1000 slots (`HashSlots`). Entries hold counted
// references, so the collector keeps what only a table holds. ResetMachine
// empties every occupied slot; the workspace image writes and rebuilds them.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/flatindex.h"
#include "core/machine.h"

namespace ql {

class HashTable {
 public:
  // The value stored under the key, or nullptr when the key is absent.
  Obj* find(Obj* key) const;
  // Replaces the key's value in its place, or adds the entry at the end.
  void put(Obj* key, Obj* value);
  bool erase(Obj* key);
  void clear();
  std::size_t size() const { return index_.size(); }
  // The keys in entry order.
  std::vector<Ref> keys() const;
  template <class F>
  void forEach(F visit) const {
    for (const Entry& e : entries_)
      if (e.key) visit(e.key.get(), e.value.get());
  }

 private:
  struct Entry {
    Ref key, value;  // an erased entry has no key
  };
  // Keys by identity: the slot gives the key's entry.
  struct Slot {
    Obj* key = nullptr;
    std::size_t entry = 0;
    bool used() const { return key != nullptr; }
    std::size_t hash() const { return reinterpret_cast<std::uintptr_t>(key) >> 3; }
  };
  std::size_t slotOf(Obj* key) const {
    return index_.probe(Slot{key}.hash(), [key](const Slot& s) { return s.key == key; });
  }
  void compact();
  std::vector<Entry> entries_;
  FlatIndex<Slot> index_;
};

class HashSlots : public ResourceOwner {
 public:
  static constexpr int Size = 1000;
  explicit HashSlots(Machine&) {}
  // Slot k (1-based): its table, nullptr when free, and the name of the atom
  // it was last made for (kept after the table goes).
  std::unique_ptr<HashTable>& table(int k) { return tables_[std::size_t(k - 1)]; }
  Text& name(int k) { return names_[std::size_t(k - 1)]; }
  int count = 0;  // the highest slot number used so far
  // Empties every occupied slot, each with its journal line.
  void closeAll(Machine& m) override;

 private:
  std::array<std::unique_ptr<HashTable>, Size> tables_;
  std::array<Text, Size> names_;
};

HashSlots& hashSlots(Machine& m);
// The slot a HASH atom's HASHHANDLE names, 0 when it names none of the store.
int hashHandle(Machine& m, const Atom* a);
// The key under which an object is stored: the absent reference is NIL.
inline Obj* hashKey(Machine& m, Obj* key) { return key ? key : m.nil; }

}  // namespace ql
