#include "core/heap.h"

#include <sys/mman.h>

#include <cstdlib>

#include "core/convert.h"
#include "core/objlist.h"

namespace ql {

namespace {
struct ChunkHeader {
  Heap* heap;
};
}  // namespace

SlabPool::~SlabPool() {
  for (char* chunk : chunks_) unpoisonSlot(chunk, ChunkSize);
  for (char* region : regions_) std::free(region);
}

Heap* SlabPool::heapOf(const void* p) {
  auto base = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(ChunkSize) - 1);
  return reinterpret_cast<const ChunkHeader*>(base)->heap;
}

void SlabPool::grow() {
  if (nextChunk_ == regionEnd_) {
    char* region = static_cast<char*>(std::aligned_alloc(RegionSize, RegionSize));
    if (!region) throw std::bad_alloc();
    madvise(region, RegionSize, MADV_HUGEPAGE);
    regions_.push_back(region);
    nextChunk_ = region;
    regionEnd_ = region + RegionSize;
  }
  char* chunk = nextChunk_;
  nextChunk_ += ChunkSize;
  new (chunk) ChunkHeader{heap_};
  chunks_.push_back(chunk);
  // Link the slots so that the lowest address is handed out first.
  std::size_t last = headerSize() + ((ChunkSize - headerSize()) / slotSize_ - 1) * slotSize_;
  for (std::size_t off = last + slotSize_; off > headerSize();) {
    off -= slotSize_;
    auto* slot = new (chunk + off) FreeSlot();
    slot->next = free_;
    free_ = slot;
    poisonSlot(chunk + off + KeptOfFreeSlot, slotSize_ - KeptOfFreeSlot);
  }
}

void SlabPool::reserve(std::size_t n) {
  const std::size_t perChunk = (ChunkSize - headerSize()) / slotSize_;
  while (chunks_.size() * perChunk < std::size_t(live_) + n) grow();
}

void destroyObject(Obj* o) { SlabPool::heapOf(o)->destroy(o); }

static_assert(sizeof(Pair) >= 16 && sizeof(Atom) >= 16);

Heap::Heap() : pairs_(this, sizeof(Pair)), atoms_(this, sizeof(Atom)) {}

Heap::~Heap() {
  // Whatever is still alive (cycles, the object list's atoms) goes with the
  // pools; atoms own a name that must be destroyed.
  closing_ = true;
  atoms_.forEachLive([](Obj* o) { asAtom(o)->~Atom(); });
}

Atom* Heap::newAtom(Text name, uint32_t cls) {
  auto* a = new (atoms_.take()) Atom();
  a->refs = 1;
  a->keyword = !name.empty() && name[0] == u':';
  a->nameAs(std::move(name));
  a->cls = cls;
  return a;
}

void Atom::spellName() const {
  name_ = decimalText(num.i);
  nameDeferred_ = false;
}

// Inlined into destroy(): it runs once for every object that dies. A pair
// whose car or cdr dies with it goes on to that one; only when both die
// does one wait on the pending stack.
[[gnu::always_inline]] inline Obj* Heap::freeOne(Obj* o) {
  if (o->isPair()) {
    Pair* p = asPair(o);
    Obj* head = p->car;
    Obj* rest = p->cdr;
    freePair(p);
    const bool headDies = head && --head->refs == 0;
    const bool restDies = rest && --rest->refs == 0;
    if (!headDies) return restDies ? rest : nullptr;
    if (restDies) pending_.push_back(rest);
    return head;
  }
  Atom* a = asAtom(o);
  if (a->loose && looseOwner_->keepsUnreferenced(a)) return nullptr;
  dropChild(a->value);
  dropChild(a->plist);
  dropChild(a->context);
  a->~Atom();
  atoms_.give(a);
  return nullptr;
}

void Heap::destroy(Obj* o) {
  if (closing_) return;
  if (draining_) {
    pending_.push_back(o);
    return;
  }
  draining_ = true;
  while (true) {
    while (o) o = freeOne(o);
    if (pending_.empty()) break;
    o = pending_.back();
    pending_.pop_back();
  }
  draining_ = false;
}

}  // namespace ql
