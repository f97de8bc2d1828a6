#include "core/globalindex.h"

#include "core/structure.h"

namespace ql {

void GlobalIndex::counted(int length) {
  counted_ = true;
  built_ = false;
  at_ = pairWrites;
  length_ = length;
}

void GlobalIndex::pushed(Pair* binding) {
  at_ = pairWrites;
  ++length_;
  if (!built_) return;
  built_ = false;  // until the binding is in: put may run out of memory
  put(binding->car, binding, true);
  built_ = true;
}

const GlobalIndex::Slot* GlobalIndex::slotOf(Obj* ctx, const Obj* var) {
  if (!built_) build(ctx);
  return slots_.at(slots_.probe(Slot{var}.hash(), [&](const Slot& slot) { return slot.var == var; }));
}

Pair* GlobalIndex::find(Obj* ctx, const Obj* var) {
  const Slot* s = slotOf(ctx, var);
  return s ? s->binding : nullptr;
}

Pair* GlobalIndex::soleBinding(Obj* ctx, const Obj* var) {
  const Slot* s = slotOf(ctx, var);
  return s && s->count == 1 ? s->binding : nullptr;
}

// Newest first, as a search walks: the first binding of a variable is the
// one that stays.
void GlobalIndex::build(Obj* ctx) {
  slots_.clear();
  for (RestWalk walk(ctx); Pair* p = walk.pair(); walk.next()) {
    Obj* b = p->car;
    if (b && b->isPair()) put(asPair(b)->car, asPair(b), false);
  }
  built_ = true;
}

void GlobalIndex::put(const Obj* var, Pair* binding, bool newest) {
  if (!var) return;  // a search never asks for it
  auto same = [&](const Slot& slot) { return slot.var == var; };
  std::size_t i = slots_.probe(Slot{var}.hash(), same);
  if (Slot* s = slots_.at(i)) {
    if (newest) s->binding = binding;
    ++s->count;
    return;
  }
  if (slots_.makeRoomForOne()) i = slots_.probe(Slot{var}.hash(), same);
  slots_.fill(i, Slot{var, binding, 1});
}

}  // namespace ql
