#include "core/frames.h"

#include "core/pages.h"

namespace ql {

namespace {

// Zeroed memory is an empty slot: its pairs are pairs, and the rest is
// written by the push that takes it.
static_assert(Kind::Pair == Kind{0});

constexpr uint32_t FirstCapacity = 16384;  // 1 MiB of addresses

std::size_t bytesOf(uint32_t slots) { return std::size_t(slots) * sizeof(BindSlot); }

}  // namespace

void SlotPages::operator()(BindSlot* slots) const { freePages(slots, bytes); }

void BindStack::grow() {
  const uint32_t capacity = capacity_ ? 2 * capacity_ : FirstCapacity;
  BindSlot* old = slots_.get();
  void* pages = old ? resizePages(old, bytesOf(capacity_), bytesOf(capacity)) : allocatePages(bytesOf(capacity));
  (void)slots_.release();  // the old mapping is the new one now
  auto* moved = static_cast<BindSlot*>(pages);
  if (old && moved != old)
    for (uint32_t i = 0; i < top_; ++i) {
      BindSlot& s = moved[i];
      if (s.binding.cdr == &old[i].cell) s.binding.cdr.init(&s.cell);
    }
  slots_ = std::unique_ptr<BindSlot[], SlotPages>(moved, SlotPages{bytesOf(capacity)});
  capacity_ = capacity;
}

}  // namespace ql
