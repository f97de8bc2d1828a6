#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/atoms.h"
#include "core/printer.h"
#include "core/reader.h"

namespace ql {
namespace {

struct PrinterTest : ::testing::Test {
  Machine m;

  Ref read(const char* utf8) {
    Ref r = ReadExpr(m, fromUtf8(utf8));
    EXPECT_FALSE(m.errFlag) << utf8 << ": " << toUtf8(m.errText);
    return r;
  }
  std::string print(Obj* x) { return toUtf8(ExprToStr(m, x)); }
  // (1 2 ... n)
  Ref numbers(int n) {
    Ref list;
    for (int i = n; i >= 1; --i) list = m.cons(MakeAtom(m, ascii(std::to_string(i))), list.get());
    return list;
  }
  // The list read from the text with its last rest pointing back to its first pair.
  Ref circular(const char* utf8) {
    Ref list = read(utf8);
    Pair* last = asPair(list.get());
    while (last->cdr) last = asPair(last->cdr);
    assignCdr(last, list.get());
    return list;
  }
  void breakCycle(Obj* list) {
    Pair* p = asPair(list);
    while (p->cdr != list) p = asPair(p->cdr);
    assignCdr(p, nullptr);
  }
};

TEST_F(PrinterTest, AtomsPrintByClass) {
  EXPECT_EQ(print(nullptr), "NIL");
  EXPECT_EQ(print(m.nil), "NIL");
  EXPECT_EQ(print(MakeString(m, u"a\"b")), "\"a\"b\"");
  EXPECT_EQ(toUtf8(DottedText(m, MakeString(m, u"a\"b"))), "\"a\"\"b\"");
  EXPECT_EQ(print(MakeString(m, u"")), "\"\"");
  const char* floats[][2] = {{"100.0", "100.0"}, {"1.5", "1.5"}, {"-0.25", "-0.25"}, {"1D20", "1E+20.0"}};
  for (auto& f : floats) EXPECT_EQ(print(MakeAtom(m, fromUtf8(f[0]))), f[1]) << f[0];
  EXPECT_EQ(toUtf8(DottedText(m, read("(1.5 . x)").get())), "(1.5 . x)");
}

// A number prints as its text without the lexing a list's text takes: the
// same text the lexing gives, for integers of every size and floats of
// every magnitude.
TEST_F(PrinterTest, NumbersPrintAsTheirLexedText) {
  const char* texts[] = {"0", "-7", "123456789012345678", "-98765432109876543210987", "1.5", "-0.25", "1D20",
                         "1E-5", "0.1", "123456789.125", "-1.7976931348623E308", "5E-300", "1/3"};
  for (const char* t : texts) {
    Atom* a = MakeAtom(m, fromUtf8(t));
    ASSERT_NE(a, nullptr) << t;
    EXPECT_EQ(ExprToStr(m, a), ListNotation(m, DottedText(m, a))) << t;
  }
  for (double v : {1.0 / 3, 1e15, 2.5e-7, -42.0}) {
    Atom* a = makeFloatResult(m, v);
    EXPECT_EQ(ExprToStr(m, a), ListNotation(m, DottedText(m, a))) << v;
  }
}

// A structure prints as lexing its dotted text gives it, written straight
// when every atom lexes as itself: random lists and dotted pairs of plain
// and odd atoms, nested, the same text both ways; so for lists that reach
// the 3000-pair cut, a cycle, and more lexemes than the table takes.
TEST_F(PrinterTest, StructuresPrintAsTheirLexedDottedText) {
  const char16_t* names[] = {u"A", u"foo-bar", u"X_1*", u"Привет", u"NIL", u"T", u"12", u"-7", u"2.5", u"1D20",
                             u"\"s t\"", u"\"\"", u"Ёж", u"A B", u":KEY", u"#X", u"A,B", u"'X", u"1/3", u"&H1F",
                             u"a.b", u"#C", u"`Q"};
  std::vector<Obj*> atoms{nullptr};
  for (const char16_t* n : names) atoms.push_back(n[0] == u'"' ? MakeString(m, TextView(n).substr(1, std::char_traits<char16_t>::length(n) - 2)) : MakeAtom(m, n));
  atoms.push_back(MakeString(m, u"a\"b"));
  std::mt19937 random(7);
  auto pick = [&](std::size_t plainOnly) { return atoms[random() % (plainOnly ? 12 : atoms.size())]; };
  std::function<Ref(int, bool)> make = [&](int depth, bool plainOnly) -> Ref {
    if (depth == 0 || random() % 4 == 0) return pick(plainOnly);
    Ref list = random() % 5 == 0 ? Ref(pick(plainOnly)) : Ref(nullptr);
    for (int n = int(random() % 5); n >= 0; --n) list = m.cons(make(depth - 1, plainOnly).get(), list.get());
    return list;
  };
  // The text and the error flag (an odd atom may fail the lexing) of both ways.
  auto both = [&](Obj* x) {
    std::pair<std::string, bool> way[2];
    for (int i = 0; i < 2; ++i) {
      m.clearFlags();
      way[i].first = toUtf8(i == 0 ? ExprToStr(m, x) : ListNotation(m, DottedText(m, x)));
      way[i].second = m.errFlag;
    }
    m.clearFlags();
    EXPECT_EQ(way[0], way[1]);
    return way[0].first;
  };
  for (int i = 0; i < 3000; ++i) {
    Ref x = make(4, i % 2 == 0);
    both(x.get());
  }
  Ref cycle = circular("(A B C)");
  both(cycle.get());
  breakCycle(cycle.get());
  for (int n : {2999, 3000, 3001}) both(numbers(n).get());
  m.settings.szLex = 13;
  EXPECT_EQ(both(numbers(3).get()), "(1 2 3)");  // 3 pairs and 4 leaves: 13 lexemes
  m.settings.szLex = 12;
  EXPECT_EQ(both(numbers(3).get()), "");
}

TEST_F(PrinterTest, CutsAfter3000Pairs) {
  m.settings.szLex = 20000;
  Ref whole = numbers(3000);
  EXPECT_TRUE(ExprToStr(m, whole.get()).ends_with(u" 2999 3000)"));
  Ref cut = numbers(3001);
  Text text = ExprToStr(m, cut.get());
  EXPECT_TRUE(text.starts_with(u"(1 2 3 "));
  EXPECT_TRUE(text.ends_with(u" 2999 3000 . ...)")) << toUtf8(text.substr(text.size() - 30));
  m.printUnlimited = true;
  EXPECT_TRUE(ExprToStr(m, cut.get()).ends_with(u" 3000 3001)"));
  EXPECT_FALSE(m.errFlag);
}

TEST_F(PrinterTest, CyclicStructuresPrintFinitely) {
  m.settings.szLex = 20000;
  Ref ring = circular("(A B)");
  Text limited = ExprToStr(m, ring.get());
  EXPECT_TRUE(limited.starts_with(u"(A B A B "));
  EXPECT_TRUE(limited.ends_with(u" . ...)"));
  EXPECT_TRUE(printDiag(m, ring.get()).ends_with(u" . ...)"));
  m.printUnlimited = true;
  EXPECT_EQ(print(ring.get()), "(A B . ...)");
  EXPECT_EQ(asPair(ring.get())->tag, 0);  // the walk leaves no mark behind
  breakCycle(ring.get());

  Ref self = read("(X)");
  assignCar(asPair(self.get()), self.get());
  EXPECT_EQ(print(self.get()), "(...)");
  m.printUnlimited = false;
  EXPECT_EQ(printDiag(m, self.get()).substr(0, 4), u"((((");
  assignCar(asPair(self.get()), nullptr);
  EXPECT_FALSE(m.errFlag);
}

TEST_F(PrinterTest, DiagnosticPrintingDisturbsNothing) {
  Tokenize(m, u"(X Y)", true);
  m.settings.szLex = 4;
  Ref longList = numbers(100);
  EXPECT_TRUE(printDiag(m, longList.get()).ends_with(u" 99 100)"));
  // An atom whose name cannot be re-lexed shows as its dotted text.
  Atom* odd = MakeAtom(m, u"(A");
  EXPECT_EQ(printDiag(m, odd), u"(A");
  EXPECT_FALSE(m.errFlag);
  ASSERT_EQ(m.lexemes.size(), 4u);
  EXPECT_EQ(m.lexemes[1], u"X");

  m.settings.szLex = 10000;
  EXPECT_EQ(ExprToStr(m, odd), u"");
  EXPECT_EQ(toUtf8(m.errText), "Нарушен баланс скобок или неверна скобочная структура");
  m.clearFlags();
  EXPECT_EQ(ExprToStr(m, longList.get()).size(), printDiag(m, longList.get()).size());
}

TEST_F(PrinterTest, OutputMakesAString) {
  auto output = [&](Obj* x) { return lspOutput(m, m.cons(x, nullptr).get()); };
  Ref twelve = output(MakeAtom(m, u"12"));
  EXPECT_EQ(toUtf8(asAtom(twelve.get())->storedName()), "\"12\"");
  EXPECT_EQ(asAtom(twelve.get())->cls, Cls::String);
  Atom* s = MakeString(m, u"Hi");
  EXPECT_EQ(output(s).get(), s);
  Ref list = output(read("(a \"x\")").get());
  EXPECT_EQ(toUtf8(asAtom(list.get())->storedName()), "\"(A \"x\")\"");
  EXPECT_EQ(output(nullptr).get(), MakeString(m, u"NIL"));
  EXPECT_FALSE(m.errFlag);
  EXPECT_EQ(lspOutput(m, nullptr), m.errState);
  EXPECT_EQ(toUtf8(m.errText), "OUTPUT: опущен аргумент");
}

TEST_F(PrinterTest, StripOuterParens) {
  const char16_t* cases[][2] = {
      {u"(F 1 2)", u"F 1 2"}, {u"F 1 2", u"F 1 2"}, {u"  (F 1)  ", u"F 1"},
      {u" F ", u" F "},       {u"()", u""},         {u"(A) (B)", u"A) (B"},
  };
  for (auto& c : cases) EXPECT_EQ(StripOuterParens(c[0]), c[1]) << toUtf8(c[0]);
}

}  // namespace
}  // namespace ql
