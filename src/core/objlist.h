// The object list: every atom of the machine, in insertion order, found by
// name. Names compare without letter case, except string atoms, whose name
// begins with a double quote and is matched exactly. The list owns one
// reference to each of its atoms; an atom's name is fixed once it is added.
#pragma once

#include <cstddef>
#include <vector>

#include "core/flatindex.h"
#include "core/heap.h"

namespace ql {

class ObjList {
 public:
  explicit ObjList(Heap& heap) : heap_(heap) {}
  ~ObjList() { clear(); }
  ObjList(const ObjList&) = delete;
  ObjList& operator=(const ObjList&) = delete;

  // The atom stored under the name; a new one with the class when absent.
  Atom* add(TextView name, uint32_t cls);
  // The same for a name known to be decimal digits after an optional "-".
  Atom* addDigits(TextView name, uint32_t cls);
  Atom* find(TextView name) const;
  bool keyExist(TextView name) const { return find(name) != nullptr; }
  Atom* item(std::size_t position) const;  // 1-based
  std::size_t count() const { return index_.size(); }
  void remove(TextView name);
  // Removes many atoms in one pass.
  void removeAll(const std::vector<Atom*>& atoms);
  void clear();

  template <class F>
  void forEach(F&& fn) const {
    for (Atom* a : order_)
      if (a) fn(a);
  }

 private:
  // Slots view the atoms' own names, which never change once interned.
  struct Slot {
    Atom* atom = nullptr;
    std::size_t nameHash = 0;
    bool used() const { return atom != nullptr; }
    std::size_t hash() const { return nameHash; }
  };
  static std::size_t keyHash(TextView name);
  static std::size_t digitsHash(TextView name);
  Atom* addHashed(TextView name, uint32_t cls, std::size_t hash);
  static bool keyEqual(TextView a, TextView b);
  std::size_t slotOf(TextView name, std::size_t hash) const;
  void compact() const;

  Heap& heap_;
  FlatIndex<Slot> index_;
  mutable std::vector<Atom*> order_;  // nullptr where an atom was removed
  mutable std::size_t holes_ = 0;
};

}  // namespace ql
