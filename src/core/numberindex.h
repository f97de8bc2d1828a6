// The object list's index of number atoms by integer value. Arithmetic
// makes number atoms by the million and most die a step later (a sum
// replaced by the next); in a big index every new value would land on a
// slot out of the cache. So a new loose value first takes the place of its
// value in a small table of recent values, which stays in the cache, and
// moves on to the big index only when that place is wanted while it still
// lives. Beside the big index, a count of its values per bucket of values,
// small enough to stay in the cache too, tells most absent values without
// a probe there. A value is in one of the two tables at most. Both tables
// hold a value's key, a one-to-one mix of its bits: comparing keys compares
// values, and a key tells its own place without being hashed again.
// Values from 0 below DenseSize (loop counters, indexes, sizes) skip all
// this: each has a place of its own in a direct table, so one that lives
// long is neither moved to the big index nor taken out of it again.
#pragma once

#include <cstdint>
#include <utility>

#include "core/flatindex.h"
#include "core/object.h"

namespace ql {

class NumberIndex {
 public:
  static constexpr uint64_t DenseSize = uint64_t(1) << 17;  // 1 MiB of places
  static bool isDense(int64_t value) { return uint64_t(value) < DenseSize; }
  // A value's key. Neighbouring values keep their two low bits and share
  // the rest, so a run of four shares a cache line of slots and a bucket
  // of counts; the runs themselves are spread by a mix that can be undone,
  // so no two values share a key. A dense value's place is the value
  // itself: it is not mixed.
  struct Key {
    int64_t value;
    uint64_t bits;
    Key(int64_t v)  // NOLINT: a value converts where a key is asked
        : value(v), bits(isDense(v) ? 0 : mixRun(uint64_t(v) >> 2) << 2 | (uint64_t(v) & 3)) {}
  };

  // The tables take memory only as values reach them: a program that
  // makes no large numbers pays nothing for them. The dense table takes
  // a huge page, cleared at once: a loop over a range reaches its pages
  // one by one, and a fault for each would cost more.
  NumberIndex() { allocateTables(); }
  ~NumberIndex() { freeTables(); }
  NumberIndex(const NumberIndex&) = delete;
  NumberIndex& operator=(const NumberIndex&) = delete;

  Atom* find(Key key) const;
  // Call before adding an atom: the adds below then allocate nothing.
  void makeRoomForOne() { big_.makeRoomForOne(); }
  // Adds an atom of a value not in the index, straight to the big index
  // (an atom meant to stay) or among the recent values (a loose result).
  void add(Key key, Atom* a);
  void addRecent(Key key, Atom* a);
  // Takes the value out when the index holds it for this atom.
  bool remove(Key key, const Atom* a);
  std::size_t size() const { return big_.size() + recentUsed_ + denseUsed_; }
  void clear();

  // Spreads the 62 bits of a run number: each step is undone by itself or
  // by the multiplier's inverse, so the mix is one-to-one.
  static constexpr uint64_t RunMask = (uint64_t(1) << 62) - 1;
  static constexpr uint64_t RunMultiplier = 0xFF51AFD7ED558CCDull;
  static uint64_t mixRun(uint64_t run) {
    run ^= run >> 31;
    run = (run * RunMultiplier) & RunMask;
    return run ^ (run >> 31);
  }

 private:
  struct Slot {
    uint64_t key = 0;
    Atom* atom = nullptr;
    bool used() const { return atom != nullptr; }
    std::size_t hash() const { return std::size_t(key); }
  };
  static constexpr std::size_t DenseBytes = hugeSize(DenseSize * sizeof(Atom*));  // the dense table's mapping
  static constexpr std::size_t RecentSize = 2048;    // 32 KiB
  static constexpr std::size_t BucketCount = 1 << 16;  // 64 KiB of counts
  static constexpr uint8_t Saturated = 255;  // a count that no longer moves
  static std::size_t recentOf(uint64_t key) { return key & (RecentSize - 1); }
  static std::size_t bucketOf(uint64_t key) { return (key >> 2) & (BucketCount - 1); }
  std::size_t bigSlotOf(uint64_t key) const {
    return big_.probe(key, [key](const Slot& s) { return s.key == key; });
  }
  void addBig(uint64_t key, Atom* a);
  void addDense(int64_t value, Atom* a) {
    dense_[value] = a;
    ++denseUsed_;
  }

  void allocateTables() {
    recent_ = static_cast<Slot*>(allocatePages(RecentSize * sizeof(Slot)));
    counts_ = static_cast<uint8_t*>(allocatePages(BucketCount));
    dense_ = static_cast<Atom**>(allocateHugePages(DenseBytes));
  }
  void freeTables() {
    freePages(std::exchange(recent_, nullptr), RecentSize * sizeof(Slot));
    freePages(std::exchange(counts_, nullptr), BucketCount);
    freePages(std::exchange(dense_, nullptr), DenseBytes);
  }

  Slot* recent_ = nullptr;
  uint8_t* counts_ = nullptr;  // the big index's values per bucket
  Atom** dense_ = nullptr;
  FlatIndex<Slot> big_;
  std::size_t recentUsed_ = 0;
  std::size_t denseUsed_ = 0;
};

inline Atom* NumberIndex::find(Key key) const {
  if (isDense(key.value)) return dense_[key.value];
  const Slot& r = recent_[recentOf(key.bits)];
  if (r.atom && r.key == key.bits) return r.atom;
  if (counts_[bucketOf(key.bits)] == 0) return nullptr;
  const Slot* s = big_.at(bigSlotOf(key.bits));
  return s ? s->atom : nullptr;
}

inline void NumberIndex::addBig(uint64_t key, Atom* a) {
  big_.fill(bigSlotOf(key), Slot{key, a});
  if (uint8_t& n = counts_[bucketOf(key)]; n != Saturated) ++n;
}

inline void NumberIndex::add(Key key, Atom* a) {
  if (isDense(key.value)) return addDense(key.value, a);
  addBig(key.bits, a);
}

inline void NumberIndex::addRecent(Key key, Atom* a) {
  if (isDense(key.value)) return addDense(key.value, a);
  Slot& r = recent_[recentOf(key.bits)];
  if (r.atom) addBig(r.key, r.atom);
  else ++recentUsed_;
  r = Slot{key.bits, a};
}

inline bool NumberIndex::remove(Key key, const Atom* a) {
  if (isDense(key.value)) {
    if (dense_[key.value] != a) return false;
    dense_[key.value] = nullptr;
    --denseUsed_;
    return true;
  }
  Slot& r = recent_[recentOf(key.bits)];
  if (r.atom == a) {
    r = Slot{};
    --recentUsed_;
    return true;
  }
  uint8_t& n = counts_[bucketOf(key.bits)];
  if (n == 0) return false;
  const std::size_t i = bigSlotOf(key.bits);
  if (const Slot* s = big_.at(i); !s || s->atom != a) return false;
  big_.erase(i);
  if (n != Saturated) --n;
  return true;
}

inline void NumberIndex::clear() {
  // With no value left, the tables are zeros already but for counts that
  // stopped moving, which only cost a probe of the empty big index.
  if (size() != 0) {
    // Their pages given back rather than zeros written over untouched ones.
    dropPages(recent_, RecentSize * sizeof(Slot));
    dropPages(counts_, BucketCount);
    dropPages(dense_, DenseBytes);
  }
  big_.clear();
  recentUsed_ = denseUsed_ = 0;
}

}  // namespace ql
