// The heap: slab pools of pairs and atoms. Pools hand out fixed-size slots
// from 64 KiB chunks aligned to their size, so any object finds its heap from
// its address. The pair pool doubles as the registry of all live pairs that
// the collector walks. Freeing is iterative: dropping a list of a million
// pairs does not recurse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/object.h"

namespace ql {

class Heap;

class SlabPool {
 public:
  static constexpr std::size_t ChunkSize = 64 * 1024;

  SlabPool(Heap* heap, std::size_t slotSize) : heap_(heap), slotSize_(slotSize) {}
  ~SlabPool();
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;

  void* take();
  void give(void* slot);  // the slot's object is already destroyed
  int32_t live() const { return live_; }
  // Grows the pool until n more objects fit without growing it.
  void reserve(std::size_t n);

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
  void grow();

  Heap* heap_;
  std::size_t slotSize_;
  std::vector<char*> chunks_;
  FreeSlot* free_ = nullptr;
  int32_t live_ = 0;
};

class Heap {
 public:
  Heap();
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A new pair holding one reference for the caller (use Ref::adopt).
  Pair* newPair(Obj* car = nullptr, Obj* cdr = nullptr);
  // The same, taking over references the caller already counted for car
  // and cdr (for hot paths that would otherwise count up and down again).
  Pair* newPairTaking(Obj* car, Obj* cdr);
  Atom* newAtom(Text name, uint32_t cls);
  // Room for n more pairs now: a new chunk's pages are touched when it is
  // made, not by the pairs that later fill it.
  void reservePairs(std::size_t n) { pairs_.reserve(n); }

  void destroy(Obj* o);

  int32_t cellCount() const { return pairs_.live(); }
  int32_t atomCount() const { return atoms_.live(); }
  template <class F>
  void forEachPair(F&& fn) const { pairs_.forEachLive(std::forward<F>(fn)); }
  template <class F>
  void forEachAtom(F&& fn) const { atoms_.forEachLive(std::forward<F>(fn)); }

 private:
  // Frees one object; returns its rest when that died too, so a list is
  // freed by a loop rather than through the pending stack.
  Obj* freeOne(Obj* o);
  void dropChild(Obj* o) {
    if (o && --o->refs == 0) pending_.push_back(o);
  }

  SlabPool pairs_;
  SlabPool atoms_;
  std::vector<Obj*> pending_;
  bool draining_ = false;
  bool closing_ = false;
};

}  // namespace ql
