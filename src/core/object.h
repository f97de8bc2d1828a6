// Lisp objects: pairs and atoms, their class flags and tag bits, and the
// counted handle `Ref`. Objects live in the slab pools of a `Heap` (heap.h);
// every object field holds one counted reference, and an object dies the
// moment its last reference goes (cycles are left to the collector).
#pragma once

#include <cstdint>
#include <utility>

#include "platform/text.h"

namespace ql {

// Class flags of an atom (`cProp`).
namespace Cls {
constexpr uint32_t Subr = 1, Fsubr = 2, Expr = 4, Fexpr = 8, Apval = 0x10, Fixed = 0x20,
                   Bits = 0x40, String = 0x80, Float = 0x100, Macro = 0x200, Window = 0x400,
                   File = 0x800, Blob = 0x1000, Com = 0x2000, Dialog = 0x4000,
                   Control = 0x8000, Hash = 0x10000, Rational = 0x20000, Complex = 0x40000;
constexpr uint32_t CallMask = 0x20F;  // SUBR FSUBR EXPR FEXPR MACRO
constexpr uint32_t Numeric = Fixed | Bits | Float | Rational | Complex;
}  // namespace Cls

// Tag bits, on pairs and atoms alike. GlobalSpine and GlobalBinding mark
// the pairs of the global context's list and its bindings (see
// globalWrites below); they are neither copied nor stored in an image.
namespace Tag {
constexpr uint8_t Mark = 1, Protected = 2, Breakpoint = 4, GlobalSpine = 8, GlobalBinding = 0x10, Dynamic = 0x80;
constexpr uint8_t Global = GlobalSpine | GlobalBinding;
}

enum class Kind : uint8_t { Pair = 0, Atom = 1, Free = 0xFF };

struct Obj {
  uint32_t refs = 0;
  Kind kind;
  uint8_t tag = 0;
  explicit Obj(Kind k) : kind(k) {}
  bool isAtom() const { return kind == Kind::Atom; }
  bool isPair() const { return kind == Kind::Pair; }
};

// The count of writes into pairs that existed before (Pair::setCar and
// setCdr) and of changes of the global context (GlobalContext): while it
// stands still, every list keeps its shape. One interpreter runs in a
// process at a time.
inline uint64_t pairWrites = 0;
// The count of the writes and changes that may change what a search of the
// global context finds, so that a variable's global binding found once
// stays the one a search would find while it stands (globalBinding,
// eval.h). While globalPairsTagged holds, every pair of the context's list
// carries Tag::GlobalSpine and every binding on it Tag::GlobalBinding, and
// only the writes into those count: into a spine pair, or into the car of
// a binding (its variable). A write into a spine pair may link pairs
// without the tag, so it ends globalPairsTagged until the next count of the
// context tags them all again (countGlobalBindings).
inline uint64_t globalWrites = 0;
inline bool globalPairsTagged = false;

// A pair's field, read as the Obj* it holds. A write goes through the
// pair's setCar or setCdr, which count it, or init() where no search of a
// context can see it: a pair not linked anywhere yet, a binding slot
// (frames.h), or a value cell that only its binding holds.
class PairField {
 public:
  PairField() = default;
  PairField(const PairField&) = default;
  PairField& operator=(const PairField&) = delete;
  operator Obj*() const { return p_; }  // NOLINT: a field reads as its object
  Obj* operator->() const { return p_; }
  Obj* get() const { return p_; }
  void init(Obj* v) { p_ = v; }

 private:
  Obj* p_ = nullptr;
};

struct Pair : Obj {
  PairField car;  // aPtr
  PairField cdr;  // dPtr
  Pair() : Obj(Kind::Pair) {}
  void setCar(Obj* v) {
    car.init(v);
    ++pairWrites;
    if (!globalPairsTagged || (tag & Tag::Global)) [[unlikely]]
      globalWritten();
  }
  void setCdr(Obj* v) {
    cdr.init(v);
    ++pairWrites;
    if (!globalPairsTagged || (tag & Tag::GlobalSpine)) [[unlikely]]
      globalWritten();
  }

 private:
  void globalWritten() {
    ++globalWrites;
    if (tag & Tag::GlobalSpine) globalPairsTagged = false;
  }
};

// The numeric value cached beside a number atom's canonical name.
// What num holds: an integer or double value, a string atom's name sum
// (ObjList::addString), or the atom's own value of 19 digits or more
// (bignum.h).
enum class NumCache : uint8_t { None, Int, Double, TextSum, Big };

struct BuiltinEntry;

struct BigValue;
void freeBigValue(BigValue* b);

struct Atom : Obj {
  int16_t trace = 0;         // flgTrace
  NumCache numCache = NumCache::None;
  bool keyword = false;      // the name starts with ":", so the atom stands for itself
  // A number result that the object list holds no reference to: it leaves
  // the list when its last reference goes (ObjList::addLooseNumber).
  bool loose = false;

 private:
  mutable bool nameDeferred_ = false;  // sits in padding: see nameByValue

 public:
  uint32_t cls = 0;          // cProp
  uint32_t listPos = 0;      // the atom's place in the object list's order
  uint32_t newestSlot = 0;   // 1 + the place of the newest binding slot of the atom, 0 if none (frames.h)
  // The builtin of the upper-case name (its id -1 for none), looked up once
  // (dispatch.h); nullptr until then.
  const BuiltinEntry* builtin = nullptr;
  Obj* value = nullptr;      // aProp: constant value, definition, resource object
  Obj* plist = nullptr;      // pProp: a pair or nothing
  Obj* context = nullptr;    // aContext: a pair or nothing
  union { int64_t i; double d; uint64_t sum; BigValue* big; } num{};
  Atom() : Obj(Kind::Atom) {}
  ~Atom() {
    if (numCache == NumCache::Big) freeBigValue(num.big);
  }
  Atom(const Atom&) = delete;
  Atom& operator=(const Atom&) = delete;
  // The stored name (iProp), the object-list key. Builtins never read it:
  // they read atomText(a), which a constant may stand in for.
  const Text& storedName() const {
    if (nameDeferred_) spellName();
    return name_;
  }
  void nameAs(Text name) { name_ = std::move(name); }
  // An integer atom named by the decimal text of its value (num.i, or
  // num.big), spelt on its first read: most computed numbers die without
  // anyone reading their name.
  void nameByValue() { nameDeferred_ = true; }
  bool nameDeferred() const { return nameDeferred_; }

 private:
  void spellName() const;
  mutable Text name_;
};

inline Pair* asPair(Obj* o) { return static_cast<Pair*>(o); }
inline Atom* asAtom(Obj* o) { return static_cast<Atom*>(o); }

// The atom the builtins and the printer see for `a`: a constant whose class
// carries bits besides APVAL (after (CSETQ FIVE 5)) stands for its value.
inline const Atom* shownAtom(const Atom* a) {
  if ((a->cls & Cls::Apval) && a->cls != Cls::Apval && a->value && a->value->isAtom())
    return static_cast<const Atom*>(a->value);
  return a;
}
// The text of an atom as every builtin sees it (its printed name): numbers,
// strings, conversions and predicates read this, never the stored name.
inline const Text& atomText(const Atom* a) { return shownAtom(a)->storedName(); }

// List access without errors: the n-th element of a list (0-based), nullptr
// past its end; first and rest of a pair, nullptr for anything else.
inline Obj* argAt(Obj* args, int n) {
  while (args && args->isPair()) {
    if (n-- == 0) return asPair(args)->car;
    args = asPair(args)->cdr;
  }
  return nullptr;
}
inline Obj* first(Obj* args) { return args && args->isPair() ? asPair(args)->car.get() : nullptr; }
inline Obj* rest(Obj* args) { return args && args->isPair() ? asPair(args)->cdr.get() : nullptr; }

// Called when a count drops to zero: returns the object to its heap.
void destroyObject(Obj* o);

inline void retain(Obj* o) {
  if (o) ++o->refs;
}
inline void release(Obj* o) {
  if (o && --o->refs == 0) destroyObject(o);
}
// Stores `v` into a counted field, releasing what it held.
inline void assign(Obj*& field, Obj* v) {
  retain(v);
  Obj* old = field;
  field = v;
  release(old);
}
inline void assignCar(Pair* p, Obj* v) {
  retain(v);
  Obj* old = p->car;
  p->setCar(v);
  release(old);
}
inline void assignCdr(Pair* p, Obj* v) {
  retain(v);
  Obj* old = p->cdr;
  p->setCdr(v);
  release(old);
}
// The same for a field init() may write.
inline void assignUnseen(PairField& field, Obj* v) {
  retain(v);
  Obj* old = field;
  field.init(v);
  release(old);
}

// A counted reference. The absent reference is nullptr, distinct from NIL.
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(Obj* o) : p_(o) { retain(p_); }
  Ref(const PairField& f) : Ref(f.get()) {}  // NOLINT: as from the Obj* it holds
  Ref(const Ref& r) : p_(r.p_) { retain(p_); }
  Ref(Ref&& r) noexcept : p_(r.p_) { r.p_ = nullptr; }
  // Always inline: the evaluator's frames would otherwise call them.
  [[gnu::always_inline]] ~Ref() { release(p_); }
  Ref& operator=(const Ref& r) {
    retain(r.p_);
    release(std::exchange(p_, r.p_));
    return *this;
  }
  [[gnu::always_inline]] Ref& operator=(Ref&& r) noexcept {
    if (this != &r) release(std::exchange(p_, std::exchange(r.p_, nullptr)));
    return *this;
  }
  // Takes over a reference already counted for the caller.
  static Ref adopt(Obj* o) {
    Ref r;
    r.p_ = o;
    return r;
  }
  // Hands the counted reference to the caller.
  Obj* detach() { return std::exchange(p_, nullptr); }

  Obj* get() const { return p_; }
  Obj* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const Ref& r) const { return p_ == r.p_; }
  bool operator==(const Obj* o) const { return p_ == o; }

 private:
  Obj* p_ = nullptr;
};

}  // namespace ql
