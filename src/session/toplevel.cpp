#include "session/toplevel.h"

#include <chrono>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/gc.h"
#include "core/journal.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/structure.h"
#include "forms/support.h"
#include "startup/control.h"
#include "startup/image.h"
#include "startup/reset.h"

namespace ql {

InputScan scanInput(TextView input) {
  InputScan scan{InputScan::Complete, {}, 0};
  bool inString = false, inComment = false;
  int depth = 0;
  std::size_t significant = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    char16_t c = input[i];
    if (c == u'"') inString = !inString;
    if (c == u'\n') inComment = false;
    if (inComment) continue;
    if (!inString) {
      if (c == u';' || (c == u'/' && i + 1 < input.size() && input[i + 1] == u'/')) {
        inComment = true;
        continue;
      }
      if (c == u'(') ++depth;
      if (c == u')' && --depth < 0) {
        scan.kind = InputScan::EarlyClose;
        scan.closeAt = i + 1;
        return scan;
      }
    }
    if (c < 16 && c != u'\n') continue;
    scan.readerText.push_back(c);
    if (c > 15) ++significant;
  }
  if (depth != 0) scan.kind = InputScan::Unbalanced;
  else if (significant == 0) scan.kind = InputScan::Empty;
  return scan;
}

namespace {

void bindStar(Machine& m) {
  Atom* star = MakeAtom(m, u"*");
  Obj* value = m.topResult.get();
  if (Pair* b = globalBinding(m, star)) {
    Obj* cell = b->cdr;
    if (isSoleCell(cell)) assignUnseen(asPair(cell)->car, value);
    else if (cell && cell->isPair()) assignCar(asPair(cell), value);
    else assignCdr(b, m.cons(value, nullptr).get());
  } else {
    pushGlobalBinding(m, star, value);
  }
}

// What the output box gains for the evaluation's result or error.
void printResult(Machine& m, Host& host) {
  if (m.errFlag) {
    if (m.isNil(m.topResult.get())) m.topResult = m.errState;
    host.appendResult(m.pendingOutput + u"\n" + m.errText + u"\n==> " +
                      ExprToStr(m, m.topResult.get()) + u"\n\n");
  } else if (!m.clsFlag) {
    // The journal gets the result as the box does, without "==> ".
    Text result = ExprToStr(m, m.topResult.get()) + extraValues(m) + u"\n";
    if (!m.noteText.empty()) result += u";; " + m.noteText + u"\n";
    host.appendResult(m.pendingOutput + u"\n==> " + result);
    journalRecord(m, result);
  }
}

}  // namespace

// The extra values of a VALUES call, one line each after an empty line.
Text extraValues(Machine& m) {
  if (!m.mvFlag) return {};
  Text x = u"\n";
  Obj* values = m.mvList.get();
  for (Obj* p = rest(values); p && p->isPair(); p = asPair(p)->cdr)
    x += ExprToStr(m, asPair(p)->car) + u"\n";
  m.mvList = nullptr;
  return x;
}

// A zero baseline gives no growth that counts.
bool grewBeyond(const Machine& m, int32_t baseCells, int32_t baseAtoms) {
  auto percent = [](int32_t now, int32_t base) {
    return base > 0 ? double(now - base) * 100.0 / base : 0.0;
  };
  double limit = m.settings.tgc;
  return percent(m.cellCount(), baseCells) > limit || percent(m.atomCount(), baseAtoms) > limit;
}

namespace {

// The input's expression. Its atoms and pairs are the first things made
// after an evaluation that used the memory up: finding no room for them is
// a read error, with the out-of-memory text.
Ref readInput(Machine& m, TextView reader) {
  try {
    return ReadExpr(m, reader);
  } catch (const std::bad_alloc&) {
    return failOutOfMemory(m);
  }
}

// A step of the cycle that only records, shows or notes something: when it
// finds no memory, what it would record or show is lost and the cycle goes
// on as usual.
template <class Step>
void unlessMemoryIsOut(Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
  }
}

void readEvalPrint(Machine& m, TextView raw, TextView reader) {
  Host& host = *m.host;
  unlessMemoryIsOut([&] { journalRecord(m, reader); });  // the input without its comments
  if (isRestartInput(raw)) {
    RestartMachine(m);
    m.busyFlag = false;
    return;
  }
  if (isReadImageInput(raw)) {
    runReadImageInput(m, raw);
    m.busyFlag = false;
    return;
  }
  // Read.
  ClearLoopStack(m);
  ClearFuncStack(m);
  m.progSignal = m.loopSignal = 0;
  m.errFlag = false;
  m.errText.clear();
  m.noteText.clear();
  m.topExpr = readInput(m, reader);
  if (m.errFlag) {
    host.appendResult(Text(raw) + u"\n==> " + printDiag(m, m.topExpr.get()) + u"\n" + m.errText +
                      u"\n");
    m.topExpr = nullptr;
    m.busyFlag = false;
    return;
  }
  // Echo.
  if (m.echoFlag) {
    Text echo = Text(raw) + u"\n";
    if (!m.noteText.empty()) echo += u"\n;; " + m.noteText + u"\n";
    host.appendResult(echo);
    host.revealOutput();
    host.pump();
  }
  // Prepare.
  m.clearFlags();
  m.noteText.clear();
  m.clsFlag = false;
  host.evaluationStarts();
  m.pendingOutput.clear();
  if (m.statFlag) clearStatTable(m);
  int32_t baseCells = m.cellCount(), baseAtoms = m.atomCount();
  // Evaluate under the time limit.
  m.startTimeLimit();
  m.topResult = nullptr;
  LexMark savedLex = saveLex(m);
  const uint32_t base = m.frames.size();
  Ref savedGlob = m.globCtx;
  auto start = std::chrono::steady_clock::now();
  m.topResult = guardedEval(m, m.topExpr.get());
  m.lastEvalSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.stopTimeLimit();
  if (m.anyFlag()) {
    restoreLex(m, savedLex, base);
    m.globCtx = savedGlob;
  }
  // Print. A result whose text finds no memory ends as the evaluation
  // would have: with the out-of-memory error.
  try {
    printResult(m, host);
  } catch (const std::bad_alloc&) {
    m.topResult = failOutOfMemory(m);
    m.pendingOutput.clear();
    unlessMemoryIsOut([&] { printResult(m, host); });
  }
  m.pendingOutput.clear();
  // The variable `*`, also after errors and breaks.
  unlessMemoryIsOut([&] { bindStar(m); });
  m.topResult = nullptr;
  m.topExpr = nullptr;
  m.mvFlag = false;
  m.mvList = nullptr;
  unlessMemoryIsOut([&] {
    if (m.statFlag && !m.statTable.empty()) host.appendOutput(statisticsText(m));
    if (m.dumpOn) writeDumpBlock(m, dateTimeStamp() + u" Конец...");
    m.globCount = countGlobalBindings(m);
    // Finish: the automatic collection when the machine grew by more than TGC percent.
    if (m.settings.mgc == 0 && grewBeyond(m, baseCells, baseAtoms)) {
      CollectGarbage(m);
      host.appendOutput(u"\n;; " + m.noteText + u"\n");
    }
    m.heap.giveBackEmpty();
  });
  m.errFlag = false;
  m.noteText.clear();
  m.errText.clear();
  m.brkFlag = m.stopFlag = false;
  m.busyFlag = false;
}

}  // namespace

void runCycle(Machine& m, TextView raw, TextView reader) {
  try {
    readEvalPrint(m, raw, reader);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the guards of the reading, the evaluation and
    // the output (in the checks of the input's text, its echo): the input
    // ends unanswered, and the machine waits for the next.
    m.topExpr = nullptr;
    m.topResult = nullptr;
    m.pendingOutput.clear();
    m.errFlag = m.brkFlag = m.stopFlag = false;
    m.busyFlag = false;
  }
}

}  // namespace ql
