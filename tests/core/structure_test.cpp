/*
 * Exercises the interpreter's operations on lists and trees: length, membership, copying,
 * equality, protection and the gathering of atoms. Most tests read a structure from text, often
 * bend it into a ring or share a part of it, run one operation, and then check the result and the
 * tags of the source. The tags matter because a walk may mark pairs on its way and has to leave
 * them as they were. Rings made with closeRing are cut again before their Refs go out of scope.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "core/printer.h"
#include "core/reader.h"
#include "core/structure.h"

namespace ql {
namespace {

struct StructureTest : ::testing::Test {
  Machine m;

  Ref read(const char* utf8) {
    Ref r = ReadExpr(m, fromUtf8(utf8));
    EXPECT_FALSE(m.errFlag) << utf8;
    return r;
  }
  // Follows n rests with no check for the end, so an open list needs more than n pairs. On a ring
  // the count may run past the length and comes round again.
  Pair* nth(Obj* list, int n) {
    while (n-- > 0) list = asPair(list)->cdr;
    return asPair(list);
  }
  // Points the last rest of the list at its element `to` (0-based).
  void closeRing(Obj* list, int to) {
    // The walk stops at a null rest, so the list must be open and without a dotted end. For (1 2 3
    // 4 5) closed at 2, the elements 1 and 2 lead into the loop 3 4 5.
    Pair* last = asPair(list);
    while (last->cdr) last = asPair(last->cdr);
    assignCdr(last, nth(list, to));
  }
  void openRing(Obj* list, int length) { assignCdr(nth(list, length - 1), nullptr); }
  // A list of n atoms, built without the reader.
  Ref longList(int n) {
    Ref list;
    for (int i = 0; i < n; ++i) list = m.cons(m.t, list.get());
    return list;
  }
  // n pairs nested through their first elements around the atom T.
  Ref deepList(int n) {
    Ref x(m.t);
    for (int i = 0; i < n; ++i) x = m.cons(x.get(), nullptr);
    return x;
  }
  // Goes along the rests in a loop and into first elements by recursion. The limit ends the walk
  // on a ring of rests, but each nested list starts again with 100, so a cycle through first
  // elements must be cut before the call. An atom or null passes.
  static bool allTagged(Obj* x, uint8_t tag, int limit = 100) {
    for (; x && x->isPair() && limit-- > 0; x = asPair(x)->cdr)
      if (x->tag != tag || (asPair(x)->car && asPair(x)->car->isPair() && !allTagged(asPair(x)->car, tag)))
        return false;
    return true;
  }
};

TEST_F(StructureTest, ListLen) {
  EXPECT_EQ(ListLen(m, nullptr), -1);
  EXPECT_EQ(ListLen(m, m.nil), -1);
  EXPECT_EQ(ListLen(m, read("A").get()), 0);
  EXPECT_EQ(ListLen(m, read("(A B C)").get()), 3);
  EXPECT_EQ(ListLen(m, read("(A (B C) . D)").get()), 2);
  // Two pairs lead in and three go round; each is counted once, which gives 5.
  Ref ring = read("(1 2 3 4 5)");
  closeRing(ring.get(), 2);
  EXPECT_EQ(ListLen(m, ring.get()), 5);
  openRing(ring.get(), 5);
  closeRing(ring.get(), 4);  // the last pair is its own rest
  EXPECT_EQ(ListLen(m, ring.get()), 5);
  openRing(ring.get(), 5);
  EXPECT_FALSE(m.errFlag);
}

TEST_F(StructureTest, InListComparesIdentity) {
  Ref list = read("(A (B) \"s\" 7)");
  EXPECT_TRUE(InList(read("A").get(), list.get()));
  EXPECT_TRUE(InList(read("\"s\"").get(), list.get()));
  EXPECT_TRUE(InList(read("7").get(), list.get()));
  // Reading the same atom twice gives the same object, but each reading of (B) builds a new pair,
  // so only the pair taken from the list itself is found.
  EXPECT_FALSE(InList(read("(B)").get(), list.get()));
  Obj* sublist = nth(list.get(), 1)->car;
  EXPECT_TRUE(InList(sublist, list.get()));
  EXPECT_FALSE(InList(read("A").get(), nullptr));
  closeRing(list.get(), 0);
  EXPECT_FALSE(InList(read("Z").get(), list.get()));
  openRing(list.get(), 4);
}

TEST_F(StructureTest, CopyTreeCopiesPairsAndSharesAtoms) {
  Ref source = read("(A (B \"c\") . D)");
  ProtectTree(m, source.get());
  Ref copy = CopyTree(m, source.get());
  EXPECT_TRUE(EqualTree(m, source.get(), copy.get()));
  EXPECT_NE(copy.get(), source.get());
  EXPECT_NE(nth(copy.get(), 1)->car, nth(source.get(), 1)->car);
  EXPECT_EQ(asPair(copy.get())->car, asPair(source.get())->car);
  EXPECT_EQ(nth(copy.get(), 1)->cdr, nth(source.get(), 1)->cdr);  // the dotted end D
  EXPECT_TRUE(allTagged(copy.get(), Tag::Protected));
  EXPECT_EQ(CopyTree(m, m.nil).get(), m.nil);
  EXPECT_EQ(CopyTree(m, nullptr).get(), nullptr);

  // A part met twice is copied once, and the copy shares it as the source does.
  Ref shared = read("(X)");
  Ref twice = m.cons(shared.get(), m.cons(shared.get(), nullptr).get());
  Ref copied = CopyTree(m, twice.get());
  EXPECT_EQ(nth(copied.get(), 0)->car, nth(copied.get(), 1)->car);
  EXPECT_NE(nth(copied.get(), 0)->car, shared.get());
}

TEST_F(StructureTest, CopyTreeOfDeepSharingTakesLinearTime) {
  Ref e = read("(1)");
  for (int level = 0; level < 60; ++level) e = m.cons(e.get(), m.cons(e.get(), nullptr).get());
  int32_t before = m.cellCount();
  Ref copy = CopyTree(m, e.get());
  // Each level adds two pairs to the one of (1), so 121 new cells are enough. Copying every
  // reference anew would double the work at each level, to about 2 to the power of 60 copies.
  EXPECT_EQ(m.cellCount() - before, 2 * 60 + 1);
  Obj* x = copy.get();
  for (int level = 0; level < 60; ++level, x = nth(x, 0)->car)
    ASSERT_EQ(nth(x, 0)->car, nth(x, 1)->car) << level;  // both halves are one copy
  EXPECT_EQ(asAtom(nth(x, 0)->car)->storedName(), u"1");
}

TEST_F(StructureTest, CopyTreeOfCyclesEnds) {
  Ref ring = read("(1 2 3)");
  closeRing(ring.get(), 1);
  Ref copy = CopyTree(m, ring.get());
  EXPECT_EQ(ListLen(m, copy.get()), 3);
  EXPECT_NE(nth(copy.get(), 1), nth(ring.get(), 1));
  EXPECT_EQ(nth(copy.get(), 3), nth(copy.get(), 1));  // the copy cycles through its own pairs
  EXPECT_TRUE(EqualTree(m, ring.get(), copy.get()));
  EXPECT_EQ(ring->tag, 0);
  openRing(ring.get(), 3);
  openRing(copy.get(), 3);

  Ref self = read("(X)");
  assignCar(asPair(self.get()), self.get());
  Ref selfCopy = CopyTree(m, self.get());
  EXPECT_EQ(asPair(selfCopy.get())->car, selfCopy.get());
  assignCar(asPair(self.get()), nullptr);
  assignCar(asPair(selfCopy.get()), nullptr);
}

// The web worker keeps one copier for all its copies, each of which must
// leave its source as it was, whatever its first elements are.
TEST_F(StructureTest, ATreeCopierCopiesAgainAndAgainLikeCopyTree) {
  // Each text is copied in both rounds, so the copier meets it again after other work, and
  // anything left over from an earlier copy would show.
  TreeCopier copier;
  const char* texts[] = {"((1 2) (3 . 4) 5)", "((A) (B (C)) \"d\")", "(7 8 9)"};
  for (int round = 0; round < 2; ++round) {
    for (const char* text : texts) {
      Ref source = read(text);
      closeRing(source.get(), 1);
      Ref copy = copier.copy(m, source.get());
      EXPECT_NE(nth(copy.get(), 1), nth(source.get(), 1)) << text;
      EXPECT_EQ(nth(copy.get(), 3), nth(copy.get(), 1)) << text;
      EXPECT_TRUE(EqualTree(m, source.get(), copy.get())) << text;
      openRing(source.get(), 3);
      openRing(copy.get(), 3);
      EXPECT_TRUE(EqualTree(m, source.get(), read(text).get())) << text;
      EXPECT_TRUE(allTagged(source.get(), 0)) << text;  // no walk mark left
    }
  }
  // Random graphs, with sharing and cycles through first elements and rests.
  std::mt19937 random(7);
  for (int graph = 0; graph < 20; ++graph) {
    std::vector<Ref> pairs;
    for (int i = 0; i < 40; ++i) pairs.push_back(m.cons(nullptr, nullptr));
    auto pick = [&]() -> Obj* {
      // Of the 50 outcomes 40 name a pair, 5 the atom T and 5 null, so most fields link the graph
      // and some end it.
      int k = int(random() % 50);
      return k < 40 ? pairs[std::size_t(k)].get() : k < 45 ? m.t : nullptr;
    };
    // The fields are noted before the copy, since a copier that borrows them for its walk must put
    // the same pointers back. The check covers all 40 pairs, whether the first one reaches them or
    // not.
    std::vector<std::pair<Obj*, Obj*>> fields;
    for (Ref& p : pairs) {
      assignCar(asPair(p.get()), pick());
      assignCdr(asPair(p.get()), pick());
      fields.push_back({asPair(p.get())->car, asPair(p.get())->cdr});
    }
    Ref copy = copier.copy(m, pairs[0].get());
    EXPECT_TRUE(EqualTree(m, pairs[0].get(), copy.get())) << graph;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      Pair* p = asPair(pairs[i].get());
      ASSERT_EQ(p->car, fields[i].first) << graph << " " << i;
      ASSERT_EQ(p->cdr, fields[i].second) << graph << " " << i;
      ASSERT_EQ(p->tag, 0) << graph << " " << i;
    }
  }
}

TEST_F(StructureTest, EqualTree) {
  auto equal = [&](const char* a, const char* b) { return EqualTree(m, read(a).get(), read(b).get()); };
  EXPECT_TRUE(equal("(1 (2 3))", "(1 (2 3))"));
  EXPECT_TRUE(equal("(\"x\" 1.5 (A . B))", "(\"x\" 1.50 (A . B))"));
  EXPECT_FALSE(equal("(A)", "(A . B)"));
  EXPECT_FALSE(equal("(A (B))", "(A B)"));
  EXPECT_FALSE(equal("(\"x\")", "(\"X\")"));
  EXPECT_TRUE(equal("NIL", "()"));
  EXPECT_TRUE(equal("(A NIL)", "(A ())"));
  EXPECT_TRUE(EqualTree(m, nullptr, m.nil));
  EXPECT_FALSE(EqualTree(m, m.nil, read("(NIL)").get()));

  Ref a = read("(1 (2) 3)"), b = read("(1 (2) 3)"), c = read("(1 (2) 3 1 (2) 3)");
  closeRing(a.get(), 0);
  closeRing(b.get(), 0);
  closeRing(c.get(), 0);
  EXPECT_TRUE(EqualTree(m, a.get(), a.get()));
  EXPECT_TRUE(EqualTree(m, a.get(), b.get()));
  // Both rings unroll to the same endless sequence 1 (2) 3, but one has three pairs and the other
  // six: the shape is compared, not the sequence.
  EXPECT_FALSE(EqualTree(m, a.get(), c.get()));
  EXPECT_EQ(a->tag | b->tag | c->tag, 0);
  openRing(a.get(), 3);
  openRing(b.get(), 3);
  openRing(c.get(), 6);
}

TEST_F(StructureTest, ProtectTreeReachesPairsHungUnderProtectedOnes) {
  Ref tree = read("(A (B C) D)");
  ProtectTree(m, tree.get());
  EXPECT_TRUE(allTagged(tree.get(), Tag::Protected));
  // As PUTEL does: an unprotected part put below protected pairs, and a
  // protected pair made to refer back up the structure.
  Ref fresh = read("(E (F))");
  assignCar(nth(tree.get(), 2), fresh.get());
  assignCdr(asPair(nth(tree.get(), 1)->car), tree.get());
  // The new part hangs below pairs that already carry the tag, so the walk may not simply stop at
  // a protected pair; with the reference back to the top it must still end.
  ProtectTree(m, tree.get());
  EXPECT_TRUE(allTagged(fresh.get(), Tag::Protected));
  EXPECT_EQ(tree->tag, Tag::Protected);  // exactly: a closure is run only with tag 2
  assignCdr(asPair(nth(tree.get(), 1)->car), nullptr);
}

// On a thread of the default stack size, where recursion this deep would overflow.
TEST_F(StructureTest, LongAndDeepStructuresUseNoRecursion) {
  const int length = 300000, depth = 200000;
  std::thread([&] {
    for (Ref x : {longList(length), deepList(depth)}) {
      Ref copy = CopyTree(m, x.get());
      EXPECT_TRUE(EqualTree(m, x.get(), copy.get()));
      ProtectTree(m, copy.get());
      EXPECT_EQ(copy->tag, Tag::Protected);
      EXPECT_FALSE(InList(m.nil, x.get()));
      AtomTables tables(10);
      CollectBodyAtoms(m, tables, x.get());
      EXPECT_EQ(tables.bodyAtoms.size(), 1u);
    }
    EXPECT_EQ(ListLen(m, longList(length).get()), length);
  }).join();
  // The Refs were locals of the thread, so both structures and their copies have been released
  // there, without deep recursion either.
  EXPECT_EQ(m.cellCount(), 0);
}

TEST_F(StructureTest, CollectorsGatherAtomsAndBoundNames) {
  // FUNCTION's calls for (LAMBDA (X) (PROG (Y) L (SETQ Y X) (GO L))).
  Ref form = read("((X) (PROG (Y) L (SETQ Y X) (GO L)))");
  AtomTables tables(100);
  CollectProgVars(tables, form.get());
  CollectBodyAtoms(m, tables, form.get());
  auto names = [](const auto& table) {
    std::string out;
    for (Obj* x : table) out += toUtf8(asAtom(x)->storedName()) + " ";
    return out;
  };
  EXPECT_EQ(names(tables.boundNames), "X Y L ");
  // Each atom appears once, at its first meeting. Y comes after SETQ, so the variable list of PROG
  // adds nothing here, and neither PROG nor GO is gathered.
  EXPECT_EQ(names(tables.bodyAtoms), "X L SETQ Y ");
  EXPECT_FALSE(tables.overflow);

  // Three bound names and four body atoms meet tables with room for two; each table stops at its
  // limit and the flag reports the loss.
  AtomTables small(2);
  CollectProgVars(small, read("((A (B 1) C))").get());
  CollectBodyAtoms(m, small, read("(P Q R S)").get());
  EXPECT_EQ(small.boundNames.size(), 2u);
  EXPECT_EQ(small.bodyAtoms.size(), 2u);
  EXPECT_TRUE(small.overflow);

  Ref ring = read("(U (V W))");
  closeRing(ring.get(), 0);
  AtomTables cyclic(100);
  CollectBodyAtoms(m, cyclic, ring.get());
  EXPECT_EQ(names(cyclic.bodyAtoms), "U V W ");
  EXPECT_EQ(ring->tag, 0);
  openRing(ring.get(), 2);
}

}  // namespace
}  // namespace ql
