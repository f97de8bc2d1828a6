#include "core/globalindex.h"

#include <algorithm>

#include "core/structure.h"

namespace ql {

namespace {

bool isDynamic(const Obj* var) { return var && (var->tag & Tag::Dynamic); }

}  // namespace

void GlobalIndex::counted(int length) {
  counted_ = true;
  built_ = false;
  at_ = globalWrites;
  length_ = length;
}

void GlobalIndex::pushed(Pair* binding) {
  at_ = globalWrites;
  ++length_;
  if (!built_) return;
  built_ = false;  // until the binding is in: put may run out of memory
  const Obj* var = binding->car;
  const int64_t rank = ++headRank_;
  if (const Slot* s = var ? slots_.at(probeFor(var)) : nullptr)
    hidden_.push_back({binding, rank, s->binding, s->rank});
  else if (isDynamic(var))
    hidden_.push_back({binding, rank, nullptr, 0});
  put(var, binding, rank, true);
  built_ = true;
}

bool GlobalIndex::remembersHidden(Obj* ctx, const Pair* binding, int depth) {
  if (!built_) build(ctx);
  return depth < int(hidden_.size()) && hidden_[hidden_.size() - 1 - std::size_t(depth)].pushed == binding;
}

void GlobalIndex::popped(const Pair* binding) {
  at_ = globalWrites;
  --length_;
  if (!built_) return;
  Slot* s = slots_.at(probeFor(binding->car));
  if (!s || hidden_.empty() || hidden_.back().pushed != binding) {
    built_ = false;  // the next search builds the index again
    return;
  }
  s->binding = hidden_.back().binding;
  s->rank = hidden_.back().rank;
  --s->count;
  hidden_.pop_back();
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
  at_ = globalWrites;
  if (!built_) return;
  if (Slot* s = slots_.at(probeFor(binding->car))) s->rank = ++headRank_;
}

// Newest first, as a search walks: the first binding of a variable is the
// one that stays. Ranks fall from the head, pushes rise above it. Each
// binding that hides another, and the oldest binding of a dynamic
// variable, could be popped: what each would give back is remembered.
void GlobalIndex::build(Obj* ctx) {
  slots_.clear();
  hidden_.clear();
  headRank_ = 0;
  int64_t rank = 0;
  for (RestWalk walk(ctx); Pair* p = walk.pair(); walk.next(), --rank) {
    Obj* b = p->car;
    if (b && b->isPair()) put(asPair(b)->car, asPair(b), rank, false);
  }
  slots_.forEach([&](const Slot& s) {
    if (isDynamic(s.var)) hidden_.push_back({s.lastMet, s.lastMetRank, nullptr, 0});
  });
  std::sort(hidden_.begin(), hidden_.end(),
            [](const Hidden& a, const Hidden& b) { return a.pushedRank < b.pushedRank; });
  built_ = true;
}

void GlobalIndex::put(const Obj* var, Pair* binding, int64_t rank, bool newest) {
  if (!var) return;  // a search never asks for it
  std::size_t i = probeFor(var);
  if (Slot* s = slots_.at(i)) {
    if (newest) {
      s->binding = binding;
      s->rank = rank;
    } else {
      hidden_.push_back({s->lastMet, s->lastMetRank, binding, rank});
      s->lastMet = binding;
      s->lastMetRank = rank;
    }
    ++s->count;
    return;
  }
  if (slots_.makeRoomForOne()) i = probeFor(var);
  slots_.fill(i, Slot{var, binding, rank, 1, binding, rank});
}

}  // namespace ql
