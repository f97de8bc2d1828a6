#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/atoms.h"
#include "core/convert.h"
#include "core/eval.h"
#include "core/printer.h"
#include "core/structure.h"

namespace ql {
namespace {

TEST(Cells, NilAndTheAbsentReference) {
  Machine m;
  EXPECT_TRUE(m.isNil(nullptr));
  EXPECT_TRUE(m.isNil(m.nil));
  EXPECT_FALSE(m.isNil(m.t));
  EXPECT_FALSE(m.isNil(MakeAtom(m, u"0")));
  Ref empty = m.cons(nullptr, nullptr);
  EXPECT_FALSE(m.isNil(empty.get()));
}

TEST(Cells, CarAndCdrOfAnAtomAreErrors) {
  Machine m;
  Atom* x = MakeAtom(m, u"X");
  EXPECT_EQ(m.car(x), m.errState);
  EXPECT_EQ(toUtf8(m.errText), "Аргумент CAR - атом X");
  m.clearFlags();
  EXPECT_EQ(m.cdr(x), m.errState);
  EXPECT_EQ(toUtf8(m.errText), "Аргумент CDR - атом X");
}

TEST(Cells, StateCheckOrder) {
  Machine m;
  EXPECT_EQ(m.stateAtom(), nullptr);
  m.stopFlag = true;
  EXPECT_EQ(m.stateAtom(), m.stopState);
  m.errFlag = true;
  EXPECT_EQ(m.stateAtom(), m.errState);
  m.brkFlag = true;
  EXPECT_EQ(m.stateAtom(), m.brkState);
  EXPECT_EQ(m.errState, m.objList.find(u"ERRSTATE"));
}

TEST(Cells, PrintedNameOfConstants) {
  Machine m;
  Atom* c = m.objList.add(u"FIVE", Cls::Apval | Cls::Fixed);
  assign(c->value, MakeAtom(m, u"5"));
  EXPECT_EQ(toUtf8(atomText(c)), "5");
  EXPECT_EQ(toUtf8(c->storedName()), "FIVE");
  Atom* plain = m.objList.add(u"PLAIN", Cls::Apval);
  assign(plain->value, MakeAtom(m, u"5"));
  EXPECT_EQ(toUtf8(atomText(plain)), "PLAIN");
}

TEST(Cells, CountsReturnWhenObjectsAreDropped) {
  Machine m;
  int32_t cells = m.cellCount(), atoms = m.atomCount();
  {
    Ref a = m.cons(MakeAtom(m, u"A"), nullptr);
    Ref b = m.cons(m.t, a.get());
    Ref c = m.cons(b.get(), b.get());
    EXPECT_EQ(m.cellCount(), cells + 3);
    int live = 0;
    m.heap.forEachPair([&](Obj*) { ++live; });
    EXPECT_EQ(live, cells + 3);
  }
  EXPECT_EQ(m.cellCount(), cells);
  EXPECT_EQ(m.atomCount(), atoms + 1);  // A stays in the object list
  m.objList.remove(u"a");
  EXPECT_EQ(m.atomCount(), atoms);
  EXPECT_EQ(m.objList.find(u"A"), nullptr);
}

// Bindings in slots take no pairs. Read as a list they become the pairs a
// context list has; an assignment after that acts on the list, and the
// list outlives the slots for whoever holds it (a closure).
TEST(Cells, SlotBindingsTakePairsOnlyWhenReadAsAList) {
  Machine m;
  const int32_t cells = m.cellCount();
  Atom* x = MakeAtom(m, u"X");
  Atom* y = MakeAtom(m, u"Y");
  Ref kept;
  {
    LexScope scope(m);
    bind(m, x, MakeAtom(m, u"1"));
    bind(m, y, m.cons(m.t, m.t).get());
    EXPECT_EQ(m.cellCount(), cells + 1);  // Y's value alone
    kept = lexContext(m);
    EXPECT_EQ(printDiag(m, kept.get()), u"((Y (T . T)) (X 1))");
    EXPECT_EQ(m.cellCount(), cells + 1 + 6);
    Pair* b = findLexBinding(m, x);
    ASSERT_NE(b, nullptr);
    assignCdr(b, m.cons(m.t, nullptr).get());
    bind(m, x, m.nil);  // a newer X in a slot hides the listed one
    EXPECT_EQ(first(findLexBinding(m, x)->cdr), m.nil);
  }
  EXPECT_EQ(m.lexTail.get(), nullptr);
  EXPECT_EQ(m.frames.size(), 0u);
  EXPECT_EQ(printDiag(m, kept.get()), u"((Y (T . T)) (X T))");
  kept = nullptr;
  EXPECT_EQ(m.cellCount(), cells);
}

// The stack moves its slots as it grows: a binding whose cell is its own
// slot's, one whose cell an assignment replaced and a PROG variable without
// a cell all keep their values.
TEST(Cells, SlotsKeepTheirValuesAsTheStackGrows) {
  Machine m;
  {
    LexScope scope(m);
    Atom* a = MakeAtom(m, u"A");
    Atom* b = MakeAtom(m, u"B");
    Atom* p = MakeAtom(m, u"P");
    bind(m, a, MakeAtom(m, u"1"));
    bind(m, b, MakeAtom(m, u"2"));
    assignCdr(findLexBinding(m, b), m.cons(MakeAtom(m, u"3"), nullptr).get());
    m.frames.push(p, nullptr, false);
    // Past the first mapping's 16384 slots, twice.
    for (int i = 0; i < 40000; ++i) bind(m, MakeAtom(m, u"V" + decimalText(i)), m.t);
    EXPECT_EQ(printDiag(m, findLexBinding(m, a)), u"(A 1)");
    EXPECT_EQ(printDiag(m, findLexBinding(m, b)), u"(B 3)");
    EXPECT_EQ(printDiag(m, findLexBinding(m, p)), u"(P)");
    EXPECT_EQ(ListLen(m, lexContext(m)), 40003);
  }
  EXPECT_EQ(m.frames.size(), 0u);
}

TEST(Cells, DroppingAMillionPairListDoesNotRecurse) {
  Machine m;
  int32_t cells = m.cellCount();
  {
    Ref list;
    for (int i = 0; i < 1000000; ++i) list = m.cons(m.t, list.get());
    EXPECT_EQ(m.cellCount(), cells + 1000000);
    // A deep chain through first elements too.
    Ref deep;
    for (int i = 0; i < 1000000; ++i) deep = m.cons(deep.get(), nullptr);
  }
  EXPECT_EQ(m.cellCount(), cells);
}

#if defined(__SANITIZE_ADDRESS__)
// The leak checker sees what the pools' atoms hold: a name kept only by
// its atom is no leak while the atom lives.
TEST(Cells, TheLeakCheckerSeesWhatAtomsHold) {
  Machine m;
  MakeAtom(m, u"A-NAME-TOO-LONG-FOR-THE-STRING-ITSELF");
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

TEST(Cells, CyclesAreFreedWithTheMachine) {
  auto* m = new Machine;
  {
    Ref a = m->cons(m->t, nullptr);
    assignCdr(asPair(a.get()), a.get());
  }
  EXPECT_GT(m->cellCount(), 0);
  delete m;  // the sanitizer reports a leak if the cycle outlived its heap
}

TEST(Cells, ObjectListOrderAndPositions) {
  Machine m;
  std::size_t n = m.objList.count();
  Atom* a = MakeAtom(m, u"ALPHA");
  Atom* b = MakeAtom(m, u"BETA");
  EXPECT_EQ(m.objList.item(n + 1), a);
  EXPECT_EQ(m.objList.item(n + 2), b);
  m.objList.remove(u"alpha");
  EXPECT_EQ(m.objList.item(n + 1), b);
  EXPECT_EQ(m.objList.item(1), m.nil);
  EXPECT_EQ(m.objList.count(), n + 1);
}

}  // namespace
}  // namespace ql
