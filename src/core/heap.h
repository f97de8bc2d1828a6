// The heap: slab pools of pairs and atoms. Pools hand out fixed-size slots
// from 64 KiB chunks aligned to their size, so any object finds its heap from
// its address; chunks are cut from 2 MB regions, which go back to the system
// between evaluations once nothing in them lives. The pair pool doubles as the registry of all live pairs that
// the collector walks. Freeing is iterative: dropping a list of a million
// pairs does not recurse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "core/object.h"
#include "platform/sanitizer.h"

#if defined(QL_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace ql {

// A free slot keeps its header and link readable; the rest is poisoned under
// the address sanitizer, so that a stale pointer into it trips.
inline void poisonSlot(void* p, std::size_t n) {
#if defined(QL_ADDRESS_SANITIZER)
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}
inline void unpoisonSlot(void* p, std::size_t n) {
#if defined(QL_ADDRESS_SANITIZER)
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

class Heap;
class ObjList;

class SlabPool {
 public:
  static constexpr std::size_t ChunkSize = 64 * 1024;
  // Chunks are cut from regions of this size, which the kernel may back
  // with huge pages: a heap of millions of objects then takes far fewer
  // page faults.
  static constexpr std::size_t RegionSize = 2 * 1024 * 1024;

  SlabPool(Heap* heap, std::size_t slotSize) : heap_(heap), slotSize_(slotSize) {}
  ~SlabPool();
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;

  // Inline: every pair taken and given on the evaluator's path runs them.
  void* take() {
    if (!free_) grow();
    FreeSlot* slot = free_;
    free_ = slot->next;
    unpoisonSlot(reinterpret_cast<char*>(slot) + KeptOfFreeSlot, slotSize_ - KeptOfFreeSlot);
    ++live_;
    return slot;
  }
  void give(void* p) {  // the slot's object is already destroyed
    auto* slot = new (p) FreeSlot();
    slot->next = free_;
    free_ = slot;
    poisonSlot(static_cast<char*>(p) + KeptOfFreeSlot, slotSize_ - KeptOfFreeSlot);
    --live_;
  }
  int32_t live() const { return live_; }
  // Grows the pool until n more objects fit without growing it.
  void reserve(std::size_t n);
  // Gives the regions that hold no live object back to the system, when
  // at least half the pool is free and it grew, or emptied by half, since
  // the last time. Walks every slot then: call it between evaluations.
  void giveBackEmpty() noexcept;
  std::size_t regionCount() const { return regions_.size(); }

  // Calls fn(Obj*) for every live object in the pool.
  template <class F>
  void forEachLive(F&& fn) const {
    for (char* chunk : chunks_)
      for (std::size_t off = headerSize(); off + slotSize_ <= ChunkSize; off += slotSize_) {
        auto* o = reinterpret_cast<Obj*>(chunk + off);
        if (o->kind != Kind::Free) fn(o);
      }
  }

  static Heap* heapOf(const void* p);

 private:
  struct FreeSlot : Obj {
    FreeSlot* next;
    FreeSlot() : Obj(Kind::Free) {}
  };
  static constexpr std::size_t headerSize() { return 64; }
  static constexpr std::size_t KeptOfFreeSlot = 16;
  std::size_t slotsPerChunk() const { return (ChunkSize - headerSize()) / slotSize_; }
  void grow();
  // Puts the chunk's free slots on the free list, its lowest address first.
  void linkFreeSlots(char* chunk);
  bool worthGivingBack() const;
  // Frees the regions of the chunks `empty` marks and drops those chunks.
  void releaseRegions(const std::vector<bool>& empty);
  // Links every free slot of the chunks anew, lowest address first.
  void relinkFree();

  Heap* heap_;
  std::size_t slotSize_;
  std::vector<char*> chunks_;
  std::vector<char*> regions_;
  char* nextChunk_ = nullptr;  // the unused rest of the newest region
  char* regionEnd_ = nullptr;
  FreeSlot* free_ = nullptr;
  int32_t live_ = 0;
  // The pool when it last looked for regions to give back.
  std::size_t chunksAtLastLook_ = 0;
  int32_t liveAtLastLook_ = 0;
};

class Heap {
 public:
  Heap();
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A new pair holding one reference for the caller (use Ref::adopt).
  Pair* newPair(Obj* car = nullptr, Obj* cdr = nullptr) {
    retain(car);
    retain(cdr);
    return newPairTaking(car, cdr);
  }
  // The same, taking over references the caller already counted for car
  // and cdr (for hot paths that would otherwise count up and down again).
  Pair* newPairTaking(Obj* car, Obj* cdr) {
    auto* p = new (pairs_.take()) Pair();
    p->refs = 1;
    p->car.init(car);
    p->cdr.init(cdr);
    return p;
  }
  Atom* newAtom(Text name, uint32_t cls);
  // A FIXED atom of a value, its name spelt when first read. Inline: every
  // new number result is made here.
  Atom* newNumberAtom(int64_t value) {
    Atom* a = newValueAtom(NumCache::Int);
    a->num.i = value;
    return a;
  }
  // A FIXED atom of a value of 19 digits or more, which it takes over
  // (freed with the atom); its name is spelt when first read.
  Atom* newBigAtom(BigValue* value);
  // Room for n more pairs now: a new chunk's pages are touched when it is
  // made, not by the pairs that later fill it.
  void reservePairs(std::size_t n) { pairs_.reserve(n); }

  void destroy(Obj* o);
  // The list asked when a loose atom loses its last reference (objlist.h).
  void watchLooseAtoms(ObjList* list) { looseOwner_ = list; }

  // Between evaluations: both pools give their empty regions back.
  void giveBackEmpty() noexcept {
    pairs_.giveBackEmpty();
    atoms_.giveBackEmpty();
  }
  std::size_t regionCount() const { return pairs_.regionCount() + atoms_.regionCount(); }

  int32_t cellCount() const { return pairs_.live(); }
  int32_t atomCount() const { return atoms_.live(); }
  // From `count` live atoms on, or once the string atoms made from now on
  // have names of `bytes` bytes in all, each new atom sets *signal to 0:
  // the machine's seenTick, which no tick equals, so that the evaluator's
  // next step polls and trims (eval.h: betweenSteps) without a test of its
  // own. Bytes count too: a few thousand long dead strings hold more memory
  // than the atom count would ever let pile up.
  void signalTrimFrom(int32_t count, int64_t bytes, uint32_t* signal) {
    crowdedAt_ = count;
    stringBytesLeft_ = bytes;
    crowdSignal_ = signal;
  }
  bool trimDue() const { return atoms_.live() >= crowdedAt_ || stringBytesLeft_ <= 0; }
  template <class F>
  void forEachPair(F&& fn) const { pairs_.forEachLive(std::forward<F>(fn)); }
  template <class F>
  void forEachAtom(F&& fn) const { atoms_.forEachLive(std::forward<F>(fn)); }

 private:
  // Frees one object; returns its rest when that died too, so a list is
  // freed by a loop rather than through the pending stack.
  Obj* freeOne(Obj* o);
  // A slot for a new atom, raising the signal of signalTrimFrom.
  void* takeAtomSlot() {
    void* slot = atoms_.take();
    if (atoms_.live() >= crowdedAt_) [[unlikely]]
      *crowdSignal_ = 0;
    return slot;
  }
  void countStringBytes(std::size_t chars) {
    stringBytesLeft_ -= int64_t(chars * sizeof(char16_t));
    if (stringBytesLeft_ <= 0) *crowdSignal_ = 0;
  }
  // A FIXED atom whose name is spelt from the value it is about to get.
  Atom* newValueAtom(NumCache cache) {
    auto* a = new (takeAtomSlot()) Atom();
    a->refs = 1;
    a->cls = Cls::Fixed;
    a->numCache = cache;
    a->nameByValue();
    return a;
  }
  void freePair(Pair* p) {
    p->~Pair();
    pairs_.give(p);
  }
  void dropChild(Obj* o) {
    if (o && --o->refs == 0) pending_.push_back(o);
  }

  SlabPool pairs_;
  SlabPool atoms_;
  int32_t crowdedAt_ = INT32_MAX;
  int64_t stringBytesLeft_ = INT64_MAX;
  uint32_t* crowdSignal_ = nullptr;
  ObjList* looseOwner_ = nullptr;
  std::vector<Obj*> pending_;
  bool draining_ = false;
  bool closing_ = false;
};

}  // namespace ql
