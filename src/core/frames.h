// The binding stack: the lexical bindings of calls, LET, PROG and the loops,
// held in slots rather than in pairs of the context list. A slot embeds the
// binding pair (variable . cell) and the cell (value), so a lookup gives a
// Pair* as a binding on the list does, and an assignment works on either.
// A binding found in a slot is used at once: a push may move the slots.
// Each atom knows its newest slot (Atom::newestSlot) and each slot the one
// it hid, so a lookup finds a binding without a walk over the slots.
// The slots live in pages mapped from the kernel and taken as the stack
// first reaches them; a larger stack moves them without copying (mremap).
// A deep recursion so neither clears nor copies slots, and a fresh page,
// all zeros, holds slots as an empty one is.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object.h"

namespace ql {

struct BindSlot {
  Pair binding;  // (variable . &cell), (variable) for a PROG variable, or a new cell after SETQ
  Pair cell;     // (value)
  Obj* spine = nullptr;  // counted: the context-list pair of this binding, once made
  // The atom's newestSlot before this slot bound it; Unlinked once the
  // binding lives on the context list, or for a variable that is no atom.
  uint32_t hidden = Unlinked;
  static constexpr uint32_t Unlinked = ~0u;
};

// What a plain lambda list was found to hold when it was last bound: the
// list's address and its variables. A later call checks that the list
// still holds them instead of analysing it again. Only the addresses are
// kept: a plan is read only once the list it names has been found intact.
struct CallPlan {
  static constexpr int Most = 8;
  const Obj* formals = nullptr;
  int count = 0;
  Obj* vars[Most];
};
// Global bindings lately found, each with the count of globalWrites
// (object.h) it was found at: while the count stands, a search would find it again.
// Chosen by the variable's address; an unbound variable is kept as well.
struct GlobalLookups {
  struct Entry {
    const Obj* var = nullptr;
    Pair* binding = nullptr;
    uint64_t writes = 0;
  };
  Entry entries[256];
  Entry& of(const Obj* var) {
    const auto a = reinterpret_cast<uintptr_t>(var);
    return entries[((a >> 5) ^ (a >> 13)) % std::size(entries)];
  }
};

// A few plans, chosen by the list's address; a new list takes its place's.
struct CallPlans {
  CallPlan& of(const Obj* formals) { return plans[(reinterpret_cast<uintptr_t>(formals) >> 5) % std::size(plans)]; }
  CallPlan plans[32];
};

// Gives the slots' pages back.
struct SlotPages {
  std::size_t bytes = 0;
  void operator()(BindSlot* slots) const;
};

class BindStack {
 public:
  BindStack() = default;
  BindStack(const BindStack&) = delete;
  BindStack& operator=(const BindStack&) = delete;

  uint32_t size() const { return top_; }
  BindSlot& at(uint32_t i) { return slots_[i]; }
  // Whether a binding is one of the slots' own pairs.
  bool holds(const Pair* binding) const {
    const auto* p = reinterpret_cast<const char*>(binding);
    const auto* base = reinterpret_cast<const char*>(slots_.get());
    return p >= base && p < base + std::size_t(capacity_) * sizeof(BindSlot);
  }

  // A new slot binding `var` (counted anew) to `value` (the caller's
  // reference taken over); without a cell when `cell` is false.
  BindSlot& push(Obj* var, Obj* value, bool cell = true) {
    if (top_ == capacity_) [[unlikely]]
      grow();
    BindSlot& s = slots_[top_];
    fill(s, var, value, cell);
    link(s, var, top_++);
    return s;
  }

  // n new slots binding the atoms vars[i] (counted anew) to values[i] (the
  // caller's references taken over).
  void pushAtoms(uint32_t n, Obj* const* vars, Obj* const* values) {
    while (capacity_ - top_ < n) [[unlikely]]
      grow();
    BindSlot* s = slots_.get() + top_;
    for (uint32_t i = 0; i < n; ++i) {
      fill(s[i], vars[i], values[i], true);
      linkAtom(s[i], asAtom(vars[i]), top_ + i);
    }
    top_ += n;
  }

  // Calls fn on every object the live slots hold (the collector's roots).
  template <class F>
  void forEachHeld(F&& fn) {
    for (uint32_t i = 0; i < top_; ++i) {
      BindSlot& s = slots_[i];
      for (Obj* o : {s.binding.car.get(), s.binding.cdr == &s.cell ? nullptr : s.binding.cdr.get(), s.cell.car.get(), s.spine})
        if (o) fn(o);
    }
  }

  // Pops the slots above `n`, releasing what they hold.
  // The top is lowered first and the slots walked through locals: a
  // release may free an object, which the compiler must assume writes the
  // stack's own fields, and freeing never pushes a slot.
  void popTo(uint32_t n) {
    if (top_ <= n) return;
    BindSlot* const bottom = slots_.get() + n;
    BindSlot* s = slots_.get() + top_;
    top_ = n;
    while (s != bottom) {
      --s;
      Obj* var = s->binding.car;
      Obj* cell = s->binding.cdr;
      Obj* value = s->cell.car;
      Obj* spine = s->spine;
      if (s->hidden != BindSlot::Unlinked) asAtom(var)->newestSlot = s->hidden;
      release(var);
      if (cell != &s->cell) release(cell);
      release(value);
      if (spine) [[unlikely]] {
        s->spine = nullptr;
        release(spine);
      }
    }
  }

  // Takes the slots from `n` up out of their atoms' chains: their
  // bindings are about to move to the context list.
  void unlinkFrom(uint32_t n) {
    for (uint32_t i = top_; i-- > n;) {
      BindSlot& s = slots_[i];
      if (s.hidden == BindSlot::Unlinked) continue;
      asAtom(s.binding.car)->newestSlot = s.hidden;
      s.hidden = BindSlot::Unlinked;
    }
  }

 private:
  static void link(BindSlot& s, Obj* var, uint32_t place) {
    if (var && var->isAtom()) linkAtom(s, asAtom(var), place);
    else s.hidden = BindSlot::Unlinked;
  }
  static void linkAtom(BindSlot& s, Atom* var, uint32_t place) {
    s.hidden = var->newestSlot;
    var->newestSlot = place + 1;
  }

  static void fill(BindSlot& s, Obj* var, Obj* value, bool cell) {
    retain(var);
    s.binding.car.init(var);
    s.binding.cdr.init(cell ? &s.cell : nullptr);
    s.binding.refs = 1;
    s.binding.tag = 0;
    s.cell.car.init(value);
    s.cell.refs = 2;  // the slot's and the binding's: an assignment that drops the cell never frees it
    s.cell.tag = 0;
  }

  // Maps room for twice as many slots. When the pages move, a binding
  // pointing at its own slot's cell is pointed at the cell's new place; the
  // binding pairs the evaluator finds are used before anything can push a
  // slot.
  void grow();

  std::unique_ptr<BindSlot[], SlotPages> slots_;
  uint32_t top_ = 0, capacity_ = 0;
};

}  // namespace ql
