// The reusable machine of the harnesses; see workspace.h.
#include "workspace.h"

#include <algorithm>
#include <random>

#include "core/atoms.h"
#include "core/eval.h"
#include "text/regex.h"

namespace ql::fuzz {

namespace {

// The fingerprint is taken after every input: its walks are kept out of
// the coverage the fuzzer steers by, and out of the address checks.
#if defined(__clang__)
#define FINGERPRINT_WALK __attribute__((no_sanitize("coverage", "address")))
#else
#define FINGERPRINT_WALK
#endif

class Fingerprint {
 public:
  FINGERPRINT_WALK void add(uint64_t v) { h_ = (h_ ^ v) * 0x100000001b3ull; }
  FINGERPRINT_WALK void add(const void* p) { add(uint64_t(reinterpret_cast<uintptr_t>(p))); }
  FINGERPRINT_WALK void add(TextView t) {
    add(uint64_t(t.size()));
    for (char16_t c : t) add(uint64_t(c));
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// A stack of pointers that grows by doubling; it lives as long as the
// process. Raw: the smart pointers' checked access would count as coverage.
struct PtrStack {
  void** at = new void*[1 << 16];
  std::size_t size = 0, room = 1 << 16;
  FINGERPRINT_WALK void push(void* p) {
    if (size == room) {
      void** bigger = new void*[2 * room];
      std::copy(at, at + size, bigger);
      delete[] at;
      at = bigger;
      room *= 2;
    }
    at[size++] = p;
  }
};

// Every pair reachable from the roots given, once each in a fixed order,
// with its links; the collector's mark bit (clear outside a collection)
// tells the visited, and is cleared again at the end.
class Walk {
 public:
  explicit Walk(Fingerprint& f) : f_(f) { marked_.size = 0; }
  FINGERPRINT_WALK ~Walk() {
    for (std::size_t i = 0; i < marked_.size; ++i) static_cast<Obj*>(marked_.at[i])->tag &= ~Tag::Mark;
  }
  FINGERPRINT_WALK void from(Obj* root) {
    todo_.size = 0;
    todo_.push(root);
    while (todo_.size > 0) {
      Obj* o = static_cast<Obj*>(todo_.at[--todo_.size]);
      f_.add(o);
      if (!o || o->kind != Kind::Pair || (o->tag & Tag::Mark)) continue;
      o->tag |= Tag::Mark;
      marked_.push(o);
      todo_.push(static_cast<Pair*>(o)->cdr);
      todo_.push(static_cast<Pair*>(o)->car);
    }
  }

 private:
  Fingerprint& f_;
  static inline PtrStack todo_, marked_;
};

void addSettings(Fingerprint& f, const Settings& s) {
  for (int64_t v : {int64_t(s.szAst), int64_t(s.szOst), int64_t(s.szHash), int64_t(s.szLex),
                    int64_t(s.szOut), int64_t(s.szSav), int64_t(s.log), int64_t(s.nest), int64_t(s.tgc),
                    int64_t(s.mgc), int64_t(s.nWin), int64_t(s.nFil), int64_t(s.nBlo), int64_t(s.nCom),
                    int64_t(s.nDlg), int64_t(s.nSta), int64_t(s.tInt), int64_t(s.inst)})
    f.add(uint64_t(v));
  for (const Text* t : {&s.lib, &s.cmdLine, &s.extEditor}) f.add(*t);
  for (const BoxStyle* b : {&s.inputStyle, &s.outputStyle}) {
    f.add(uint64_t(b->foreColor));
    f.add(b->fontName);
    f.add(uint64_t(b->fontSize * 1000));
    f.add(uint64_t(b->bold) << 1 | uint64_t(b->italic));
  }
}

// An atom that is more than its name: a variable, a definition, a property,
// a trace or a class beyond that of a number or string literal.
FINGERPRINT_WALK bool holdsState(const Atom* a) {
  return a->value || a->plist || a->context || a->trace || (a->tag & ~Tag::Mark) ||
         (a->cls & ~(Cls::Numeric | Cls::String));
}

FINGERPRINT_WALK uint64_t fingerprintOf(Machine& m) {
  Fingerprint f;
  {
    Walk walk(f);
    for (Obj* root : {m.globCtx.get(), m.lexTail.get(), m.labelsCtx.get(), m.iterCtx.get(), m.mvList.get(),
                      m.timerExpr.get()})
      walk.from(root);
    m.objList.forEach([&](Atom* a) {
      if (!holdsState(a)) return;
      f.add(a);
      f.add(uint64_t(a->cls) << 24 | uint64_t(uint16_t(a->trace)) << 8 | a->tag);
      for (Obj* o : {a->value, a->plist, a->context}) walk.from(o);
    });
  }
  addSettings(f, m.settings);
  for (uint64_t v : {uint64_t(m.gensymCounter), uint64_t(m.timerInterval), uint64_t(m.statFlag),
                     uint64_t(m.printUnlimited), uint64_t(m.echoFlag), uint64_t(m.iterInFile),
                     uint64_t(m.dumpOn), uint64_t(m.dbgStepMode), uint64_t(m.decimalSep),
                     uint64_t(regexSettings(m).created), uint64_t(m.journal != nullptr), uint64_t(m.debugger != nullptr),
                     uint64_t(m.builtins.size()), uint64_t(m.frames.size())})
    f.add(v);
  std::mt19937 rnd = m.rnd;  // its next number tells whether an input drew any
  f.add(uint64_t(rnd()));
  for (const auto& owner : m.resources) f.add(uint64_t(owner != nullptr));
  f.add(regexSettings(m).pattern);
  f.add(m.workingHome);
  return f.value();
}

// The binding cell of `*`, which each input of the read-eval-print cycle
// sets to its result; nullptr while `*` is unbound.
Pair* starCell(Machine& m) {
  Pair* binding = findBinding(m.globCtx.get(), MakeAtom(m, u"*"));
  if (!binding || !binding->cdr || !binding->cdr->isPair()) return nullptr;
  return asPair(binding->cdr);
}

}  // namespace

Machine& Workspace::machine() {
  if (!machine_) {
    machine_ = sandboxedMachine(omits_);
    if (prepare_) prepare_(*machine_);
    Pair* star = starCell(*machine_);
    star_ = star ? star->car.get() : nullptr;
    fresh_ = fingerprintOf(*machine_);
  }
  return *machine_;
}

void Workspace::inputDone() {
  Machine& m = *machine_;
  m.clearFlags();
  m.noteText.clear();
  m.ownHost->output.clear();
  m.ownHost->messages.clear();
  if (Pair* star = starCell(m)) assignCar(star, star_.get());
  if (fingerprintOf(m) == fresh_) return;
  star_ = nullptr;
  machine_.reset();
}

}  // namespace ql::fuzz
