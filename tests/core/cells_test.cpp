#include <gtest/gtest.h>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/printer.h"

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
  EXPECT_EQ(toUtf8(c->storedName), "FIVE");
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

// A context dropped when a call returns frees the bindings that die with
// it; a binding or value held elsewhere (a closure's context) stays whole.
TEST(Cells, ADroppedContextFreesOnlyWhatDiesWithIt) {
  Machine m;
  Ref base;
  pushBinding(m, base, MakeAtom(m, u"A"), MakeAtom(m, u"1"));
  const int32_t cells = m.cellCount();
  Ref shared = m.cons(m.t, nullptr);
  Ref ctx = base;
  pushBinding(m, ctx, MakeAtom(m, u"X"), shared.get());
  pushBinding(m, ctx, MakeAtom(m, u"Y"), m.cons(m.t, m.t).get());
  pushBinding(m, ctx, MakeAtom(m, u"Z"), MakeAtom(m, u"3"));
  Ref kept = asPair(asPair(ctx.get())->cdr)->car;  // Y's binding
  EXPECT_EQ(m.cellCount(), cells + 1 + 9 + 1);
  m.heap.releaseContext(ctx.detach());
  // Y's binding (two pairs) and its value (one) stay; A's context is untouched.
  EXPECT_EQ(m.cellCount(), cells + 1 + 3);
  EXPECT_EQ(printDiag(m, kept.get()), u"(Y (T . T))");
  EXPECT_EQ(printDiag(m, base.get()), u"((A 1))");
  EXPECT_EQ(shared->refs, 1u);
  kept = nullptr;
  EXPECT_EQ(m.cellCount(), cells + 1);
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

TEST(Cells, CyclesAreFreedWithTheMachine) {
  auto* m = new Machine;
  {
    Ref a = m->cons(m->t, nullptr);
    assign(asPair(a.get())->cdr, a.get());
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
