#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/gc.h"

namespace ql {
namespace {

// A ring of n pairs whose last rest points back at the first.
Ref ring(Machine& m, int n) {
  Ref head = m.cons(m.t, nullptr);
  Pair* last = asPair(head.get());
  for (int i = 1; i < n; ++i) {
    Ref cell = m.cons(m.t, nullptr);
    assignCdr(last, cell.get());
    last = asPair(cell.get());
  }
  assignCdr(last, head.get());
  return head;
}

TEST(Gc, FreesDroppedCyclesAndReportsThem) {
  Machine m;
  int32_t cells = m.cellCount();
  ring(m, 3);  // dropped at once; counting cannot free it
  EXPECT_EQ(m.cellCount(), cells + 3);
  ASSERT_TRUE(CollectGarbage(m));
  EXPECT_EQ(m.cellCount(), cells);
  EXPECT_EQ(toUtf8(m.noteText).rfind("Утилизировано ячеек: 3; атомов: ", 0), 0u);
}

TEST(Gc, KeepsCyclesHeldFromOutside) {
  Machine m;
  Ref held = ring(m, 4);
  Ref inner = m.cons(held.get(), nullptr);  // held by a C++ local, reachable from no root
  int32_t cells = m.cellCount();
  CollectGarbage(m);
  EXPECT_EQ(m.cellCount(), cells);
  // A long held chain survives too, and marks are cleared afterwards.
  Obj* p = held.get();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p->tag & Tag::Mark, 0);
    p = asPair(p)->cdr;
  }
  EXPECT_EQ(p, held.get());
}

TEST(Gc, KeepsWhatRootsReach) {
  Machine m;
  Atom* x = MakeAtom(m, u"HOLDER");
  {
    Ref r = ring(m, 5);
    assign(x->value, r.get());
  }
  m.objList.add(u"HOLDER", 0)->cls = Cls::Apval;  // a constant is kept as an atom
  int32_t cells = m.cellCount();
  CollectGarbage(m);
  EXPECT_EQ(m.cellCount(), cells);
  assign(x->value, nullptr);
  CollectGarbage(m);
  EXPECT_EQ(m.cellCount(), cells - 5);
}

TEST(Gc, NoPairsFreedAboveDepthOne) {
  Machine m;
  ring(m, 3);
  m.evalDepth = 2;
  CollectGarbage(m);
  EXPECT_EQ(toUtf8(m.noteText).rfind("Утилизировано ячеек: 0; ", 0), 0u);
  m.evalDepth = 0;
  CollectGarbage(m);
  EXPECT_EQ(toUtf8(m.noteText).rfind("Утилизировано ячеек: 3; ", 0), 0u);
}

TEST(Gc, RemovesUnusedAtomsByClass) {
  Machine m;
  MakeAtom(m, u"LONELY");
  MakeAtom(m, u"1.5");
  MakeAtom(m, u"#C(1 2)");
  MakeAtom(m, u"1/3");
  MakeAtom(m, u"\"text\"");
  Atom* dynamic = MakeAtom(m, u"DYN");
  dynamic->tag |= Tag::Dynamic;
  Atom* held = MakeAtom(m, u"HELD");
  Ref keep = held;  // held from outside the object list
  CollectGarbage(m);
  EXPECT_EQ(m.objList.find(u"LONELY"), nullptr);
  EXPECT_EQ(m.objList.find(u"1.5000000000000000E+0"), nullptr);
  EXPECT_EQ(m.objList.find(u"#C(1 2)"), nullptr);
  EXPECT_EQ(m.objList.find(u"\"text\""), nullptr);
  EXPECT_NE(m.objList.find(u"1/3"), nullptr);
  EXPECT_NE(m.objList.find(u"DYN"), nullptr);
  EXPECT_EQ(m.objList.find(u"HELD"), held);
  EXPECT_NE(m.objList.find(u"CAR"), nullptr);
}

// Messages run once before marking and once after the marks are cleared,
// never while a mark is set; a collection during a timer tick does nothing.
TEST(Gc, PumpsOnlyOutsideMarkingAndNotDuringATimerTick) {
  struct MarkWatchingHost : HeadlessHost {
    Machine* m = nullptr;
    int pumps = 0, marked = 0;
    void pump() override {
      ++pumps;
      EXPECT_TRUE(m->gcBusy);
      m->heap.forEachPair([&](Obj* o) { marked += o->tag & Tag::Mark; });
      m->heap.forEachAtom([&](Obj* o) { marked += o->tag & Tag::Mark; });
    }
  } host;
  Machine m;
  host.m = &m;
  m.host = &host;
  Ref kept = ring(m, 3);
  assign(MakeAtom(m, u"HOLDER")->value, kept.get());
  ASSERT_TRUE(CollectGarbage(m));
  EXPECT_EQ(host.pumps, 2);
  EXPECT_EQ(host.marked, 0);
  EXPECT_FALSE(m.gcBusy);

  ring(m, 3);
  m.noteText.clear();
  m.timerTickBusy = true;
  EXPECT_FALSE(CollectGarbage(m));
  EXPECT_EQ(host.pumps, 2);
  EXPECT_EQ(m.noteText, u"");
  m.timerTickBusy = false;
  m.host = m.ownHost.get();
}

TEST(Gc, MarkTreeSetsTheCycleFlagOnSharedSublists) {
  Machine m;
  Ref shared = m.cons(m.t, nullptr);
  Ref twice = m.cons(shared.get(), m.cons(shared.get(), nullptr).get());
  m.cycleFlag = false;
  MarkTree(m, twice.get(), 1);
  EXPECT_TRUE(m.cycleFlag);
  MarkTree(m, twice.get(), 0);
  EXPECT_EQ(shared->tag & Tag::Mark, 0);
  Ref plain = m.cons(m.t, m.cons(m.nil, nullptr).get());
  m.cycleFlag = false;
  MarkTree(m, plain.get(), 1);
  EXPECT_FALSE(m.cycleFlag);
  MarkTree(m, plain.get(), 0);
}

TEST(Gc, LongStructuresDoNotExhaustTheStack) {
  Machine m;
  int32_t cells = m.cellCount();
  {
    Ref deep;
    for (int i = 0; i < 300000; ++i) deep = m.cons(deep.get(), m.t);
    Ref r = ring(m, 300000);
    assignCar(asPair(r.get()), deep.get());
  }
  CollectGarbage(m);
  EXPECT_EQ(m.cellCount(), cells);
}

TEST(Gc, TrimmingDropsOnlyUnusedNumbersAndStrings) {
  Machine m;
  std::size_t before = m.objList.count();
  for (int i = 0; i < 1000; ++i) MakeFixed(m, i);
  MakeAtom(m, u"2.5");
  MakeAtom(m, u"\"loose\"");
  Ref held = MakeFixed(m, 7);
  MakeAtom(m, u"1/3");      // rationals stay
  MakeAtom(m, u"SYMBOL");   // so do symbols
  Atom* withPlist = MakeAtom(m, u"99999");
  assign(withPlist->plist, m.cons(m.t, nullptr).get());
  TrimAtoms(m);
  EXPECT_EQ(m.objList.count(), before + 4);
  EXPECT_EQ(m.objList.find(u"7"), held.get());
  EXPECT_EQ(m.objList.find(u"8"), nullptr);
  // The cache of small numbers forgot what was removed.
  Atom* eight = MakeFixed(m, 8);
  EXPECT_EQ(m.objList.find(u"8"), eight);
  EXPECT_EQ(MakeFixed(m, 7), held.get());
}

// New strings make a trim due once their bytes reach what the list held
// after the last trim, or the floor when it held less: a program that keeps
// much text is not trimmed every few strings, nor one that keeps little
// left with its dead strings for long.
TEST(Gc, StringBytesMakeATrimDueInProportionToTheHeldOnes) {
  constexpr std::size_t Chars = 256 * 1024;
  constexpr int64_t StringBytes = (Chars + 2) * sizeof(char16_t);
  for (int keptStrings : {0, 40}) {
    Machine m;
    int serial = 0;
    auto newString = [&] { return MakeAtom(m, u"\"" + decimalText(serial++) + Text(Chars, u'x') + u"\""); };
    std::vector<Ref> kept;
    for (int i = 0; i < keptStrings; ++i) kept.emplace_back(newString());
    TrimAtoms(m);
    ASSERT_FALSE(m.heap.trimDue());
    const int64_t budget = std::max(Machine::TrimStringBytesFloor, keptStrings * StringBytes);
    int64_t made = 0;
    for (int i = 0; i < 3 * keptStrings + 50 && !m.heap.trimDue(); ++i) {
      newString();
      made += StringBytes;
    }
    EXPECT_GE(made, budget) << keptStrings;
    EXPECT_LT(made, budget + 2 * StringBytes) << keptStrings;
    const std::size_t listed = m.objList.count();
    TrimAtoms(m);
    EXPECT_EQ(m.objList.count(), listed - std::size_t(made / StringBytes)) << keptStrings;
    EXPECT_FALSE(m.heap.trimDue()) << keptStrings;
  }
}

// Large numbers are found by value once made twice: runs of neighbouring
// values and strided ones share the index, and a trim forgets exactly the
// atoms it removes.
TEST(Gc, LargeNumbersAreFoundByValueUntilTrimmed) {
  Machine m;
  std::vector<int64_t> values;
  for (int64_t v = 1000000; v < 1003000; ++v) values.push_back(v);
  for (int64_t v = -10000; v > -10000 - 64 * 1000; v -= 64) values.push_back(v);
  values.push_back(INT64_MAX);
  values.push_back(INT64_MIN);
  std::vector<Ref> held;
  for (int64_t v : values) {
    Atom* a = MakeFixed(m, v);
    ASSERT_EQ(MakeFixed(m, v), a) << v;
    ASSERT_EQ(m.objList.find(decimalText(v)), a) << v;
    held.emplace_back(v % 3 == 0 ? a : nullptr);
  }
  // Digits that are not a number's name make an atom of their own.
  Atom* padded = m.objList.add(u"01000000", 0);
  EXPECT_NE(padded, MakeFixed(m, 1000000));
  EXPECT_EQ(m.objList.find(u"01000000"), padded);
  TrimAtoms(m);
  for (std::size_t i = 0; i < values.size(); ++i) {
    Atom* a = MakeFixed(m, values[i]);
    ASSERT_EQ(a->storedName(), decimalText(values[i]));
    if (a->numCache == NumCache::Int) {
      ASSERT_EQ(a->num.i, values[i]);  // 18 digits at most
    }
    if (held[i]) {
      ASSERT_EQ(a, held[i].get()) << values[i];
    }
  }
}

// Arithmetic results beyond the small table enter the object list loose:
// one atom per value while held, gone from the list once nothing holds
// them, kept as any atom once a name, a position or properties reach them.
TEST(Gc, LooseNumbersLeaveWithTheirLastReference) {
  Machine m;
  const std::size_t before = m.objList.count();
  const int32_t atomsBefore = m.atomCount();
  {
    Ref sum = FixedResult(m, 5000050000);
    EXPECT_EQ(FixedResult(m, 5000050000), sum);
    EXPECT_EQ(asAtom(sum.get())->num.i, 5000050000);
    EXPECT_EQ(m.objList.count(), before + 1);
    EXPECT_EQ(m.atomCount(), atomsBefore + 1);
    // Held once, it survives a collection and a trim as the same atom.
    CollectGarbage(m);
    TrimAtoms(m);
    EXPECT_EQ(FixedResult(m, 5000050000), sum);
    EXPECT_EQ(m.objList.count(), before + 1);
  }
  EXPECT_EQ(m.objList.count(), before);
  EXPECT_EQ(m.atomCount(), atomsBefore);

  // A list of loose atoms dropped whole, its values at the table's edge,
  // of 18 digits and negative; the order of the rest stays right.
  {
    Ref list = m.nil;
    for (int64_t v : {int64_t(8192), int64_t(-1025), int64_t(999999999999990000), int64_t(-77777777)})
      for (int k = 0; k < 3000; ++k) list = m.cons(FixedResult(m, v + (v < 0 ? -k : k)).get(), list.get());
    EXPECT_EQ(m.objList.count(), before + 12000);
    Atom* symbol = MakeAtom(m, u"AFTER-THE-NUMBERS");
    list = nullptr;
    EXPECT_EQ(m.objList.count(), before + 1);
    EXPECT_EQ(m.objList.item(before + 1), symbol);
    EXPECT_EQ(m.objList.find(u"8192"), nullptr);
  }

  // Reached by name, by position or given properties, it stays in the list,
  // whether its value has a place of its own in the index or is hashed.
  const struct { int64_t read, listed, withPlist; } reached[] = {{123456789, 987654321, 55555555},
                                                                 {100000, 100001, 100002}};
  for (const auto& values : reached) {
    Ref read = FixedResult(m, values.read);
    EXPECT_EQ(MakeAtom(m, decimalText(values.read)), read);
    Ref listed = FixedResult(m, values.listed);
    Atom* byPosition = m.objList.item(m.objList.count());
    EXPECT_EQ(byPosition, listed);
    Ref withPlist = FixedResult(m, values.withPlist);
    assign(asAtom(withPlist.get())->plist, m.cons(m.t, nullptr).get());
    read = listed = withPlist = nullptr;
    for (int64_t v : {values.read, values.listed, values.withPlist})
      EXPECT_NE(m.objList.find(decimalText(v)), nullptr) << v;
    EXPECT_NE(asAtom(m.objList.find(decimalText(values.withPlist)))->plist, nullptr);
  }

  // One that outlives the list's emptying goes on as a plain atom.
  Ref survivor = FixedResult(m, 31415926);
  m.objList.clear();
  EXPECT_EQ(m.objList.count(), 0u);
  EXPECT_EQ(asAtom(survivor.get())->storedName(), u"31415926");
}

// Results of 19 digits and more enter loose as well, found by their value;
// their names are written only when read.
TEST(Gc, LongLooseNumbersLeaveWithTheirLastReference) {
  Machine m;
  const std::size_t before = m.objList.count();
  const int32_t atomsBefore = m.atomCount();
  auto result = [&](const char* digits) {
    BigTemp v;
    mpz_set_str(v.get(), digits, 10);
    return BigResult(m, v.get());
  };
  {
    Ref a = result("1000000000000000000000000");
    EXPECT_TRUE(asAtom(a.get())->nameDeferred());
    EXPECT_EQ(result("1000000000000000000000000"), a);
    EXPECT_EQ(m.objList.count(), before + 1);
    CollectGarbage(m);
    TrimAtoms(m);
    EXPECT_EQ(result("1000000000000000000000000"), a);
    {
      Ref b = result("-98765432109876543210");
      EXPECT_EQ(m.objList.count(), before + 2);
    }
    EXPECT_EQ(m.objList.count(), before + 1);
    EXPECT_EQ(m.objList.find(u"-98765432109876543210"), nullptr);
    // Found by its name, the list holds it from then on.
    EXPECT_EQ(m.objList.find(u"1000000000000000000000000"), a.get());
    EXPECT_EQ(asAtom(a.get())->storedName(), u"1000000000000000000000000");
  }
  EXPECT_EQ(m.objList.count(), before + 1);
  TrimAtoms(m);
  EXPECT_EQ(m.objList.find(u"1000000000000000000000000"), nullptr);
  EXPECT_EQ(m.objList.count(), before);
  EXPECT_EQ(m.atomCount(), atomsBefore);

  Ref survivor = result("31415926535897932384626");
  m.objList.clear();
  EXPECT_EQ(m.objList.count(), 0u);
  EXPECT_EQ(asAtom(survivor.get())->storedName(), u"31415926535897932384626");
}

// A walk over the list that drops the last reference to loose atoms skips
// them and visits every other atom once.
TEST(Gc, WalkSurvivesLooseAtomsLeaving) {
  Machine m;
  std::vector<Ref> held;
  for (int k = 0; k < 500; ++k) held.push_back(FixedResult(m, 100000 + k));
  std::size_t visited = 0, loose = 0;
  const std::size_t count = m.objList.count();
  m.objList.forEach([&](Atom* a) {
    ++visited;
    if (a->loose) ++loose;
    if (visited == 10) held.clear();
  });
  EXPECT_EQ(visited, count - 500 + loose);
  EXPECT_EQ(m.objList.count(), count - 500);
  Atom* later = MakeAtom(m, u"LATER");
  EXPECT_EQ(m.objList.item(m.objList.count()), later);
}

}  // namespace
}  // namespace ql
