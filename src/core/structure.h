// Walkers over S-expressions shared by the whole interpreter: protecting a
// structure, deep copying, list length, membership, structural equality and
// the atom collectors behind FUNCTION. Every walker goes iteratively along
// rests and keeps its own stack for first elements, so neither long lists
// nor deep nesting use the C++ stack, and every walker ends on shared and
// cyclic structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/machine.h"
#include "core/objectset.h"

namespace ql {

// A tag bit that a walker sets on the pairs it is inside of (or has seen)
// and clears before it returns; no pair carries it between walks.
constexpr uint8_t WalkMark = 0x40;

// Steps along a chain of rests and notices, by Brent's method, when the
// chain comes back on itself; every pair of the chain is met once at least.
class RestWalk {
 public:
  explicit RestWalk(Obj* list) : at_(list), mark_(list) {}
  // The current pair; nullptr at the end of the chain or once it has cycled.
  Pair* pair() const { return !cycled_ && at_ && at_->isPair() ? asPair(at_) : nullptr; }
  // What ended the chain: its last rest (nullptr, NIL or a dotted atom).
  Obj* end() const { return at_; }
  bool cycled() const { return cycled_; }
  // The length of the cycle, once cycled() holds.
  std::size_t cycleLength() const { return steps_; }
  void next() {
    at_ = asPair(at_)->cdr;
    if (++steps_ == power_ || at_ == mark_) turn();
  }

 private:
  // Brent's cycle test: the mark moves ahead at every power of two.
  void turn() {
    if (at_ == mark_) {
      cycled_ = true;
      return;
    }
    mark_ = at_;
    power_ *= 2;
    steps_ = 0;
  }
  Obj* at_;
  Obj* mark_;
  std::size_t steps_ = 0, power_ = 1;
  bool cycled_ = false;
};

// True when the chain of rests of x comes back on itself. The short lists
// of most calls end before the cycle test is needed.
inline bool IsCircular(Obj* x) {
  Obj* p = x;
  for (int i = 0; i < 16; ++i) {
    if (!p || !p->isPair()) return false;
    p = asPair(p)->cdr;
  }
  RestWalk w(x);
  while (w.pair()) w.next();
  return w.cycled();
}

// The number of distinct pairs along the rests of x: a chain that comes
// back on itself counts the pairs before the cycle and the cycle once.
std::size_t DistinctPairs(Obj* x);

// Calls visit(pair) for each pair along the rests of list, each pair once,
// also round a chain that comes back on itself; a visit that returns false
// ends the walk. The visits must not change the chain.
template <class Visit>
void ForEachPairOnce(Obj* list, Visit visit) {
  Obj* p = list;
  for (std::size_t n = DistinctPairs(list); n > 0 && p && p->isPair(); --n, p = asPair(p)->cdr)
    if (!visit(asPair(p))) return;
}

// Sets the protected bit on every pair of x, each visited once.
void ProtectTree(Machine& m, Obj* x);
// A deep copy: new pairs with the source's tag bits, the very atoms of the
// source. Each pair is copied once: shared parts stay shared in the copy
// and a cycle cycles through the copy's own pairs.
Ref CopyTree(Machine& m, Obj* x);

// CopyTree's walk, kept for copy after copy: its stack and its log of the
// sources' first elements that are pairs stay in memory already touched,
// where a first touch of a page costs as much as copying dozens of pairs.
// A source with an atom first needs no log entry.
class TreeCopier {
 public:
  Ref copy(Machine& m, Obj* x);

 private:
  // A new pair for src, owned by the caller; its fields are filled later.
  Pair* open(Heap& heap, Pair* src);
  // What a copied field holds, counted for it: an atom itself, a pair's copy.
  Obj* link(Heap& heap, Obj* o);
  // Gives every source its first element back and clears the walk marks.
  void restore(Obj* root);
  void restoreRests(Obj* x);

  std::vector<Pair*> pending_;
  std::vector<std::pair<Pair*, Obj*>> pairFirsts_;
};

// -1 for NIL, 0 for another atom, else the number of pairs along the rests
// (a dotted end ends the count; a circular list counts its distinct pairs).
int ListLen(Machine& m, Obj* x);
// True when an element of the list is the very object x.
bool InList(Obj* x, Obj* list);
// Structural equality, atoms by identity and both forms of NIL alike. Where
// the walk over `a` comes back into itself, the two sides are equal only
// when `b` came back to the pair that faced that pair of `a` before.
bool EqualTree(Machine& m, Obj* a, Obj* b);

// The tables FUNCTION fills to find the variables a closure must capture.
// Neither grows beyond SZOST entries; what does not fit sets `overflow`.
struct AtomTables {
  explicit AtomTables(std::size_t capacity) : capacity(capacity) {}
  std::vector<Atom*> bodyAtoms;  // BodyAtomTable: each atom once, in the order met
  std::vector<Obj*> boundNames;  // BoundNameTable: parameters, PROG variables, GO labels
  std::size_t capacity;
  bool overflow = false;
  // The elements of each table, for the test whether one is there.
  ObjectSet metBodyAtoms, metBoundNames;
};

// Adds the atoms of x to bodyAtoms and the variables and labels of its PROG
// and GO forms to boundNames; PROG and GO themselves are not collected.
void CollectBodyAtoms(Machine& m, AtomTables& tables, Obj* x);
// Appends the elements of the holder's first element to boundNames.
void CollectProgVars(AtomTables& tables, Obj* holder);

}  // namespace ql
