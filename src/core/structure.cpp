#include "core/structure.h"

#include <unordered_map>

namespace ql {

namespace {

bool fresh(const Obj* o) { return o && o->isPair() && !(o->tag & WalkMark); }

// What a visit hands on: the object to walk first, then the second one.
struct Next {
  Obj* first = nullptr;
  Obj* second = nullptr;
};

// Depth-first walk that meets each pair once: onPair(pair) gives what to
// walk on with, onAtom(atom) sees every atom reached.
template <class OnPair, class OnAtom>
void walkOnce(Obj* x, OnPair onPair, OnAtom onAtom) {
  std::vector<Pair*> seen;
  std::vector<Obj*> later;
  for (;;) {
    if (fresh(x)) {
      Pair* p = asPair(x);
      p->tag |= WalkMark;
      seen.push_back(p);
      Next next = onPair(p);
      if (next.second) later.push_back(next.second);
      x = next.first;
      continue;
    }
    if (x && x->isAtom()) onAtom(asAtom(x));
    if (later.empty()) break;
    x = later.back();
    later.pop_back();
  }
  for (Pair* p : seen) p->tag &= uint8_t(~WalkMark);
}

// The pairs a walk is inside of, outermost first, with what each faces:
// the copy made of it, or the pair it is compared with.
struct PathEntry {
  Pair* pair;
  Pair* partner;
};

// A chain of rests being walked: its current pair and partner, and where
// its pairs begin on the path.
struct Chain {
  Pair* pair;
  Pair* partner;
  std::size_t pathStart;
};

class Path {
 public:
  void enter(Pair* p, Pair* partner) {
    p->tag |= WalkMark;
    entries_.push_back({p, partner});
  }
  std::size_t size() const { return entries_.size(); }
  // The partner of a pair on the path.
  Pair* partnerOf(const Obj* p) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->pair == p) return it->partner;
    return nullptr;
  }
  void leaveFrom(std::size_t start) {
    for (std::size_t i = start; i < entries_.size(); ++i) entries_[i].pair->tag &= uint8_t(~WalkMark);
    entries_.resize(start);
  }

 private:
  std::vector<PathEntry> entries_;
};

class Comparer {
 public:
  explicit Comparer(Machine& m) : m_(m) {}

  bool equal(Obj* a, Obj* b) {
    bool result = compare(a, b);
    path_.leaveFrom(0);
    return result;
  }

 private:
  enum class Verdict { Same, Differ, Descend };

  Verdict leaf(Obj* a, Obj* b) const {
    if (m_.isNil(a) || m_.isNil(b)) return m_.isNil(a) && m_.isNil(b) ? Verdict::Same : Verdict::Differ;
    if (a == b) return Verdict::Same;
    if (a->isAtom() || b->isAtom()) return Verdict::Differ;
    if (a->tag & WalkMark) return path_.partnerOf(a) == b ? Verdict::Same : Verdict::Differ;
    return Verdict::Descend;
  }

  bool compare(Obj* a, Obj* b) {
    Verdict v = leaf(a, b);
    if (v != Verdict::Descend) return v == Verdict::Same;
    chains_.push_back({asPair(a), asPair(b), 0});
    path_.enter(asPair(a), asPair(b));
    if (!descend(asPair(a), asPair(b))) return false;
    while (!chains_.empty()) {
      Chain& c = chains_.back();
      Obj* ra = c.pair->cdr;
      Obj* rb = c.partner->cdr;
      v = leaf(ra, rb);
      if (v == Verdict::Differ) return false;
      if (v == Verdict::Same) {
        path_.leaveFrom(c.pathStart);
        chains_.pop_back();
        continue;
      }
      c.pair = asPair(ra);
      c.partner = asPair(rb);
      path_.enter(c.pair, c.partner);
      if (!descend(c.pair, c.partner)) return false;
    }
    return true;
  }

  // Compares the first elements down from a and b, a chain for each pair.
  bool descend(Pair* a, Pair* b) {
    for (;;) {
      Verdict v = leaf(a->car, b->car);
      if (v != Verdict::Descend) return v == Verdict::Same;
      a = asPair(a->car);
      b = asPair(b->car);
      chains_.push_back({a, b, path_.size()});
      path_.enter(a, b);
    }
  }

  Machine& m_;
  Path path_;
  std::vector<Chain> chains_;
};

// Adds x unless `met` has it; a full table only notes the overflow.
template <class T>
void addOnce(std::vector<T>& table, ObjectSet& met, T x, AtomTables& tables) {
  if (met.contains(x)) return;
  if (table.size() >= tables.capacity) {
    tables.overflow = true;
    return;
  }
  table.push_back(x);
  met.insert(x);
}

Obj* restOf(Obj* o) { return o && o->isPair() ? asPair(o)->cdr.get() : nullptr; }
Obj* firstOf(Obj* o) { return o && o->isPair() ? asPair(o)->car.get() : nullptr; }

}  // namespace

void ProtectTree(Machine&, Obj* x) {
  walkOnce(
      x,
      [](Pair* p) {
        p->tag |= Tag::Protected;
        return Next{p->car, p->cdr};
      },
      [](Atom*) {});
}

Ref CopyTree(Machine& m, Obj* x) { return TreeCopier().copy(m, x); }

// Each pair of the source is copied once: a pair met again, through shared
// structure or a cycle, gets the copy already made of it, so the copy has
// the source's shape and the walk takes time linear in its pairs.
Ref TreeCopier::copy(Machine& m, Obj* x) {
  if (!x || x->isAtom()) return x;
  Ref result = Ref::adopt(open(m.heap, asPair(x)));
  while (!pending_.empty()) {
    Pair* src = pending_.back();
    pending_.pop_back();
    Pair* dup = asPair(src->car);
    Obj* car = dup->car;  // the source's own first element, kept there by open
    if (car && car->isPair()) pairFirsts_.push_back({src, car});
    dup->car.init(link(m.heap, car));
    dup->cdr.init(link(m.heap, src->cdr));
  }
  restore(x);
  return result;
}

// A source whose first element is a pair finds it in the log. The others
// hold their copy there, and the copy holds the very atom: they are found
// along the rests from the root and from the logged pairs' elements.
void TreeCopier::restore(Obj* root) {
  for (const auto& [src, car] : pairFirsts_) {
    src->car.init(car);
    src->tag &= uint8_t(~WalkMark);
  }
  restoreRests(root);
  for (const auto& [src, car] : pairFirsts_) {
    restoreRests(car);
    restoreRests(src->cdr);
  }
  pairFirsts_.clear();
}

// The marked pairs along the rests from x, all with an atom first now.
void TreeCopier::restoreRests(Obj* x) {
  while (x && x->isPair() && (x->tag & WalkMark)) {
    Pair* src = asPair(x);
    src->car.init(asPair(src->car)->car);
    src->tag &= uint8_t(~WalkMark);
    x = src->cdr;
  }
}

// Until its fields are filled, src's first element waits in the new pair
// and src points to that pair instead, so a pair met again finds its copy
// without a map. Nothing is searched before restore gives every source
// its own first element back, so these writes are not counted among
// pairWrites: a copy leaves the cached global lookups standing. A copy of
// the global context is no part of it: the global tags stay behind.
Pair* TreeCopier::open(Heap& heap, Pair* src) {
  Pair* dup = heap.newPair();
  dup->tag = src->tag & uint8_t(~Tag::Global);
  dup->car.init(src->car);
  src->car.init(dup);
  src->tag |= WalkMark;
  pending_.push_back(src);
  return dup;
}

Obj* TreeCopier::link(Heap& heap, Obj* o) {
  if (!o || o->isAtom()) {
    retain(o);
    return o;
  }
  if (!(o->tag & WalkMark)) return open(heap, asPair(o));
  Obj* dup = asPair(o)->car;
  retain(dup);
  return dup;
}

std::size_t DistinctPairs(Obj* x) {
  RestWalk walk(x);
  std::size_t count = 0;
  for (; walk.pair(); walk.next()) ++count;
  if (!walk.cycled()) return count;
  // The cycle, and the tail before it: a pointer a cycle ahead meets the
  // one behind where the cycle begins.
  Obj* ahead = x;
  for (std::size_t i = 0; i < walk.cycleLength(); ++i) ahead = asPair(ahead)->cdr;
  std::size_t tail = 0;
  for (Obj* behind = x; behind != ahead; ++tail) {
    behind = asPair(behind)->cdr;
    ahead = asPair(ahead)->cdr;
  }
  return tail + walk.cycleLength();
}

int ListLen(Machine& m, Obj* x) {
  if (m.isNil(x)) return -1;
  if (x->isAtom()) return 0;
  return int(DistinctPairs(x));
}

bool InList(Obj* x, Obj* list) {
  for (RestWalk walk(list); Pair* p = walk.pair(); walk.next())
    if (p->car == x) return true;
  return false;
}

bool EqualTree(Machine& m, Obj* a, Obj* b) { return Comparer(m).equal(a, b); }

void CollectBodyAtoms(Machine& m, AtomTables& tables, Obj* x) {
  Atom* prog = m.objList.find(u"PROG");
  Atom* go = m.objList.find(u"GO");
  walkOnce(
      x,
      [&](Pair* p) -> Next {
        if (p->car && p->car == prog) {
          CollectProgVars(tables, p->cdr);
          return {restOf(p->cdr)};
        }
        if (p->car && p->car == go) {
          if (Obj* label = firstOf(p->cdr)) addOnce(tables.boundNames, tables.metBoundNames, label, tables);
          return {};
        }
        return {p->car, p->cdr};
      },
      [&](Atom* a) { addOnce(tables.bodyAtoms, tables.metBodyAtoms, a, tables); });
}

void CollectProgVars(AtomTables& tables, Obj* holder) {
  for (RestWalk walk(firstOf(holder)); Pair* p = walk.pair(); walk.next()) {
    if (tables.boundNames.size() >= tables.capacity) {
      tables.overflow = true;
      return;
    }
    tables.boundNames.push_back(p->car);
    tables.metBoundNames.insert(p->car);
  }
}

}  // namespace ql
