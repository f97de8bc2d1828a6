#include <chrono>
#include <string>

#include "forms_fixture.h"

namespace ql {
namespace {

using DefinitionsTest = FormsTest;

TEST_F(DefinitionsTest, StoredDefinitions) {
  EXPECT_EQ(eval("(DEFUN F (X) (CAR X) X)"), "F");
  Atom* f = atom("F");
  EXPECT_EQ(f->cls, Cls::Expr);
  EXPECT_EQ(print(f->value), "((X) (CAR X) X)");
  EXPECT_EQ(f->context, nullptr);  // empty at the top level
  EXPECT_EQ(eval("(DEFUN F NIL 1)"), "F");
  EXPECT_EQ(print(f->value), "(NIL 1)");
  // A macro keeps only its first body form; DEFMACRO turns an EXPR into a MACRO.
  EXPECT_EQ(eval("(DEFMACRO F (X) (CAR X) X)"), "F");
  EXPECT_EQ(f->cls, Cls::Macro);
  EXPECT_EQ(print(f->value), "((X) (CAR X))");
  EXPECT_EQ(eval("(DEFUNF G (X) X)"), "G");
  EXPECT_EQ(atom("G")->cls, Cls::Fexpr);
}

TEST_F(DefinitionsTest, DefinitionContexts) {
  // Inside a function body: the body's lexical context, live.
  eval("(DEFUN MAKER (N) (DEFUN INNER () N))");
  eval("(MAKER 7)");
  EXPECT_EQ(print(atom("INNER")->context), "((N 7))");
  EXPECT_EQ(eval("(INNER)"), "7");
  // Directly in a LET body: one protected copy, taken right after binding.
  eval("(LET ((X 1)) (DEFUN GETX () X) (DEFUN GETX2 () X) (SETQ X 2))");
  Obj* ctx = atom("GETX")->context;
  EXPECT_EQ(print(ctx), "((X 1))");
  EXPECT_EQ(ctx, atom("GETX2")->context);
  EXPECT_EQ(ctx->tag & Tag::Protected, Tag::Protected);
}

TEST_F(DefinitionsTest, LabelsGivesContextsAndLocalFunctionsBack) {
  eval("(DEFUN G () 'GLOBAL)");
  eval("(LET ((Y 1)) (LABELS ((G () 'LOCAL)) (G)))");
  EXPECT_EQ(atom("G")->context, nullptr);
  EXPECT_EQ(m.labelsCtx, nullptr);
  EXPECT_EQ(eval("(LABELS ((G () (CAR 5))) (G))"), "error: Аргумент CAR - атом 5");
  EXPECT_EQ(m.labelsCtx, nullptr);
  EXPECT_EQ(atom("G")->context, nullptr);
  EXPECT_EQ(eval("(G)"), "GLOBAL");
}

TEST_F(DefinitionsTest, ClosuresAreProtected) {
  EXPECT_EQ(eval("(LET ((N 1)) (SETQ F (FUNCTION (LAMBDA (X) (LIST X N)))))"),
            "(CLOSURE (X) ((LIST X N)) ((N 1)))");
  Obj* f = findBinding(m.globCtx.get(), atom("F"))->cdr;
  Obj* closure = asPair(f)->car;
  for (Obj* p = closure; p && p->isPair(); p = asPair(p)->cdr)
    EXPECT_EQ(p->tag & Tag::Protected, Tag::Protected);
  EXPECT_EQ(eval("(FUNCALL F 2)"), "(2 1)");
}

// The atom tables of FUNCTION hold SZOST atoms; a body with more is refused.
TEST_F(DefinitionsTest, FunctionRefusesBodiesBeyondItsTables) {
  Ref big = read("(FUNCTION (LAMBDA (X) (LIST X 1 2 3)))");
  Ref small = read("(FUNCTION (LAMBDA (X) (LIST X)))");
  m.settings.szOst = 3;
  EXPECT_EQ(EVAL(m, big.get()).get(), m.errState);
  EXPECT_EQ(toUtf8(m.errText), "FUNCTION: Слишком много атомов в теле функции");
  m.clearFlags();
  EXPECT_EQ(print(EVAL(m, small.get()).get()), "(CLOSURE (X) ((LIST X)) NIL)");
}

// FUNCTION captures the newest binding of each free atom, in the order a
// walk of the lexical, then the global context meets them: lexical ones
// shared, global ones copied, parameters, PROG variables, GO labels and
// dynamic variables left out. Where the global index serves (more globals
// than a search walks, none changed untold), the captures come from it;
// the same forms after a write the index is not told of walk the context,
// and capture the same.
TEST_F(DefinitionsTest, ClosuresCaptureFromTheGlobalIndexWhatAWalkCaptures) {
  std::string globals = "(SETQ";
  for (int i = 0; i < 400; ++i) globals += " G" + std::to_string(i) + " " + std::to_string(i);
  eval(globals + ")");
  eval("(DEFVAR DYN 1)");
  eval("(SETQ G5 (LIST 5 5) NEWER 'NEWEST-G9)");
  eval("(RPLACA (CAAR (CDR (CONTEXT))) 'G9)");  // a second binding of G9, at the head
  eval("(DEFUN NAMED (A) (LIST A G1 G9 G399 DYN))");
  struct Case {
    const char* form;
    const char* closure;
  } cases[] = {
      {"(FUNCTION (LAMBDA (X) (LIST X G399 G0 G9 G5 DYN UNBOUND G200)))",
       "(CLOSURE (X) ((LIST X G399 G0 G9 G5 DYN UNBOUND G200)) ((G0 0) (G5 (5 5)) (G200 200) (G399 399) (G9 "
       "NEWEST-G9)))"},
      {"(LET ((G7 'LEXICAL) (L 2)) (FUNCTION (LAMBDA () (PROG (G3) (GO G2) G2 (RETURN (LIST G3 G7 L G1 G2 G4))))))",
       "(CLOSURE NIL ((PROG (G3) (GO G2) G2 (RETURN (LIST G3 G7 L G1 G2 G4)))) ((G1 1) (G4 4) (G7 LEXICAL) (L 2)))"},
      {"(FUNCTION NAMED)", "(CLOSURE NAMED ((G1 1) (G399 399) (G9 NEWEST-G9)))"},
      {"(LET ((Y 3)) (LABELS ((H (Z) (LIST Z Y G8 G6))) (FUNCTION H)))",
       "(CLOSURE (Z) ((LIST Z Y G8 G6)) ((G6 6) (G8 8) (Y 3)))"},
  };
  for (const Case& c : cases) {
    countGlobalBindings(m);  // as the top level does after each input
    ASSERT_TRUE(m.globalIndex.serves()) << c.form;
    EXPECT_EQ(eval(c.form), c.closure) << c.form;
    ++globalWrites;
    ASSERT_FALSE(m.globalIndex.serves()) << c.form;
    EXPECT_EQ(eval(c.form), c.closure) << c.form;
  }
  // The values are copies: a later assignment leaves the closure's alone.
  eval("(SETQ F (FUNCTION (LAMBDA () G5)))");
  eval("(RPLACA G5 6)");
  EXPECT_EQ(eval("(FUNCALL F)"), "(5 5)");
}

// FUNCTION finds the atoms of a body and their global bindings in time
// linear in their number: a body and a global context ten times larger,
// made a tenth as often, take about as long. Searching the atom tables for
// each atom met and walking all globals for the free ones took ten times
// as long.
TEST_F(DefinitionsTest, LargeClosuresAmongManyGlobalsTakeLinearTime) {
  m.settings.szOst = 32767;
  m.settings.szLex = 1 << 20;  // inputs of tens of thousands of lexemes
  int globalsMade = 0;
  auto timeClosures = [&](int atoms, int times) {
    std::string globals = "(SETQ";
    for (; globalsMade < atoms; ++globalsMade) globals += " G" + std::to_string(globalsMade) + " 0";
    eval(globals + ")");
    std::string body;  // half of them globals, half unbound
    for (int i = 0; i < atoms; i += 2) body += " G" + std::to_string(i) + " U" + std::to_string(i);
    eval("(DEFUN MK () (FUNCTION (LAMBDA (X) (LIST X" + body + "))))");
    countGlobalBindings(m);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(eval("(DOTIMES (I " + std::to_string(times) + ") (MK))"), "NIL");
    return std::chrono::steady_clock::now() - start;
  };
  const auto small = ql::testing::fastestOf(3, [&] { return timeClosures(3000, 100); });
  const auto large = ql::testing::fastestOf(3, [&] { return timeClosures(30000, 10); });
  EXPECT_LT(large, 3 * small + std::chrono::milliseconds(100));
  EXPECT_EQ(eval("(CAR (CADDDR (MK)))"), "(G0 0)");
}

TEST_F(DefinitionsTest, TraceLines) {
  auto lines = dumpLines([&] { eval("(DEFUN H (X) X)"); }, {"DEFUN", "SEXPR"});
  std::vector<std::string> expected = {
      "DEFUN вход: A=(H (X) X)",
      "SEXPR вход: A=(H (LAMBDA (X) X))",
      "SEXPR выход: Рез=H",
      "DEFUN выход: Рез=H",
  };
  EXPECT_EQ(lines, expected);
  lines = dumpLines([&] { eval("(IF NIL 1)"); }, {"IF", "COND"});
  expected = {
      "IF вход: A=(NIL 1)",
      "COND вход: A=((NIL 1) (T (QUOTE NIL)))",
      "COND выход: Рез=NIL",
      "IF выход: Рез=NIL",
  };
  EXPECT_EQ(lines, expected);
  lines = dumpLines([&] { eval("(APPLY 'LIST '(1 2))"); }, {"APPLY"});
  EXPECT_EQ(lines, (std::vector<std::string>{"APPLY вход: A1=LIST A2=(1 2)",
                                             "APPLY выход: Рез=(1 2)"}));
}

}  // namespace
}  // namespace ql
