// An open-addressing hash index for tables of millions of entries: one
// array of small slots, linear probing, at most half full, and removal by
// shifting the rest of a probe run back, so no slot is ever a tombstone.
// A Slot is a plain struct whose value-initialised form is empty, with
// `bool used() const` and `std::size_t hash() const`; the low bits of the
// hash choose the slot, so a hash that keeps neighbours together (object
// addresses) keeps their slots together too.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "core/pages.h"

namespace ql {

// Spreads a hash's bits into its low ones, which choose the slot.
inline uint64_t mixBits(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

template <class Slot>
class FlatIndex {
  static_assert(std::is_trivially_copyable_v<Slot>, "slots start as zero bytes");

 public:
  FlatIndex() = default;
  ~FlatIndex() { clear(); }
  FlatIndex(const FlatIndex&) = delete;
  FlatIndex& operator=(const FlatIndex&) = delete;

  std::size_t size() const { return used_; }

  // The position of the slot for which same(slot) holds, or of the empty
  // slot where such a slot would go. Before filling that slot, call
  // makeRoomForOne(), and probe again when it grew the index.
  template <class Same>
  std::size_t probe(std::size_t hash, Same same) const {
    if (capacity_ == 0) return NoSlot;
    std::size_t mask = capacity_ - 1;
    for (std::size_t i = home(hash);; i = (i + 1) & mask)
      if (!slots_[i].used() || same(slots_[i])) return i;
  }
  static constexpr std::size_t NoSlot = std::size_t(-1);
  // The slot at a probed position; nullptr for NoSlot or an empty slot.
  Slot* at(std::size_t i) {
    return i != NoSlot && slots_[i].used() ? &slots_[i] : nullptr;
  }
  const Slot* at(std::size_t i) const {
    return i != NoSlot && slots_[i].used() ? &slots_[i] : nullptr;
  }
  template <class Visit>
  void forEach(Visit visit) {
    for (std::size_t i = 0; i < capacity_; ++i)
      if (slots_[i].used()) visit(slots_[i]);
  }
  void fill(std::size_t i, const Slot& s) {
    slots_[i] = s;
    ++used_;
  }
  // True when the index grew, which moves every slot.
  bool makeRoomForOne() {
    if (2 * (used_ + 1) <= capacity_) return false;
    rehash(std::max<std::size_t>(64, 2 * capacity_));
    return true;
  }
  void erase(std::size_t i) {
    std::size_t mask = capacity_ - 1;
    for (std::size_t j = (i + 1) & mask; slots_[j].used(); j = (j + 1) & mask) {
      // A slot moves back into the hole unless its home lies cyclically in (i, j].
      if (((j - home(slots_[j].hash())) & mask) >= ((j - i) & mask)) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = Slot{};
    --used_;
  }
  // Gives back memory once most entries have gone.
  // Never throws: without room for the smaller table the larger one serves,
  // so a removal that ends in the shrink is never cut short.
  void shrinkToFit() noexcept {
    if (capacity_ <= 64 || 8 * used_ >= capacity_) return;
    try {
      rehash(std::max<std::size_t>(64, std::bit_ceil(4 * used_)));
    } catch (const std::bad_alloc&) {
    }
  }
  void clear() {
    if (slots_) freeZeroed(slots_, capacity_ * sizeof(Slot));
    slots_ = nullptr;
    capacity_ = used_ = 0;
  }

 private:
  std::size_t home(std::size_t hash) const { return hash & (capacity_ - 1); }
  void rehash(std::size_t capacity) {
    Slot* old = slots_;
    std::size_t oldCapacity = capacity_;
    slots_ = static_cast<Slot*>(allocateZeroed(capacity * sizeof(Slot)));
    capacity_ = capacity;
    std::size_t mask = capacity - 1;
    for (std::size_t k = 0; k < oldCapacity; ++k) {
      if (!old[k].used()) continue;
      std::size_t i = home(old[k].hash());
      while (slots_[i].used()) i = (i + 1) & mask;
      slots_[i] = old[k];
    }
    if (old) freeZeroed(old, oldCapacity * sizeof(Slot));
  }

  Slot* slots_ = nullptr;
  std::size_t capacity_ = 0;  // a power of two, or 0
  std::size_t used_ = 0;
};

}  // namespace ql
