// The object list's index of number atoms by integer value. Arithmetic
// makes number atoms by the million and most die a step later (a sum
// replaced by the next); in a big index every new value would land on a
// slot out of the cache. So a new loose value first takes the place of its
// value in a small table of recent values, which stays in the cache, and
// moves on to the big index only when that place is wanted while it still
// lives. Beside the big index, a count of its values per bucket of values,
// small enough to stay in the cache too, tells most absent values without
// a probe there. A value is in one of the two tables at most.
#pragma once

#include <cstdint>
#include <utility>

#include "core/flatindex.h"
#include "core/object.h"

namespace ql {

class NumberIndex {
 public:
  // The tables take memory only as values reach them: a program that
  // makes no large numbers pays nothing for them.
  NumberIndex() { allocateTables(); }
  ~NumberIndex() { freeTables(); }
  NumberIndex(const NumberIndex&) = delete;
  NumberIndex& operator=(const NumberIndex&) = delete;

  Atom* find(int64_t value) const;
  // Call before adding an atom: the adds below then allocate nothing.
  void makeRoomForOne() { big_.makeRoomForOne(); }
  // Adds an atom of a value not in the index, straight to the big index
  // (an atom meant to stay) or among the recent values (a loose result).
  void add(int64_t value, Atom* a);
  void addRecent(int64_t value, Atom* a);
  // Takes the value out when the index holds it for this atom.
  bool remove(int64_t value, const Atom* a);
  std::size_t size() const { return big_.size() + recentUsed_; }
  void clear();

 private:
  struct Slot {
    int64_t value = 0;
    Atom* atom = nullptr;
    bool used() const { return atom != nullptr; }
    std::size_t hash() const { return runHash(uint64_t(value)); }
  };
  static constexpr std::size_t RecentSize = 2048;    // 32 KiB
  static constexpr std::size_t BucketCount = 1 << 16;  // 64 KiB of counts
  static constexpr uint8_t Saturated = 255;  // a count that no longer moves
  static std::size_t recentOf(int64_t v) { return runHash(uint64_t(v)) & (RecentSize - 1); }
  // A run of four values shares a bucket, as it shares slots (runHash).
  static std::size_t bucketOf(int64_t v) { return mixBits(uint64_t(v) >> 2) & (BucketCount - 1); }
  std::size_t bigSlotOf(int64_t v) const {
    return big_.probe(runHash(uint64_t(v)), [v](const Slot& s) { return s.value == v; });
  }

  void allocateTables() {
    recent_ = static_cast<Slot*>(allocatePages(RecentSize * sizeof(Slot)));
    counts_ = static_cast<uint8_t*>(allocatePages(BucketCount));
  }
  void freeTables() {
    freePages(std::exchange(recent_, nullptr), RecentSize * sizeof(Slot));
    freePages(std::exchange(counts_, nullptr), BucketCount);
  }

  Slot* recent_ = nullptr;
  uint8_t* counts_ = nullptr;  // the big index's values per bucket
  FlatIndex<Slot> big_;
  std::size_t recentUsed_ = 0;
};

inline Atom* NumberIndex::find(int64_t value) const {
  const Slot& r = recent_[recentOf(value)];
  if (r.atom && r.value == value) return r.atom;
  if (counts_[bucketOf(value)] == 0) return nullptr;
  const Slot* s = big_.at(bigSlotOf(value));
  return s ? s->atom : nullptr;
}

inline void NumberIndex::add(int64_t value, Atom* a) {
  big_.fill(bigSlotOf(value), Slot{value, a});
  if (uint8_t& n = counts_[bucketOf(value)]; n != Saturated) ++n;
}

inline void NumberIndex::addRecent(int64_t value, Atom* a) {
  Slot& r = recent_[recentOf(value)];
  if (r.atom) add(r.value, r.atom);
  else ++recentUsed_;
  r = Slot{value, a};
}

inline bool NumberIndex::remove(int64_t value, const Atom* a) {
  Slot& r = recent_[recentOf(value)];
  if (r.atom == a) {
    r = Slot{};
    --recentUsed_;
    return true;
  }
  uint8_t& n = counts_[bucketOf(value)];
  if (n == 0) return false;
  const std::size_t i = bigSlotOf(value);
  if (const Slot* s = big_.at(i); !s || s->atom != a) return false;
  big_.erase(i);
  if (n != Saturated) --n;
  return true;
}

inline void NumberIndex::clear() {
  freeTables();  // fresh pages instead of writing zeros over untouched ones
  allocateTables();
  big_.clear();
  recentUsed_ = 0;
}

}  // namespace ql
