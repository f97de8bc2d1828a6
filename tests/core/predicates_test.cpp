/*
 * Exercises the builtins that test, name and define atoms, by calling each with an argument list
 * and comparing the printed result or the "error: " text. Fixed inputs sit in tables of name,
 * arguments and expected output. Tests about a null reference, a tag bit or object identity build
 * their objects through the machine m, or use call, which hands back the object instead of its
 * text. A second fixture adds a ready user function F for the tracing and definition builtins.
 */
#include "builtin_fixture.h"
#include "core/atoms.h"

namespace ql {
namespace {

using PredicatesTest = BuiltinTest;

TEST_F(PredicatesTest, ResultsAndMessages) {
  // EQ on two separately read lists (A) gives NIL, while equal atoms give T. With no arguments EQ
  // gives T but EQL gives NIL. ISNUMBER looks at a string's text, so "&H1F" in quotes passes,
  // whereas NUMBERP goes by the kind of atom and takes 1/2 and #C(1 2) but not &H1F. The word ATOM
  // inside its two error texts is in Cyrillic letters, so retyping it in Latin breaks the match.
  const Case cases[] = {
      {"NULL", "(NIL)", "T"},
      {"NOT", "(NIL)", "T"},
      {"NULL", "(A)", "NIL"},
      {"NULL", "()", "error: NULL: Опущен аргумент"},
      {"EQ", "(A A)", "T"},
      {"EQ", "(A B)", "NIL"},
      {"EQ", "(1.5 1.5)", "T"},
      {"EQ", "((A) (A))", "NIL"},
      {"EQ", "()", "T"},
      {"NEQ", "(A B)", "T"},
      {"NEQ", "(A A)", "NIL"},
      {"NEQ", "(A)", "error: NEQ: Опущен второй аргумент"},
      {"EQL", "()", "NIL"},
      {"EQL", "(A)", "error: EQL: Опущен второй аргумент"},
      {"EQL", "(A A)", "T"},
      {"ATOM", "(NIL)", "T"},
      {"ATOM", "(5)", "T"},
      {"ATOM", "((A))", "NIL"},
      {"ATOM", "()", "error: АТОМ: опущены аргументы"},
      {"ATOM", "(A B)", "error: АТОМ: более одного аргумента"},
      {"ISNUMBER", "(\"12\")", "T"},
      {"ISNUMBER", "(\"&H1F\")", "T"},
      {"ISNUMBER", "(\"1.5\")", "T"},
      {"ISNUMBER", "(1/2)", "NIL"},
      {"ISNUMBER", "(\"abc\")", "NIL"},
      {"ISNUMBER", "((1))", "NIL"},
      {"ISNUMBER", "(NIL)", "NIL"},
      {"ISNUMBER", "()", "error: ISNUMBER: Опущен аргумент"},
      {"NUMBERP", "(1)", "T"},
      {"NUMBERP", "(1/2)", "T"},
      {"NUMBERP", "(#C(1 2))", "T"},
      {"NUMBERP", "(&H1F)", "NIL"},
      {"NUMBERP", "(1 2)", "error: NUMBERP: неверное количество аргументов"},
      {"NUMBERP", "()", "error: NUMBERP: неверное количество аргументов"},
      {"RATIONALP", "(1/2)", "T"},
      {"RATIONALP", "(1)", "NIL"},
      {"RATIONALP", "()", "error: RATIONALP: неверное количество аргументов"},
      {"BITSP", "(&H1F)", "T"},
      {"BITSP", "()", "NIL"},
      {"FLOATP", "(1.5 A)", "T"},
      {"FLOATP", "(1)", "NIL"},
      {"FLOATP", "()", "error: FLOATP: Опущен аргумент"},
      {"COMPLEXP", "(#C(1 2))", "T"},
      {"FIXEDP", "(12345678901234567890123)", "T"},
      {"FIXEDP", "((1))", "NIL"},
      {"STRINGP", "(\"a\")", "T"},
      {"STRINGP", "(NIL)", "NIL"},
      {"STRINGP", "()", "error: STRINGP: опущен аргумент"},
      {"SPECIALP", "(NIL)", "NIL"},
      {"SPECIALP", "(A)", "NIL"},
      {"SPECIALP", "((A))", "error: SPECIALP: параметр - не атом"},
      {"SPECIALP", "()", "error: SPECIALP: опущен параметр"},
      {"GENSYM", "(A B)", "error: GENSYM: Аргумент - не атом"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.name, c.args), c.expected) << c.name << " " << c.args;
}

TEST_F(PredicatesTest, AbsentReferenceIsNilExceptForEql) {
  Ref absent = m.cons(nullptr, m.cons(m.nil, nullptr).get());  // ((CDR '(A)) NIL)
  EXPECT_EQ(run("EQL", absent.get()), "NIL");
  EXPECT_EQ(run("EQ", absent.get()), "T");
  EXPECT_EQ(run("NEQ", absent.get()), "NIL");
  EXPECT_EQ(run("NULL", absent.get()), "T");
  // A null element still counts as an argument, so this is not the missing-argument error that
  // "()" gives.
  EXPECT_EQ(run("ATOM", list({nullptr}).get()), "T");
}

TEST_F(PredicatesTest, SpecialpReadsTheDynamicBit) {
  // Works because reading "(V)" finds this same atom, not a new one with an equal name.
  atom("V")->tag |= Tag::Dynamic;
  EXPECT_EQ(run("SPECIALP", "(V)"), "T");
}

TEST_F(PredicatesTest, GensymCountsOnAndSkipsTakenNames) {
  EXPECT_EQ(run("GENSYM", "()"), "G1");
  // Takes G3 in advance: the next calls give G2, then step over 3 to G4. One counter serves every
  // prefix, hence TMP5, NIL6 and X7 afterwards.
  atom("G3");
  EXPECT_EQ(run("GENSYM", "()"), "G2");
  EXPECT_EQ(run("GENSYM", "()"), "G4");
  EXPECT_EQ(run("GENSYM", "(TMP)"), "TMP5");
  EXPECT_EQ(run("GENSYM", "(NIL)"), "NIL6");
  EXPECT_EQ(run("GENSYM", "(\"x\")"), "X7");
  // An empty prefix makes a number.
  Ref n = call("GENSYM", "((A))");
  EXPECT_EQ(print(n.get()), "8");
  EXPECT_TRUE(asAtom(n.get())->cls & Cls::Fixed);
  EXPECT_EQ(m.gensymCounter, 8u);
}

struct DefinitionsTest : BuiltinTest {
  // Runs after the BuiltinTest base is built, so m is ready, and gives each test its own F.
  Atom* f = define("F", Cls::Expr, "((X) (PLUS X 1))");
  Atom* define(const char* name, uint32_t cls, const char* definition) {
    Atom* a = atom(name);
    // Sets class and value directly, so a test can also set up a builtin or a macro, which PUTD
    // refuses.
    a->cls = cls;
    assign(a->value, read(definition).get());
    return a;
  }
};

TEST_F(DefinitionsTest, TraceSwitchesUserFunctionsOnly) {
  Atom* car = define("CAR", Cls::Subr, "NIL");
  // G has no definition and is passed over; the result names F, whose trace becomes -1. A Subr
  // such as CAR keeps 0.
  EXPECT_EQ(run("TRACE", "(F G)"), "F");
  EXPECT_EQ(f->trace, -1);
  EXPECT_EQ(run("TRACE", "(CAR)"), "NIL");
  EXPECT_EQ(car->trace, 0);
  EXPECT_EQ(run("TRACE", "()"), "NIL");
  EXPECT_EQ(run("UNTRACE", "(F)"), "F");
  EXPECT_EQ(f->trace, 0);
  EXPECT_EQ(run("UNTRACE", "((F))"), "NIL");
}

TEST_F(DefinitionsTest, GetdGivesTheDefinitionItself) {
  Ref d = call("GETD", "(F)");
  EXPECT_EQ(print(d.get()), "(EXPR (X) (PLUS X 1))");
  // GETD puts only the class name in front; the rest is F's own list, so a change made through the
  // result would change F.
  EXPECT_EQ(asPair(d.get())->cdr, f->value);
  define("M", Cls::Macro, "((X) X)");
  EXPECT_EQ(run("GETD", "(M)"), "(MACRO (X) X)");
  define("FF", Cls::Fexpr, "((X) X)");
  EXPECT_EQ(run("GETD", "(FF)"), "(FEXPR (X) X)");
  EXPECT_EQ(run("GETD", "(PLAIN)"), "NIL");
  EXPECT_EQ(run("GETD", "((F))"), "NIL");
  EXPECT_EQ(run("GETD", "()"), "NIL");
}

TEST_F(DefinitionsTest, PutdReplacesTheDefinition) {
  Ref args = read("(F ((X) (TIMES X 2)))");
  Ref result = call("PUTD", args.get());
  EXPECT_EQ(result.get(), f->value);
  EXPECT_EQ(f->value, asPair(asPair(args.get())->cdr)->car);  // not a copy
  EXPECT_EQ(f->cls, Cls::Expr);
  define("M", Cls::Macro, "((X) X)");
  // The definition is checked before the name: ((F) ((X) X)) gets this message for the atom body
  // X, and only with the body (X) does the list (F) in first place get its own error.
  const char* bad = "error: PUTD: Неверна структура определяющего выражения";
  const Case cases[] = {
      {"PUTD", "(F (NIL (PLUS 1 2)))", bad},
      {"PUTD", "(F ((X) X))", bad},
      {"PUTD", "(F ((X)))", bad},
      {"PUTD", "(F NIL)", bad},
      {"PUTD", "(F)", bad},
      {"PUTD", "((F) ((X) X))", bad},
      {"PUTD", "((F) ((X) (X)))", "error: PUTD: Первый параметр - не атом"},
      {"PUTD", "(M ((X) (X)))", "error: PUTD: Первый параметр должен иметь свойство EXPR/FEXPR"},
      {"PUTD", "(PLAIN ((X) (X)))", "error: PUTD: Первый параметр должен иметь свойство EXPR/FEXPR"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.name, c.args), c.expected) << c.args;
  // F still has the definition set at the start, so none of the refused calls changed it.
  EXPECT_EQ(print(f->value), "((X) (TIMES X 2))");
}

TEST_F(PredicatesTest, DumpLinesOfTheFirstArgumentAndOfNeq) {
  // NOT logs under the name NULL, and its extra argument B does not appear; NEQ logs both
  // arguments.
  auto lines = dumpLines([&] {
    run("NOT", "(A B)");
    run("FIXEDP", "(1)");
    run("NEQ", "(A B)");
  });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "NULL вход: A=A", "NULL выход: Рез=NIL", "FIXEDP вход: A=1",
                       "FIXEDP выход: Рез=T", "NEQ вход: A1=A A2=B", "NEQ выход: Рез=T"}));
}

}  // namespace
}  // namespace ql
