// The global context's length and an index of its bindings (variable →
// its first binding), kept while the context changes only by the pushes
// and pops the index is told of. A program of thousands of globals then
// makes, finds and counts them without a walk of the context each, and a
// call binding a dynamic variable pushes and pops its binding the same
// way. Any other change that may change what a search finds (globalWrites,
// object.h) leaves the index behind; the next whole count (counted) takes
// it up again, and it is built anew the first time a search needs it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/flatindex.h"
#include "core/object.h"

namespace ql {

class GlobalIndex {
 public:
  // Contexts up to this length are searched by a walk.
  static constexpr int WalkedLength = 256;

  // Whether the context has changed only by told pushes since its count.
  bool current() const { return counted_ && at_ == globalWrites; }
  // Whether a search of the current context should ask the index.
  bool serves() const { return current() && length_ > WalkedLength; }
  int length() const { return length_; }
  // The context was counted whole just now: `length` pairs.
  void counted(int length);
  // `binding` was pushed onto the context's head, which current() said
  // was the counted context before the push.
  void pushed(Pair* binding);
  // Whether `binding`, the depth-th binding of a dynamic variable from the
  // head of `ctx` (the current context), can be popped with the binding it
  // hid found again: its push, or the build, remembered that one.
  bool remembersHidden(Obj* ctx, const Pair* binding, int depth);
  // `binding` was taken off the head of the context, current() before.
  void popped(const Pair* binding);
  // A binding found, with its rank: of two bindings, the one of greater
  // rank lies nearer the context's head.
  struct Found {
    Pair* binding = nullptr;
    int64_t rank = 0;
  };
  // The first binding of `var` in `ctx`, the context serves() vouches for.
  Found find(Obj* ctx, const Obj* var);
  // The binding when it is var's only one there, else nullptr.
  Pair* soleBinding(Obj* ctx, const Obj* var);
  // `binding`, its variable's only one, was put back at the head of the
  // context, current() before, which holds the same bindings otherwise.
  void movedToHead(Pair* binding);

 private:
  struct Slot {
    const Obj* var = nullptr;
    Pair* binding = nullptr;
    int64_t rank = 0;
    int count = 0;  // var's bindings in the context
    Pair* lastMet = nullptr;  // while building: var's binding met last
    int64_t lastMetRank = 0;
    bool used() const { return var != nullptr; }
    std::size_t hash() const { return mixBits(reinterpret_cast<uintptr_t>(var)); }
  };
  // What the pop of a binding gives back: the one it hid (none when it
  // bound a dynamic variable with no other binding), at its rank.
  struct Hidden {
    const Pair* pushed;
    int64_t pushedRank;
    Pair* binding;
    int64_t rank;
  };
  void build(Obj* ctx);
  std::size_t probeFor(const Obj* var) const;
  const Slot* slotOf(Obj* ctx, const Obj* var);
  // Counts var's binding in, over an older one when `newest`.
  void put(const Obj* var, Pair* binding, int64_t rank, bool newest);

  FlatIndex<Slot> slots_;
  // The pushes a pop may take back, the newest last; kept while built_.
  std::vector<Hidden> hidden_;
  uint64_t at_ = 0;  // globalWrites when last counted or told
  int length_ = 0;
  bool counted_ = false;
  bool built_ = false;  // the slots hold the counted context's bindings
  int64_t headRank_ = 0;  // the rank of the binding at the context's head
};

}  // namespace ql
