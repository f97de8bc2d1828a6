// The evaluator: the bytes as one input of the read-eval-print cycle, run
// under the machine's time limit in a workspace that already holds the
// structures text alone rarely makes — circular lists, shared sublists,
// huge numbers, deep nesting and long lists.
//
// Making a machine and those structures costs far more than most inputs,
// so one workspace serves input after input for as long as none of them
// changes it: after each input a fingerprint of everything a later input
// could see (variables, definitions, properties, the lists they reach, the
// settings and counters) is compared with the fresh workspace's, and a
// workspace that differs is made anew. Each input thus meets a fresh
// workspace, and a fault reproduces from its input alone.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/toplevel.h"
#include "fuzz.h"

namespace {

using namespace ql;

const char16_t* const smallStructures[] = {
    u"(SETQ C (LIST 1 2 3))",    u"(RPLACD (CDDR C) C)",  // a circular rest
    u"(SETQ CA (LIST 1 2))",     u"(RPLACA CA CA)",       // a list that holds itself
    u"(SETQ S (LIST 'A 2))",     u"(SETQ SH (LIST S S (CONS S S)))",
    u"(SETQ H (EXPT 10 400))",   u"(SETQ HF 1E308)",
    u"(SETQ HR (QUOTIENT H 7))",
};

// Binds a new global variable, as SETQ of an unbound name does.
void bindGlobal(Machine& m, const char16_t* name, Obj* value) {
  pushBinding(m, m.globCtx, MakeAtom(m, name), value);
  ++m.globCount;
}

// D: a list nested deeper than the evaluation limit; L: a long list.
// Made directly: evaluating the loops that make them takes most of a second.
void addLargeStructures(Machine& m) {
  Ref deep = m.nil;
  for (int i = 0; i < 10000; ++i) deep = m.cons(deep.get(), m.nil);
  bindGlobal(m, u"D", deep.get());
  Ref longList = m.nil;
  for (int i = 0; i < 20000; ++i) longList = m.cons(MakeFixed(m, i % 4096), longList.get());
  bindGlobal(m, u"L", longList.get());
}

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
    for (Obj* root : {m.globCtx.get(), m.lexCtx.get(), m.labelsCtx.get(), m.iterCtx.get(), m.mvList.get(),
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
                     uint64_t(m.regex.created), uint64_t(m.journal != nullptr), uint64_t(m.debugger != nullptr),
                     uint64_t(m.builtins.size())})
    f.add(v);
  std::mt19937 rnd = m.rnd;  // its next number tells whether an input drew any
  f.add(uint64_t(rnd()));
  for (const auto& owner : m.resources) f.add(uint64_t(owner != nullptr));
  f.add(m.regex.pattern);
  f.add(m.workingHome);
  return f.value();
}

// The binding of `*`, which every input sets to its result.
Obj*& starValue(Machine& m) {
  Pair* binding = findBinding(m.globCtx.get(), MakeAtom(m, u"*"));
  return asPair(binding->cdr)->car;
}

struct Workspace {
  std::unique_ptr<Machine> machine;
  Ref star;            // the value of `*` it was made with
  uint64_t fresh = 0;  // the fingerprint it was made with

  Workspace() : machine(fuzz::sandboxedMachine()) {
    for (const char16_t* s : smallStructures) runCycle(*machine, s, s);
    addLargeStructures(*machine);
    star = starValue(*machine);
    fresh = fingerprintOf(*machine);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<Workspace> workspace;
  if (!workspace) workspace = std::make_unique<Workspace>();
  Machine& m = *workspace->machine;
  const Text input = fuzz::textOf(data, size);
  const InputScan scan = scanInput(input);
  if (scan.kind == InputScan::Complete) runCycle(m, input, scan.readerText);
  if (m.evalDepth != 0) std::abort();  // a guard left unbalanced
  if (findBinding(m.globCtx.get(), MakeAtom(m, u"*"))) assign(starValue(m), workspace->star.get());
  m.ownHost->output.clear();
  m.ownHost->messages.clear();
  if (fingerprintOf(m) != workspace->fresh) workspace.reset();
  return 0;
}
