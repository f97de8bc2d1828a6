// The evaluator: the bytes as one input of the read-eval-print cycle, run
// under the machine's time limit in a workspace that already holds the
// structures text alone rarely makes — circular lists, shared sublists,
// huge numbers, deep nesting and long lists.
#include <cstdlib>

#include "core/atoms.h"
#include "core/eval.h"
#include "session/toplevel.h"
#include "workspace.h"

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
  pushGlobalBinding(m, MakeAtom(m, name), value);
  ++m.globCount;
}

// The small structures through the cycle; D, a list nested deeper than the
// evaluation limit, and L, a long list, made directly: evaluating the loops
// that make them takes most of a second.
void addStructures(Machine& m) {
  for (const char16_t* s : smallStructures) runCycle(m, s, s);
  Ref deep = m.nil;
  for (int i = 0; i < 10000; ++i) deep = m.cons(deep.get(), m.nil);
  bindGlobal(m, u"D", deep.get());
  Ref longList = m.nil;
  for (int i = 0; i < 20000; ++i) longList = m.cons(MakeFixed(m, i % 4096), longList.get());
  bindGlobal(m, u"L", longList.get());
}

// The global lookups (a cached binding, the index) find what a walk of
// the global context finds, for every atom: a stale one would give a
// program another variable's value without any crash.
void checkGlobalLookups(Machine& m) {
  m.objList.forEach([&](Atom* a) {
    if (globalBinding(m, a) != findBinding(m.globCtx.get(), a)) std::abort();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ql::fuzz::Workspace workspace(addStructures);
  ql::Machine& m = workspace.machine();
  const ql::Text input = ql::fuzz::textOf(data, size);
  const ql::InputScan scan = ql::scanInput(input);
  if (scan.kind == ql::InputScan::Complete) ql::runCycle(m, input, scan.readerText);
  if (m.evalDepth != 0) std::abort();  // a guard left unbalanced
  checkGlobalLookups(m);
  workspace.inputDone();
  return 0;
}
