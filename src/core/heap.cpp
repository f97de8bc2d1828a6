#include "core/heap.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QL_POISON(p, n) ((void)(p), (void)(n))
#define QL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ql {

namespace {
struct ChunkHeader {
  Heap* heap;
};
// A free slot keeps its header and link readable; the rest is poisoned so
// that a stale pointer into it trips the address sanitizer.
constexpr std::size_t KeptOfFreeSlot = 16;
}  // namespace

SlabPool::~SlabPool() {
  for (char* chunk : chunks_) {
    QL_UNPOISON(chunk, ChunkSize);
    std::free(chunk);
  }
}

Heap* SlabPool::heapOf(const void* p) {
  auto base = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(ChunkSize) - 1);
  return reinterpret_cast<const ChunkHeader*>(base)->heap;
}

void SlabPool::grow() {
  char* chunk = static_cast<char*>(std::aligned_alloc(ChunkSize, ChunkSize));
  if (!chunk) throw std::bad_alloc();
  new (chunk) ChunkHeader{heap_};
  chunks_.push_back(chunk);
  // Link the slots so that the lowest address is handed out first.
  std::size_t last = headerSize() + ((ChunkSize - headerSize()) / slotSize_ - 1) * slotSize_;
  for (std::size_t off = last + slotSize_; off > headerSize();) {
    off -= slotSize_;
    auto* slot = new (chunk + off) FreeSlot();
    slot->next = free_;
    free_ = slot;
    QL_POISON(chunk + off + KeptOfFreeSlot, slotSize_ - KeptOfFreeSlot);
  }
}

void SlabPool::reserve(std::size_t n) {
  const std::size_t perChunk = (ChunkSize - headerSize()) / slotSize_;
  while (chunks_.size() * perChunk < std::size_t(live_) + n) grow();
}

void* SlabPool::take() {
  if (!free_) grow();
  FreeSlot* slot = free_;
  free_ = slot->next;
  QL_UNPOISON(reinterpret_cast<char*>(slot) + KeptOfFreeSlot, slotSize_ - KeptOfFreeSlot);
  ++live_;
  return slot;
}

void SlabPool::give(void* p) {
  auto* slot = new (p) FreeSlot();
  slot->next = free_;
  free_ = slot;
  QL_POISON(static_cast<char*>(p) + KeptOfFreeSlot, slotSize_ - KeptOfFreeSlot);
  --live_;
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

Pair* Heap::newPair(Obj* car, Obj* cdr) {
  retain(car);
  retain(cdr);
  return newPairTaking(car, cdr);
}

Pair* Heap::newPairTaking(Obj* car, Obj* cdr) {
  auto* p = new (pairs_.take()) Pair();
  p->refs = 1;
  p->car = car;
  p->cdr = cdr;
  return p;
}

Atom* Heap::newAtom(Text name, uint32_t cls) {
  auto* a = new (atoms_.take()) Atom();
  a->refs = 1;
  a->storedName = std::move(name);
  a->cls = cls;
  return a;
}

// Inlined into destroy(): it runs once for every object that dies.
[[gnu::always_inline]] inline Obj* Heap::freeOne(Obj* o) {
  if (o->isPair()) {
    Pair* p = asPair(o);
    Obj* rest = p->cdr;
    dropChild(p->car);
    p->~Pair();
    pairs_.give(p);
    return rest && --rest->refs == 0 ? rest : nullptr;
  }
  Atom* a = asAtom(o);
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
