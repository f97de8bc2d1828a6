#include "core/gc.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <vector>

#include "core/builtins.h"
#include "core/convert.h"
#include "core/memguard.h"
#include "platform/failures.h"

namespace ql {

namespace {

void setMark(Obj* x, int mode) {
  if (mode) x->tag |= Tag::Mark;
  else x->tag &= uint8_t(~Tag::Mark);
}

}  // namespace

void MarkTree(Machine& m, Obj* x, int mode) {
  // Walk along rests; first elements that are pairs wait on the stack, atoms
  // are marked where they are met, so a long list of atoms needs no stack.
  std::vector<Obj*> pending;
  while (true) {
    while (x) {
      if (x->isAtom()) {
        setMark(x, mode);
        break;
      }
      bool marked = x->tag & Tag::Mark;
      if (mode && marked) {
        m.cycleFlag = true;
        break;
      }
      if (!mode && !marked) break;
      setMark(x, mode);
      if (Obj* car = asPair(x)->car; car && car->isAtom()) setMark(car, mode);
      else if (car) pending.push_back(car);
      x = asPair(x)->cdr;
    }
    if (pending.empty()) return;
    x = pending.back();
    pending.pop_back();
  }
}

namespace {

void markRoots(Machine& m) {
  m.objList.forEach([&m](Atom* a) {
    MarkTree(m, a->value, 1);
    MarkTree(m, a->plist, 1);
    MarkTree(m, a->context, 1);
  });
  MarkTree(m, m.lexTail.get(), 1);
  m.frames.forEachHeld([&m](Obj* o) { MarkTree(m, o, 1); });
  MarkTree(m, m.globCtx.get(), 1);
  MarkTree(m, m.labelsCtx.get(), 1);
  MarkTree(m, m.iterCtx.get(), 1);
  MarkTree(m, m.mvList.get(), 1);
  MarkTree(m, m.topExpr.get(), 1);
  MarkTree(m, m.timerExpr.get(), 1);
}

// Frees the unmarked pairs that nothing outside them refers to; pairs held
// from elsewhere are marked, with all they reach, first.
void sweepPairs(Machine& m) {
  std::unordered_map<Pair*, uint32_t> inner;  // references from other unmarked pairs
  m.heap.forEachPair([&](Obj* o) {
    if (!(o->tag & Tag::Mark)) inner.emplace(asPair(o), 0);
  });
  for (auto& [p, count] : inner)
    for (Obj* child : {p->car, p->cdr})
      if (child && child->isPair() && !(child->tag & Tag::Mark)) ++inner[asPair(child)];
  for (auto& [p, count] : inner)
    if (p->refs > count) MarkTree(m, p, 1);
  std::vector<Pair*> garbage;
  for (auto& [p, count] : inner)
    if (!(p->tag & Tag::Mark)) garbage.push_back(p);
  for (Pair* p : garbage) retain(p);
  for (Pair* p : garbage) {
    assignCar(p, nullptr);
    assignCdr(p, nullptr);
  }
  for (Pair* p : garbage) release(p);
}

constexpr uint32_t KeptClasses = Cls::Subr | Cls::Fsubr | Cls::Expr | Cls::Fexpr | Cls::Apval |
                                 Cls::Macro | Cls::Window | Cls::File | Cls::Blob | Cls::Com |
                                 Cls::Dialog | Cls::Control | Cls::Hash | Cls::Rational;

void forgetFixed(Machine& m, const std::vector<Atom*>& removed) {
  for (Atom* a : removed) {
    if (a->numCache != NumCache::Int) continue;
    int64_t v = a->num.i;
    bool small = v >= Machine::SmallFixedMin && v <= Machine::SmallFixedMax;
    if (small && m.smallFixed[std::size_t(v - Machine::SmallFixedMin)] == a)
      m.smallFixed[std::size_t(v - Machine::SmallFixedMin)] = nullptr;
  }
}

// Unused atoms leave the object list; one that something besides the list
// still holds stays, so its name keeps meaning the same atom. A loose atom
// is held by something else whenever it is in the list.
int removeAtoms(Machine& m) {
  std::vector<Atom*> unused;
  m.objList.forEach([&](Atom* a) {
    if (!(a->tag & Tag::Mark) && !(a->cls & KeptClasses) && !(a->tag & Tag::Dynamic) && a->refs == 1 &&
        !a->loose)
      unused.push_back(a);
  });
  forgetFixed(m, unused);
  m.objList.removeAll(unused);
  return int(unused.size());
}

void clearMarks(Machine& m) {
  auto clear = [](Obj* o) { o->tag &= uint8_t(~Tag::Mark); };
  m.heap.forEachPair(clear);
  m.heap.forEachAtom(clear);
}

bool trimmable(const Atom* a) {
  constexpr uint32_t Trimmed = Cls::Fixed | Cls::Bits | Cls::String | Cls::Float | Cls::Complex;
  return a->refs == 1 && !a->loose && (a->cls & Trimmed) && !(a->cls & ~Trimmed) && !a->plist &&
         !a->value && !(a->tag & Tag::Dynamic);
}

// The bytes of new strings that make the next trim due: as many as the list
// holds, its atoms counted too, so that the trim's walk over them all costs
// little beside the making of those bytes.
int64_t stringBytesBudget(const Machine& m, int64_t keptStringBytes) {
  const int64_t held = keptStringBytes + int64_t(m.atomCount()) * int64_t(sizeof(Atom));
  return std::max(Machine::TrimStringBytesFloor, held);
}

}  // namespace

void TrimAtoms(Machine& m) {
  std::vector<Atom*> unused;
  int64_t keptStringBytes = 0;
  m.objList.forEach([&](Atom* a) {
    if (trimmable(a)) unused.push_back(a);
    else if (a->cls & Cls::String) keptStringBytes += int64_t(a->storedName().size() * sizeof(char16_t));
  });
  forgetFixed(m, unused);
  m.objList.removeAll(unused);
  m.heap.signalTrimFrom(std::max(Machine::TrimAtomsFloor, 2 * m.atomCount()),
                        stringBytesBudget(m, keptStringBytes), &m.seenTick);
}

namespace {

// The collection proper. Its worklists, the allocations that grow with the
// heap, are all made before it frees anything.
void collect(Machine& m) {
  markRoots(m);
  long pairsFreed = 0;
  if (m.evalDepth <= 1) {
    int32_t before = m.cellCount();
    sweepPairs(m);
    pairsFreed = before - m.cellCount();
  }
  int atomsRemoved = removeAtoms(m);
  clearMarks(m);
  m.noteText = u"Утилизировано ячеек: " + decimalText(pairsFreed) + u"; атомов: " +
               decimalText(atomsRemoved) + u".";
}

}  // namespace

bool CollectGarbage(Machine& m) {
  if (m.timerTickBusy) return false;
  m.gcBusy = true;
  m.host->setBusyPointer(true);
  m.host->pump();
  bool collected = true;
  try {
    collect(m);
  } catch (const std::bad_alloc&) {
    // Memory ran out when it is scarcest, after an evaluation that used it
    // up: the collection is given up, not the session.
    clearMarks(m);
    m.noteText = failureDescription(Failure::OutOfMemory);
    collected = false;
  }
  m.host->setBusyPointer(false);
  m.host->pump();
  m.gcBusy = false;
  return collected;
}

namespace {

Ref lspGc(Machine& m, Obj*) {
  if (m.timerTickBusy) return nullptr;
  if (CollectGarbage(m)) return m.nil;
  m.noteText.clear();  // the failure is the call's error, not a note
  return failOutOfMemory(m);
}

const Binding gcBindings[] = {{u"GC", lspGc}};

}  // namespace

extern const std::span<const Binding> gcTable = gcBindings;

}  // namespace ql
