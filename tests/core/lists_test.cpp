/*
 * Calls the list builtins by name on argument lists and checks what comes back. A table compares
 * printed results and error texts; the tests after it look at what printing cannot show, such as
 * whether a result is the very pair that was passed in, which tags survive and what a refused call
 * leaves unchanged. For that they use `call`, which gives the object, where `run` gives its text.
 * The last test compares the dump lines written on entry and exit.
 */
#include <set>

#include "builtin_fixture.h"

namespace ql {
namespace {

using ListsTest = BuiltinTest;

TEST_F(ListsTest, ResultsAndMessages) {
  // Each args text is the whole argument list: "((A B C) 3)" passes the list and the number 3.
  // Positions count from one, and one past the end yields the atom OUTOFRANGE, not an error.
  // GETPART also takes a start just past the end: on three elements, start 4 gives NIL and start 5
  // OUTOFRANGE. In (A . B), GETEL of position 2 fails on the CAR of B and position 3 on its CDR,
  // while PUTEL at 2 returns the list unchanged.
  const Case cases[] = {
      {"CONS", "(A (B))", "(A B)"},
      {"CONS", "(A B)", "(A . B)"},
      {"CONS", "(A)", "error: Cons: Опущен второй аргумент CONS"},
      {"CONS", "()", "error: Cons: Опущен второй аргумент CONS"},
      {"CONS", "(A B C)", "error: Cons: Более двух аргументов у CONS"},
      {"RPLACA", "((A B) X)", "(X B)"},
      {"RPLACD", "((A B) X)", "(A . X)"},
      {"RPLACD", "((A B) NIL)", "(A)"},
      {"RPLACA", "(NIL X)", "error: RPLACA: Первый аргумент - Nil"},
      {"RPLACD", "(A X)", "error: RPLACD: Первый аргумент - атом"},
      {"RPLACA", "((A))", "error: RPLACA: Опущен второй аргумент"},
      {"APPEND", "((A B) (C) NIL (D))", "(A B C D)"},
      {"APPEND", "(NIL NIL)", "NIL"},
      {"APPEND", "()", "NIL"},
      {"APPEND", "((A) B)", "error: APPEND: Один из аргументов - не список"},
      {"APPEND", "((A . B) (C))", "error: Аргумент CDR - атом B"},
      {"GETEL", "((A B C) 3)", "C"},
      {"GETEL", "((A B C) 4)", "OUTOFRANGE"},
      {"GETEL", "((A B C) 9)", "OUTOFRANGE"},
      {"GETEL", "((A B C) 99999999999999999999)", "OUTOFRANGE"},
      {"GETEL", "((A B C) 0)", "error: GETEL: Значение номера элемента неположительно"},
      {"GETEL", "((A) -99999999999999999999)", "error: GETEL: Значение номера элемента неположительно"},
      {"GETEL", "(NIL 1)", "error: GETEL: Первый аргумент - не список"},
      {"GETEL", "((A))", "error: GETEL: Опущен второй аргумент"},
      {"GETEL", "((A) NIL)", "error: GETEL: Второй аргумент - Nil"},
      {"GETEL", "((A) 1.0)", "error: GETEL: Второй аргумент - не число FIXED"},
      {"GETEL", "((A . B) 2)", "error: Аргумент CAR - атом B"},
      {"GETEL", "((A . B) 3)", "error: Аргумент CDR - атом B"},
      {"GETPART", "((A B C) 2 5)", "(B C)"},
      {"GETPART", "((A B C) 1 2)", "(A B)"},
      {"GETPART", "((A B C) 4 1)", "NIL"},
      {"GETPART", "((A B C) 5 1)", "OUTOFRANGE"},
      {"GETPART", "((A B C) 0 1)", "error: GETPART: Значение номера первого элемента неположительно"},
      {"GETPART", "((A B C) 1 0)", "error: GETPART: Значение количества элементов неположительно"},
      // The third argument is checked before the start's value.
      {"GETPART", "((A B C) 0 NIL)", "error: GETPART: Третий аргумент - Nil"},
      {"GETPART", "((A B C) 1 A)", "error: GETPART: Третий аргумент - не число FIXED"},
      {"GETPART", "((A B C) 1)", "error: GETPART: Опущен третий аргумент"},
      {"GETPART", "((A . B) 1 2)", "error: Аргумент CAR - атом B"},
      {"PUTEL", "((A B C) 2 X)", "(A X C)"},
      {"PUTEL", "((A B C) 2 NIL)", "(A NIL C)"},
      {"PUTEL", "((A) 2 X)", "OUTOFRANGE"},
      {"PUTEL", "((A . B) 2 X)", "(A . B)"},
      {"PUTEL", "((A . B) 3 X)", "error: Аргумент CDR - атом B"},
      {"PUTEL", "((A) 1)", "error: PUTEL: Опущен третий аргумент"},
      {"PUTEL", "((A) -1 X)", "error: PUTEL: Значение номера элемента неположительно"},
      {"SWAPEL", "((A B C) 1 3)", "T"},
      {"SWAPEL", "((A B C) 2 2)", "T"},
      {"SWAPEL", "((A B C) 1 4)", "OUTOFRANGE"},
      {"SWAPEL", "((A B C) 4 1)", "OUTOFRANGE"},
      {"SWAPEL", "(A 1 2)", "error: SWAPEL: Первый аргумент - не список"},
      {"SWAPEL", "((A))", "error: SWAPEL: Опущен второй и третий аргументы"},
      {"SWAPEL", "((A) 1)", "error: SWAPEL: Опущен третий аргумент"},
      // Both are tested for NIL before either is tested for its class.
      {"SWAPEL", "((A) X NIL)", "error: SWAPEL: Второй/третий аргумент - Nil"},
      {"SWAPEL", "((A) 1 X)", "error: SWAPEL: Второй/третий аргумент - не число FIXED"},
      {"SWAPEL", "((A) 1 0)", "error: SWAPEL: Значение номера элемента неположительно"},
  };
  // EXPECT lets the remaining rows run after a failure, so the message has to name the row.
  for (const Case& c : cases) EXPECT_EQ(run(c.name, c.args), c.expected) << c.name << " " << c.args;
}

TEST_F(ListsTest, ConsOfNilLeavesTheRestAbsent) {
  Ref pair = call("CONS", "(A NIL)");
  ASSERT_TRUE(pair->isPair());
  // An absent rest is a null pointer, not the NIL atom. Printing cannot tell them apart: RPLACD
  // stores the atom and its result still prints as (A).
  EXPECT_EQ(asPair(pair.get())->cdr, nullptr);
}

TEST_F(ListsTest, ReplacingChangesThePairItself) {
  Ref args = read("((A B) NIL)");
  // A plain pointer is enough here, because `args` holds the pair through both calls.
  Obj* x = asPair(args.get())->car;
  EXPECT_EQ(call("RPLACA", args.get()).get(), x);
  EXPECT_EQ(asPair(x)->car, m.nil);  // a NIL value is stored as the atom
  // The same argument list serves again, so x, by now (NIL B), becomes (NIL) with the atom in its
  // cdr.
  EXPECT_EQ(call("RPLACD", args.get()).get(), x);
  EXPECT_EQ(asPair(x)->cdr, m.nil);
}

TEST_F(ListsTest, ProtectedPairsRefuseReplacingButNotPutel) {
  Ref closure = read("(CLOSURE (X) (X) NIL)");
  // Only the first pair is tagged, and it is the one both replacing calls are aimed at.
  closure->tag |= Tag::Protected;
  Ref x = MakeAtom(m, u"X");
  EXPECT_EQ(run("RPLACA", list({closure.get(), x.get()}).get()),
            "error: RPLACA: попытка модификации защищенной структуры");
  EXPECT_EQ(run("RPLACD", list({closure.get(), x.get()}).get()),
            "error: RPLACD: попытка модификации защищенной структуры");
  Ref one = MakeAtom(m, u"1");
  // Position 1 is the tagged pair itself: its CLOSURE becomes X in place and the same pair is
  // returned.
  EXPECT_EQ(call("PUTEL", list({closure.get(), one.get(), x.get()}).get()).get(), closure.get());
  EXPECT_EQ(print(closure.get()), "(X (X) (X) NIL)");
}

// Every pair of a tree.
std::set<Obj*> pairsOf(Obj* x) {
  std::set<Obj*> pairs;
  std::vector<Obj*> todo{x};
  while (!todo.empty()) {
    Obj* p = todo.back();
    todo.pop_back();
    // Absent links and atoms are skipped, and a pair already in the set is not entered again, so
    // the walk also ends on shared or circular structure.
    if (!p || p->isAtom() || !pairs.insert(p).second) continue;
    todo.push_back(asPair(p)->car);
    todo.push_back(asPair(p)->cdr);
  }
  return pairs;
}

TEST_F(ListsTest, AppendSharesNoPairWithItsArguments) {
  Ref args = read("((A (B)) (C))");
  // Tags the head of the first argument, (A (B)), to see whether the tag reaches its copy.
  asPair(args.get())->car->tag |= Tag::Protected;
  Ref joined = call("APPEND", args.get());
  ASSERT_EQ(print(joined.get()), "(A (B) C)");
  EXPECT_TRUE(joined->tag & Tag::Protected);  // copies keep their tags
  std::set<Obj*> given = pairsOf(args.get());
  // The sets include pairs reached through car, so the nested (B) must be copied too, and so must
  // the last argument (C), which Common Lisp's APPEND would share.
  for (Obj* p : pairsOf(joined.get())) EXPECT_FALSE(given.count(p));
}

TEST_F(ListsTest, AppendRefusesACircularList) {
  Ref ring = read("(A B)");
  // Links the second pair back to the first, giving A B A B without end; APPEND has to notice this
  // and return.
  assignCdr(asPair(asPair(ring.get())->cdr), ring.get());
  EXPECT_EQ(run("APPEND", list({ring.get()}).get()),
            "error: APPEND: Один из аргументов - не список");
  // Cuts the ring while its second pair can still be reached, so that a plain (A B) is left when
  // `ring` goes out of scope.
  assignCdr(asPair(asPair(ring.get())->cdr), nullptr);
}

TEST_F(ListsTest, PositionsChangeInPlaceOrNotAtAll) {
  Ref l = read("(A B C)");
  // Puts `l` itself, not a copy, in front of freshly read arguments, so changes made by one call
  // are seen by the next.
  auto with = [&](const char* more) {
    Ref rest = read(more);
    return m.cons(l.get(), rest.get());
  };
  EXPECT_EQ(call("PUTEL", with("(2 X)").get()).get(), l.get());
  EXPECT_EQ(print(l.get()), "(A X C)");
  EXPECT_EQ(run("SWAPEL", with("(1 3)").get()), "T");
  EXPECT_EQ(print(l.get()), "(C X A)");
  // Position 1 exists and 4 does not, so this would show a swap that had stored one half before
  // finding the other missing.
  EXPECT_EQ(run("SWAPEL", with("(1 4)").get()), "OUTOFRANGE");
  EXPECT_EQ(run("PUTEL", with("(4 Y)").get()), "OUTOFRANGE");
  EXPECT_EQ(print(l.get()), "(C X A)");

  Ref part = call("GETPART", with("(2 2)").get());
  EXPECT_EQ(asPair(part.get())->car, asPair(asPair(l.get())->cdr)->car);  // elements shared

  Ref dotted = read("(A . B)");
  Ref args = m.cons(dotted.get(), read("(1 2)").get());
  // Position 1 holds A, but position 2 falls on the atom B. The error has to come before A is
  // overwritten.
  EXPECT_EQ(run("SWAPEL", args.get()), "error: Аргумент CAR - атом B");
  EXPECT_EQ(print(dotted.get()), "(A . B)");
}

TEST_F(ListsTest, DumpLinesShowFirstArgumentAndRest) {
  // A1 is the first argument and A2 the rest of the argument list, hence A2=(B) and not B.
  auto lines = dumpLines([&] {
    call("CONS", "(A B)");
    call("RPLACA", "(NIL X)");
  });
  m.clearFlags();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "CONS вход: A1=A A2=(B)", "CONS выход: Рез=(A . B)",
                       "RPLACA вход: A1=NIL A2=(X)", "RPLACA выход: Рез=ERRSTATE"}));
  // The depth is back at zero although RPLACA left with an error.
  EXPECT_EQ(m.dump.depth, 0);
}

}  // namespace
}  // namespace ql
