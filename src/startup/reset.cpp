/*
 * Takes a machine apart and, for a restart, builds it up again. References go from the outside in:
 * resources and journal first, then contexts and stacks, then the links of the atoms, then the
 * pairs, and the object list after them. The host is told of the progress between stages.
 */
#include "startup/reset.h"

#include <algorithm>
#include <vector>

#include "core/convert.h"
#include "core/eval.h"
#include "core/gc.h"
#include "core/resources.h"
#include "core/structure.h"
#include "startup/control.h"
#include "startup/init.h"

namespace ql {

namespace {

void unlinkAtoms(Machine& m) {
  m.objList.forEach([](Atom* a) {
    assign(a->context, nullptr);
    assign(a->plist, nullptr);
    assign(a->value, nullptr);
  });
}

// Every pair but those of the timer's expression, which the running timer
// still evaluates, is emptied and let go, cycles included; a pair still
// held from outside stays valid, holding nothing.
void freePairs(Machine& m) {
  MarkTree(m, m.timerExpr.get(), 1);
  std::vector<Pair*> pairs;
  m.heap.forEachPair([&](Obj* o) {
    if (!(o->tag & Tag::Mark)) pairs.push_back(asPair(o));
  });
  // The marks have done their work once the list is gathered; the timer's pairs must not keep
  // them.
  MarkTree(m, m.timerExpr.get(), 0);
  // Emptying one pair may let go of another in the list; the extra hold keeps every pointer valid
  // until the last loop.
  for (Pair* p : pairs) retain(p);
  for (Pair* p : pairs) {
    assignCar(p, nullptr);
    assignCdr(p, nullptr);
  }
  for (Pair* p : pairs) release(p);
}

}  // namespace

void ResetMachine(Machine& m) {
  Host& host = *m.host;
  // Read before closeJournal, while m.journal still tells whether one is open.
  m.journalKept = m.journal != nullptr;
  closeResources(m, true);
  closeJournal(m);
  dumpOff(m);
  host.statusProgress(0);
  m.topExpr = m.topResult = nullptr;
  m.frames.popTo(0);
  enterLexContext(m, nullptr);
  m.globCtx = m.labelsCtx = m.iterCtx = nullptr;
  m.mvFlag = false;
  m.mvList = nullptr;
  m.globCount = 0;
  ClearFuncStack(m);
  m.objStack.clear();
  unlinkAtoms(m);
  host.statusProgress(25);
  freePairs(m);
  host.statusProgress(50);
  m.objList.clear();
  std::fill(m.smallFixed.begin(), m.smallFixed.end(), nullptr);
  host.statusProgress(75);
  m.dropSystemAtoms();
  host.statusProgress(100);
  host.refreshStatus(1);
  host.endStatusProgress();
}

void RestartMachine(Machine& m) {
  ResetMachine(m);
  m.echoFlag = false;
  InitLisp(m);
  m.globCount = countGlobalBindings(m);
  Host& host = *m.host;
  host.refreshStatus(0);
  host.appendResult(u"\nВыполнен рестарт среды Quillane\n");
  host.pump();
}

bool isRestartInput(TextView input) { return toUpper(StripCtl(input)) == u"(RESTART)"; }

}  // namespace ql
