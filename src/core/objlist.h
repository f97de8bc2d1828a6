// The object list: every atom of the machine, in insertion order, found by
// name. Names compare without letter case, except string atoms, whose name
// begins with a double quote and is matched exactly. The list owns one
// reference to each of its atoms; an atom's name is fixed once it is added.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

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
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(TextView k) const;
  };
  struct KeyEq {
    using is_transparent = void;
    bool operator()(TextView a, TextView b) const;
  };
  void compact() const;

  Heap& heap_;
  // Keys view the atoms' own names, which never change once interned.
  std::unordered_map<TextView, Atom*, KeyHash, KeyEq> index_;
  mutable std::vector<Atom*> order_;  // nullptr where an atom was removed
  mutable std::size_t holes_ = 0;
};

}  // namespace ql
