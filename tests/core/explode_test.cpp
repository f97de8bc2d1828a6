/*
 * Exercises the EXPLODE and IMPLODE handlers directly, without evaluating a program: the fixture
 * reads argument texts, conses them into a list, calls the handler and turns the outcome into one
 * string to compare. The last result stays in the fixture, so a check after call() can look at an
 * atom's class or stored name until the next call() replaces it.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/builtins.h"
#include "core/explode.h"
#include "core/printer.h"
#include "core/reader.h"

namespace ql {
namespace {

struct ExplodeTest : ::testing::Test {
  Machine m;

  Ref read(const char* utf8) {
    Ref r = ReadExpr(m, fromUtf8(utf8));
    EXPECT_FALSE(m.errFlag) << utf8;
    return r;
  }
  // Calls the handler with the objects read from the texts as its evaluated
  // arguments; the result printed, or "error: <message>".
  Ref result;
  std::string call(Handler handler, std::initializer_list<const char*> args) {
    Ref list;
    // Built from the last argument back, since cons puts its item in front; with no arguments the
    // list stays null.
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) list = m.cons(read(*it).get(), list.get());
    result = handler(m, list.get());
    std::string out = m.errFlag ? "error: " + toUtf8(m.errText) : toUtf8(ExprToStr(m, result.get()));
    // A failure must return errState itself, or the suffix spoils the comparison. Flags are
    // cleared only after this, so one failing call does not leak into the next.
    if (m.errFlag && result != m.errState) out += " (result is not ERRSTATE)";
    m.clearFlags();
    return out;
  }
  std::string element(int n) { return toUtf8(asAtom(argAt(result.get(), n))->storedName()); }
};

TEST_F(ExplodeTest, Explode) {
  EXPECT_EQ(call(lspExplode, {"\"a b\""}), "(&DQ A &BL B &DQ)");
  // Giving a second argument drops the enclosing &DQ marks, even when it is NIL.
  EXPECT_EQ(call(lspExplode, {"\"a b\"", "NIL"}), "(A &BL B)");
  EXPECT_EQ(call(lspExplode, {"\"x.'`\""}), "(&DQ X &DT &AP &BQ &DQ)");
  EXPECT_EQ(call(lspExplode, {"ABC"}), "(A B C)");
  EXPECT_EQ(call(lspExplode, {"125"}), "(1 2 5)");
  EXPECT_EQ(asAtom(argAt(result.get(), 0))->cls, Cls::Fixed);
  EXPECT_EQ(call(lspExplode, {"\"\"", "T"}), "(NIL)");
  // Only the two ends are compared, which leaves the number of padding zeros open.
  Text floatText = fromUtf8(call(lspExplode, {"1.5"}));
  EXPECT_TRUE(floatText.starts_with(u"(1 &DT 5 0 0 ")) << toUtf8(floatText);
  EXPECT_TRUE(floatText.ends_with(u" 0 E + 0)")) << toUtf8(floatText);
  // Letters come back as the symbol was first spelled.
  read("foo");
  EXPECT_EQ(call(lspExplode, {"FOO"}), "(F O O)");
  // Printing shows F in capitals, so only the stored name reveals the first spelling.
  EXPECT_EQ(element(0), "f");
}

TEST_F(ExplodeTest, ExplodeFailures) {
  EXPECT_EQ(call(lspExplode, {}), "error: EXPLODE: опущен аргумент");
  EXPECT_EQ(call(lspExplode, {"(a \"b\")"}), "error: EXPLODE: аргумент (A \"b\") - не атом");
}

TEST_F(ExplodeTest, Implode) {
  EXPECT_EQ(call(lspImplode, {"(A B C)"}), "ABC");
  // Pointer equality: the result is the very atom the reader finds, not a second one of the same
  // name.
  EXPECT_EQ(result.get(), read("ABC").get());
  EXPECT_EQ(call(lspImplode, {"(1 2)"}), "12");
  EXPECT_EQ(asAtom(result.get())->cls, Cls::Fixed);
  EXPECT_EQ(call(lspImplode, {"(&DQ X &BL Y &DQ)"}), "\"X Y\"");
  EXPECT_EQ(asAtom(result.get())->cls, Cls::String);
  call(lspImplode, {"(&dt A &Ap &bq)"});
  EXPECT_EQ(toUtf8(asAtom(result.get())->storedName()), ".A'`");
  call(lspImplode, {"(\"s\" 5)"});  // a string element keeps its quotes
  EXPECT_EQ(toUtf8(asAtom(result.get())->storedName()), "\"s\"5");
  EXPECT_EQ(asAtom(result.get())->cls, Cls::String);
}

TEST_F(ExplodeTest, ImplodeFailures) {
  const char* cases[][2] = {
      {"(A &BL B)", "IMPLODE: Попытка внести пробел в имя атома"},
      {"A", "IMPLODE: аргумент - атом"},
      {"NIL", "IMPLODE: аргумент - атом"},
      {"(A (B) C)", "IMPLODE: аргумент должен быть списком атомов"},
      {"(A B . C)", "Аргумент CAR - атом C"},
  };
  for (auto& c : cases) EXPECT_EQ(call(lspImplode, {c[0]}), std::string("error: ") + c[1]) << c[0];
  EXPECT_EQ(call(lspImplode, {}), "error: IMPLODE: опущен аргумент");

  // Closed into a ring by hand, so the handler has to notice that the list never ends.
  Ref ring = read("(A B)");
  assignCdr(asPair(asPair(ring.get())->cdr), ring.get());
  EXPECT_EQ(lspImplode(m, m.cons(ring.get(), nullptr).get()), m.errState);
  EXPECT_EQ(toUtf8(m.errText), "IMPLODE: аргумент должен быть списком атомов");
  // Cuts the ring open, as reference counting cannot free a cycle.
  assignCdr(asPair(asPair(ring.get())->cdr), nullptr);
}

TEST_F(ExplodeTest, ImplodedOddNamesDoNotPrint) {
  // EXPLODE a string holding "(", IMPLODE its characters: the symbol "(A".
  call(lspExplode, {"\"(A\"", "T"});
  // Called directly because call() would also print the result, and printing is what fails below.
  Ref odd = lspImplode(m, m.cons(result.get(), nullptr).get());
  ASSERT_FALSE(m.errFlag);
  EXPECT_EQ(toUtf8(asAtom(odd.get())->storedName()), "(A");
  EXPECT_EQ(ExprToStr(m, odd.get()), u"");
  EXPECT_TRUE(m.errFlag);
}

}  // namespace
}  // namespace ql
