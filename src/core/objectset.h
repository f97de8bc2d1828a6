// A set of objects by identity, for the tables that grow with a user's
// program (the atoms of a function body, the variables of a lambda list),
// where a search of a list for each new element would take time in the
// square of its length. The absent reference is never an element.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/flatindex.h"
#include "core/object.h"

namespace ql {

class ObjectSet {
 public:
  ObjectSet() = default;
  ObjectSet(const ObjectSet&) = delete;
  ObjectSet& operator=(const ObjectSet&) = delete;

  std::size_t size() const { return hashed_ ? index_.size() : fewCount_; }
  bool contains(const Obj* o) const {
    if (hashed_) return index_.at(find(o)) != nullptr;
    return std::find(few_, few_ + fewCount_, o) != few_ + fewCount_;
  }
  // True when o was not in the set before.
  bool insert(const Obj* o) {
    if (!o || contains(o)) return false;
    if (!hashed_ && fewCount_ < Few) few_[fewCount_++] = o;
    else {
      if (!hashed_) hashFew();
      put(o);
    }
    return true;
  }
  // True when o was in the set.
  bool erase(const Obj* o) {
    if (!hashed_) {
      const Obj** at = std::find(few_, few_ + fewCount_, o);
      if (at == few_ + fewCount_) return false;
      *at = few_[--fewCount_];
      return true;
    }
    std::size_t i = find(o);
    if (!index_.at(i)) return false;
    index_.erase(i);
    return true;
  }

 private:
  // Up to this many elements a search of an array is quicker than a hash
  // table, which would need memory of its own.
  static constexpr std::size_t Few = 16;
  struct Slot {
    const Obj* obj = nullptr;
    bool used() const { return obj != nullptr; }
    std::size_t hash() const { return mixBits(reinterpret_cast<uintptr_t>(obj)); }
  };
  std::size_t find(const Obj* o) const {
    return index_.probe(Slot{o}.hash(), [&](const Slot& s) { return s.obj == o; });
  }
  void put(const Obj* o) {
    index_.makeRoomForOne();
    index_.fill(find(o), Slot{o});
  }
  void hashFew() {
    for (std::size_t i = 0; i < fewCount_; ++i) put(few_[i]);
    hashed_ = true;
  }

  const Obj* few_[Few];
  std::size_t fewCount_ = 0;
  bool hashed_ = false;  // the elements have outgrown few_ and live in index_
  FlatIndex<Slot> index_;
};

}  // namespace ql
