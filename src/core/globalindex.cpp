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
  put(binding->car, binding, ++headRank_, true);
  built_ = true;
}

std::size_t GlobalIndex::probeFor(const Obj* var) const {
  return slots_.probe(Slot{var}.hash(), [&](const Slot& slot) { return slot.var == var; });
}

const GlobalIndex::Slot* GlobalIndex::slotOf(Obj* ctx, const Obj* var) {
  if (!built_) build(ctx);
  return slots_.at(probeFor(var));
}

GlobalIndex::Found GlobalIndex::find(Obj* ctx, const Obj* var) {
  const Slot* s = slotOf(ctx, var);
  return s ? Found{s->binding, s->rank} : Found{};
}

Pair* GlobalIndex::soleBinding(Obj* ctx, const Obj* var) {
  const Slot* s = slotOf(ctx, var);
  return s && s->count == 1 ? s->binding : nullptr;
}

void GlobalIndex::movedToHead(Pair* binding) {
  at_ = pairWrites;
  if (!built_) return;
  if (Slot* s = slots_.at(probeFor(binding->car))) s->rank = ++headRank_;
}

// Newest first, as a search walks: the first binding of a variable is the
// one that stays. Ranks fall from the head, pushes rise above it.
void GlobalIndex::build(Obj* ctx) {
  slots_.clear();
  headRank_ = 0;
  int64_t rank = 0;
  for (RestWalk walk(ctx); Pair* p = walk.pair(); walk.next(), --rank) {
    Obj* b = p->car;
    if (b && b->isPair()) put(asPair(b)->car, asPair(b), rank, false);
  }
  built_ = true;
}

void GlobalIndex::put(const Obj* var, Pair* binding, int64_t rank, bool newest) {
  if (!var) return;  // a search never asks for it
  std::size_t i = probeFor(var);
  if (Slot* s = slots_.at(i)) {
    if (newest) {
      s->binding = binding;
      s->rank = rank;
    }
    ++s->count;
    return;
  }
  if (slots_.makeRoomForOne()) i = probeFor(var);
  slots_.fill(i, Slot{var, binding, rank, 1});
}

}  // namespace ql
