#include "core/frames.h"

#include <algorithm>

namespace ql {

void BindStack::grow() {
  const uint32_t capacity = std::max<uint32_t>(256, 2 * capacity_);
  auto moved = std::make_unique<BindSlot[]>(capacity);
  for (uint32_t i = 0; i < top_; ++i) {
    BindSlot& from = slots_[i];
    BindSlot& to = moved[i];
    to = from;
    if (from.binding.cdr == &from.cell) to.binding.cdr = &to.cell;
  }
  slots_ = std::move(moved);
  capacity_ = capacity;
}

}  // namespace ql
