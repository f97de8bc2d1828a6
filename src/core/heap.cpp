#include "core/heap.h"

#include <algorithm>
#include <cstdint>

#if defined(QL_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/bignum.h"
#include "core/convert.h"
#include "core/objlist.h"
#include "core/pages.h"

namespace ql {

namespace {
struct ChunkHeader {
  Heap* heap;
};

static_assert(SlabPool::RegionSize == HugePageSize);

// A region of RegionSize bytes aligned to its size, in huge pages, mapped
// straight from the kernel so that giving it back returns its pages and
// its addresses.
char* mapRegion(std::size_t size) {
  auto* region = static_cast<char*>(allocateHugePages(size));
#if defined(QL_ADDRESS_SANITIZER)
  // The leak checker scans only the heap it knows: the atoms here hold the
  // only pointers to their names.
  __lsan_register_root_region(region, size);
#endif
  return region;
}

void unmapRegion(char* region, std::size_t size) {
  unpoisonSlot(region, size);
#if defined(QL_ADDRESS_SANITIZER)
  __lsan_unregister_root_region(region, size);
#endif
  freePages(region, size);
}

char* regionOf(const char* chunk, std::size_t size) {
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(chunk) & ~(uintptr_t(size) - 1));
}

}  // namespace

SlabPool::~SlabPool() {
  for (char* region : regions_) unmapRegion(region, RegionSize);
}

Heap* SlabPool::heapOf(const void* p) {
  auto base = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(ChunkSize) - 1);
  return reinterpret_cast<const ChunkHeader*>(base)->heap;
}

void SlabPool::grow() {
  chunks_.reserve(chunks_.size() + 1);  // before the chunk is cut: nothing to undo
  if (nextChunk_ == regionEnd_) {
    regions_.reserve(regions_.size() + 1);  // before the mapping: nothing to undo
    char* region = mapRegion(RegionSize);
    regions_.push_back(region);
    nextChunk_ = region;
    regionEnd_ = region + RegionSize;
  }
  char* chunk = nextChunk_;
  nextChunk_ += ChunkSize;
  new (chunk) ChunkHeader{heap_};
  chunks_.push_back(chunk);
  for (std::size_t off = headerSize(); off + slotSize_ <= ChunkSize; off += slotSize_) {
    new (chunk + off) FreeSlot();
    poisonSlot(chunk + off + KeptOfFreeSlot, slotSize_ - KeptOfFreeSlot);
  }
  linkFreeSlots(chunk);
}

void SlabPool::linkFreeSlots(char* chunk) {
  const std::size_t last = headerSize() + (slotsPerChunk() - 1) * slotSize_;
  for (std::size_t off = last + slotSize_; off > headerSize();) {
    off -= slotSize_;
    auto* slot = reinterpret_cast<FreeSlot*>(chunk + off);
    if (slot->kind != Kind::Free) continue;
    slot->next = free_;
    free_ = slot;
  }
}

void SlabPool::reserve(std::size_t n) {
  while (chunks_.size() * slotsPerChunk() < std::size_t(live_) + n) grow();
}

bool SlabPool::worthGivingBack() const {
  const std::size_t capacity = chunks_.size() * slotsPerChunk();
  const std::size_t free = capacity - std::size_t(live_);
  const bool changed = chunks_.size() > chunksAtLastLook_ || 2 * live_ < liveAtLastLook_;
  return changed && 2 * free >= capacity && free * slotSize_ >= RegionSize;
}

void SlabPool::giveBackEmpty() noexcept {
  if (!worthGivingBack()) return;
  chunksAtLastLook_ = chunks_.size();
  liveAtLastLook_ = live_;
  try {
    std::vector<bool> empty(chunks_.size(), true);
    for (std::size_t i = 0; i < chunks_.size(); ++i)
      for (std::size_t off = headerSize(); off + slotSize_ <= ChunkSize && empty[i]; off += slotSize_)
        if (reinterpret_cast<Obj*>(chunks_[i] + off)->kind != Kind::Free) empty[i] = false;
    releaseRegions(empty);  // changes nothing before its allocations are made
  } catch (const std::bad_alloc&) {
    return;  // giving back waits for a time with room to look
  }
  relinkFree();
  chunksAtLastLook_ = chunks_.size();
}

void SlabPool::releaseRegions(const std::vector<bool>& empty) {
  std::vector<char*> busy;  // regions with a chunk in use
  for (std::size_t i = 0; i < chunks_.size(); ++i)
    if (!empty[i]) busy.push_back(regionOf(chunks_[i], RegionSize));
  std::sort(busy.begin(), busy.end());
  auto inUse = [&](char* region) { return std::binary_search(busy.begin(), busy.end(), region); };
  std::erase_if(chunks_, [&](char* chunk) { return !inUse(regionOf(chunk, RegionSize)); });
  std::erase_if(regions_, [&](char* region) {
    if (inUse(region)) return false;
    if (nextChunk_ && regionOf(nextChunk_ - 1, RegionSize) == region) nextChunk_ = regionEnd_ = nullptr;
    unmapRegion(region, RegionSize);
    return true;
  });
}

void SlabPool::relinkFree() {
  free_ = nullptr;
  for (std::size_t i = chunks_.size(); i-- > 0;) linkFreeSlots(chunks_[i]);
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
  auto* a = new (takeAtomSlot()) Atom();
  a->refs = 1;
  a->keyword = !name.empty() && name[0] == u':';
  a->nameAs(std::move(name));
  a->cls = cls;
  if (cls & Cls::String) countStringBytes(a->storedName().size());
  return a;
}

Atom* Heap::newBigAtom(BigValue* value) {
  Atom* a;
  try {
    a = newValueAtom(NumCache::Big);
  } catch (...) {
    freeBigValue(value);
    throw;
  }
  a->num.big = value;
  return a;
}

void Atom::spellName() const {
  name_ = numCache == NumCache::Big ? bigText(num.big->v) : decimalText(num.i);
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
