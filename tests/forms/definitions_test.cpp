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
