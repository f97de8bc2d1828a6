#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/pairlis.h"
#include "core/printer.h"
#include "core/reader.h"
#include "support/lisp_test.h"

namespace ql {
namespace {

struct EvalTest : ::testing::Test {
  Machine m;
  HeadlessHost& host = *m.ownHost;

  Ref read(const char* text) { return ReadExpr(m, fromUtf8(text)); }
  // Evaluates one input the way the top level does; the result's text, or
  // the error message.
  std::string eval(const char* text) {
    m.clearFlags();
    Ref x = read(text);
    Ref r = EVAL(m, x.get());
    std::string out = m.errFlag ? toUtf8(m.errText) : toUtf8(ExprToStr(m, r.get()));
    m.clearFlags();
    return out;
  }
};

TEST_F(EvalTest, LambdaListKinds) {
  struct Case {
    const char* list;
    int kind;
  } cases[] = {
      {"NIL", 0},
      {"(A B)", 0},
      {"(A &OPTIONAL (B 1))", 1},
      {"(A &REST R)", 2},
      {"(&KEY K)", 3},
      {"(A &OPTIONAL B &REST R)", 4},
      {"(&OPTIONAL B &KEY K)", 5},
      {"(&AUX (Z 0))", 6},
      {"(&KEY K &AUX Z)", 7},
      {"(&OPTIONAL B &AUX Z)", 8},
      {"(&OPTIONAL B &KEY K &AUX Z)", 9},
      {"(&WHOLE W A)", 100},
      {"(&WHOLE W &REST R)", 102},
      {"(A &WHOLE W)", -1},
      {"((A 1) B)", -4},
      {"(&OPTIONAL)", -5},
      {"(&REST A B)", -5},
      {"(&REST R &KEY K)", -6},
      {"(&OPTIONAL &REST R)", -7},
      {"(&KEY K &OPTIONAL B)", -8},
      {"(A A)", -10},
      {"(A &OPTIONAL A)", -10},
      {"(A (B 1 2))", -11},
      {"(A NIL)", -11},
      {"(((X Y) 2))", -12},
      {"(T)", -13},
      {"((A 1) &OPTIONAL B &KEY K &AUX Z)", 9},
      {"((A 1) &OPTIONAL B &KEY K)", -4},
      {"(A . B)", -11},
  };
  for (const Case& c : cases) {
    Ref list = read(c.list);
    EXPECT_EQ(LambdaListKind(m, list.get()), c.kind) << c.list;
  }
  Ref atom = read("X");
  EXPECT_EQ(LambdaListKind(m, atom.get()), -13);
  EXPECT_EQ(toUtf8(m.errText), "Аргумент CAR - атом X");
}

// Lists longer than the few variables compared pairwise: the first faulty
// element still decides the code, a repeated variable faulty at its first
// naming, wherever the repetition stands.
TEST_F(EvalTest, LongLambdaListKinds) {
  std::string vars;
  for (int i = 0; i < 30; ++i) vars += " V" + std::to_string(i);
  struct Case {
    std::string list;
    int kind;
  } cases[] = {
      {"(" + vars + ")", 0},
      {"(" + vars + " &OPTIONAL (B 1))", 1},
      {"(&KEY" + vars + " &AUX (Z 1))", 7},
      {"(" + vars + " V29)", -10},
      {"((V3 1)" + vars + ")", -10},
      {"(" + vars + " (A 1 2) V0)", -10},
      {"((A 1 2)" + vars + " V0)", -11},
      {"(&KEY" + vars + " &AUX (V5 1))", -10},
      {"(" + vars + " T)", -13},
  };
  for (const Case& c : cases) {
    Ref list = read(c.list.c_str());
    EXPECT_EQ(LambdaListKind(m, list.get()), c.kind) << c.list;
  }
}

// Checking and binding a lambda list takes time linear in its length: a
// list twenty times longer, called a twentieth as often, takes about as
// long. A pairwise check of the variables, and a search of the keys for
// each keyword, took over ten times as long.
TEST_F(EvalTest, LongLambdaListsBindInLinearTime) {
  for (bool keys : {false, true}) {
    auto timeCalls = [&](int length, int calls) {
      std::string vars, args;
      for (int i = 0; i < length; ++i) {
        vars += " V" + std::to_string(i);
        args += (keys ? " :V" : " ") + std::to_string(i) + (keys ? " " + std::to_string(i) : "");
      }
      eval(("(DEFUN F (" + std::string(keys ? "&KEY" : "") + vars + ") V1)").c_str());
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(eval(("(PROG (I) (SETQ I 0) A (COND ((= I " + std::to_string(calls) + ") (RETURN (F" + args +
                      ")))) (F" + args + ") (SETQ I (ADD1 I)) (GO A))")
                         .c_str()),
                "1");
      return std::chrono::steady_clock::now() - start;
    };
    m.settings.szLex = 1 << 20;
    const auto shortLists = ql::testing::fastestOf(3, [&] { return timeCalls(200, 2000); });
    const auto longLists = ql::testing::fastestOf(3, [&] { return timeCalls(4000, 100); });
    EXPECT_LT(longLists, 3 * shortLists + std::chrono::milliseconds(100)) << (keys ? "&KEY" : "plain");
  }
}

// A key supplied twice is not a key the second time.
TEST_F(EvalTest, KeysSuppliedTwice) {
  std::string keys;
  for (int i = 0; i < 20; ++i) keys += " K" + std::to_string(i);
  for (std::string lambda : {std::string("(LAMBDA (&KEY K1) K1)"), "(LAMBDA (&KEY" + keys + ") K1)"}) {
    std::string message = eval(("(" + lambda + " :K1 1 :K1 2)").c_str());
    EXPECT_EQ(message.substr(0, message.find('\n')), "PairLis: Аргумент :K1 не входит в список ключевых параметров");
    EXPECT_EQ(eval(("(" + lambda + " :K1 1)").c_str()), "1");
  }
}

TEST_F(EvalTest, Binding) {
  struct Case {
    const char* form;
    const char* result;
  } cases[] = {
      {"((LAMBDA NIL 1))", "1"},
      {"((LAMBDA (A &OPTIONAL (B (CAR (LIST A)))) (LIST A B)) 5)", "(5 5)"},
      {"((LAMBDA (A &OPTIONAL B) (LIST A B)) 5 6)", "(5 6)"},
      {"((LAMBDA (A &REST R) R) 1)", "NIL"},
      {"((LAMBDA (A &REST R) R) 1 2 3)", "(2 3)"},
      {"((LAMBDA (A &OPTIONAL B &KEY K) (LIST A B K)) 1 :K 2)", "(1 NIL 2)"},
      {"((LAMBDA (&KEY X Y) (LIST X Y)) :y 1 :x 2)", "(2 1)"},
      {"((LAMBDA (A &OPTIONAL B &AUX (C (LIST A B))) C) 1 2)", "(1 2)"},
      {"((LAMBDA (&WHOLE W A) W) 1)", "((LAMBDA (&WHOLE W A) W) 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.form), c.result) << c.form;
}

TEST_F(EvalTest, BindingFailures) {
  struct Case {
    const char* form;
    const char* firstLine;
  } cases[] = {
      {"((LAMBDA NIL 1) 2)", "PairLis: Слишком много фактических параметров "},
      {"((LAMBDA (A B) 1) 2)", "PairLis: Слишком мало фактических параметров "},
      {"((LAMBDA (&KEY Y) Y) :Y)", "PairLis: Неожиданный конец фактических параметров "},
      {"((LAMBDA (&KEY Y) Y) 'Y 1)", "PairLis: Ключевой параметр Y без двоеточия"},
      {"((LAMBDA (&KEY Y &AUX Z) Y) :Z 1)",
       "PairLis: Аргумент :Z не входит в список ключевых параметров"},
      {"((LAMBDA (A &AUX Z) A) 1 2)", "PairLis: Слишком много фактических параметров "},
      {"((LAMBDA (X)) 1)", "EVLAM: опущен список параметров или тело лямбда-выражения"},
  };
  for (const Case& c : cases) {
    std::string message = eval(c.form);
    EXPECT_EQ(message.substr(0, message.find('\n')), c.firstLine) << c.form;
  }
}

// A defined function's values are bound from an array; a lambda list
// changed after the definition (through the list GETD shares) into one
// that is no longer distinct plain variables takes PairLis's way, leaving
// no slot behind.
TEST_F(EvalTest, DefinedFunctionsBindChangedLambdaListsAsPairLis) {
  struct Case {
    const char* form;
    const char* result;
  } cases[] = {
      {"(DEFUN G (A B) (LIST A B (CAR (CONTEXT))))", "G"},
      {"(G 1 2)", "(1 2 ((B 2) (A 1)))"},
      {"(CAR (SETQ D (GETD 'G)))", "EXPR"},
      {"(PROGN (RPLACA (CDR (CADR D)) 'A) (G 1 2))", "Assoc: Символ A не имеет значения (не связан)."},
      {"(PROGN (RPLACA (CDR (CADR D)) 'T) (G 1 2))", "Assoc: Символ A не имеет значения (не связан)."},
      {"(PROGN (RPLACA (CDR (CADR D)) 'C) (DEFVAR C 9) (G 1 2))",
       "Assoc: Символ B не имеет значения (не связан)."},
      {"(PROGN (RPLACA (CDR (CADR D)) 'B) (G 1 2))", "(1 2 ((B 2) (A 1)))"},
      {"(PROGN (RPLACA (CADR D) 'C) (G 1 2))", "Assoc: Символ A не имеет значения (не связан)."},
      {"(PROGN (RPLACA (CADR D) 'A) (RPLACD (CDR (CADR D)) 'Z) (G 1 2))",
       "Assoc: Символ A не имеет значения (не связан)."},
      {"(PROGN (DEFUN H (C Y) (LIST C Y (CAR (CONTEXT)))) (H 1 2))", "(1 2 ((Y 2)))"},
      // The lists as they were, a variable made dynamic or constant after a call.
      {"(PROGN (DEFUN K (P Q) (LIST P Q (CAR (CONTEXT)))) (K 1 2))", "(1 2 ((Q 2) (P 1)))"},
      {"(PROGN (DEFVAR Q 9) (K 1 2))", "(1 2 ((P 1)))"},
      {"(PROGN (DEFUN J (R S) (LIST R S (CAR (CONTEXT)))) (J 1 2))", "(1 2 ((S 2) (R 1)))"},
      {"(PROGN (CSETQ R 7) (J 1 2))", "Assoc: Символ S не имеет значения (не связан)."},
  };
  for (const Case& c : cases) {
    std::string out = eval(c.form);
    EXPECT_EQ(out.substr(0, out.find('\n')), c.result) << c.form;
    EXPECT_EQ(m.frames.size(), 0u) << c.form;
  }
}

TEST_F(EvalTest, ClosuresKeepTheirContext) {
  EXPECT_EQ(eval("((LAMBDA (X) ((LAMBDA (Y) (LIST X Y)) 2)) 1)"), "(1 2)");
  // The function position is not evaluated: a list there must be a lambda.
  EXPECT_EQ(eval("(((LAMBDA (X) X) 1) 2)"),
            "Apply_: ((LAMBDA (X) X) 1) - не является корректным именем функции!");
  EXPECT_EQ(eval("((LAMBDA (X) (LAMBDA (Y) Y)) 1)"), "(CLOSURE (Y) (Y) ((X 1)))");
  // An unprotected closure list in function position is refused.
  EXPECT_EQ(eval("((QUOTE (CLOSURE (X) (X) NIL)) 1)"),
            "Apply_: (QUOTE (CLOSURE (X) (X) NIL)) - не является корректным именем функции!");
  EXPECT_EQ(eval("((CLOSURE (X) (X) NIL) 1)"), "Apply_: Недопустимое употребление CLOSURE");
  EXPECT_EQ(eval("((FUNCTION X) 1)"), "Apply_: Недопустимое употребление FUNCTION");
}

TEST_F(EvalTest, DepthIsBalancedAfterErrorsAndLimits) {
  eval("((LAMBDA (X) (CAR X)) 'A)");
  EXPECT_EQ(m.evalDepth, 0);
  m.fail(u"set");
  Ref x = read("(CAR '(1))");
  EXPECT_EQ(EVAL(m, x.get()).get(), m.errState);
  EXPECT_EQ(m.evalDepth, 0);
  m.clearFlags();
  m.brkFlag = m.errFlag = true;
  EXPECT_EQ(EVAL(m, x.get()).get(), m.brkState);
}

// (LIST (LIST ... (LIST 1))) with n LISTs takes n + 1 nested EVAL steps.
TEST_F(EvalTest, SixThousandNestedStepsSucceedAndOneMoreFails) {
  auto nested = [&](int n) {
    Ref x = MakeAtom(m, u"1");
    for (int i = 0; i < n; ++i) x = m.cons(MakeAtom(m, u"LIST"), m.cons(x.get(), nullptr).get());
    return x;
  };
  Ref deepest = nested(5999);
  EXPECT_NE(EVAL(m, deepest.get()).get(), nullptr);
  EXPECT_FALSE(m.errFlag) << toUtf8(m.errText);
  Ref tooDeep = nested(6000);
  EVAL(m, tooDeep.get());
  EXPECT_EQ(toUtf8(m.errText), "EVAL: Превышение допустимой глубины рекурсии");
  EXPECT_EQ(m.evalDepth, 0);
  m.clearFlags();
}

// Calls of builtins with a direct form (two short numbers, one list, ...)
// answer as their handlers do, and whatever the direct form declines takes
// the handler's way with the values already taken.
TEST_F(EvalTest, DirectFormsAnswerAsTheHandlers) {
  const std::pair<const char*, const char*> cases[] = {
      {"(+ 2 3)", "5"},
      {"(* 999999999999999999 10)", "9999999999999999990"},  // overflows int64
      {"(ADD1 1.5)", "2.5"},
      {"(< 1 2)", "T"},
      {"(/= 2 2)", "NIL"},
      {"(< 'A 2)", "Lessp: Один из аргументов - не число"},
      {"(+ (CAR 'A) 1)", "Аргумент CAR - атом A"},
      {"(CDR '(1))", "NIL"},
      {"(CAR 'A)", "Аргумент CAR - атом A"},
      {"(CONS 1 NIL)", "(1)"},
      // EVLIS ends the argument list at a value that is the error state atom
      {"(CONS 'ERRSTATE 1)", "Cons: Опущен второй аргумент CONS"},
      {"(EQ 'A 'A)", "T"},
      {"((LAMBDA (S) (STRCAT S \"b\")) \"a\")", "\"ab\""},
      {"((LAMBDA (S) (STRCAT S 12)) NIL)", "\"NIL12\""},
      {"((LAMBDA (S) (STRCAT S \"b\")) '(1))", "STRCAT: один из аргументов - не атом"},
      // STRSPACE makes 1,000 at most; five doublings make 32,000, a sixth is too long
      {"(PROG (S) (SETQ S (STRSPACE 1000)) A (SETQ S (STRCAT S S)) (IF (< (STRLEN S) 32000) (GO A)) (RETURN (STRLEN S)))",
       "32000"},
      {"(PROG (S) (SETQ S (STRSPACE 1000)) A (SETQ S (STRCAT S S)) (GO A))",
       "STRCAT: длина строки превышает 32764 символа"},
      {"(NULL (CDR '(1)))", "T"},
      // arguments that are variables: bound, unbound, bound to an atom
      {"((LAMBDA (X) (- X 1)) 5)", "4"},
      {"(- NOSUCHVAR 1)", "Assoc: Символ NOSUCHVAR не имеет значения (не связан)."},
      {"((LAMBDA (X) (CAR X)) 'A)", "Аргумент CAR - атом A"},
      // a local function of the same name comes first
      {"(LABELS ((+ (A B) (LIST A B))) (+ 1 2))", "(1 2)"},
  };
  for (const auto& [form, expected] : cases) EXPECT_EQ(eval(form), expected) << form;
  // Functions: the values bound from the array, or through PairLis with
  // their list for another lambda list or count.
  eval("(DEFUN F2 (A B) (LIST A B))");
  eval("(DEFUN F3 (A &OPTIONAL (B 5)) (LIST A B))");
  const std::pair<const char*, const char*> calls[] = {
      {"(F2 1 2)", "(1 2)"},
      {"(F3 1)", "(1 5)"},
      {"(F2 (CAR 'A) 2)", "Аргумент CAR - атом A"},
      {"(F2 1)", "Фактические параметры: (1)"},
      {"(F2 1 2 3)", "Фактические параметры: (1 2 3)"},
      {"(F2 'ERRSTATE 2)", "Фактические параметры: (ERRSTATE)"},
  };
  for (const auto& [form, expected] : calls) EXPECT_TRUE(eval(form).ends_with(expected)) << form;
  m.statFlag = true;
  eval("(+ 1 (+ 2 3))");
  m.statFlag = false;
  ASSERT_EQ(m.statTable.size(), 1u);
  EXPECT_EQ(m.statTable[0].second, 2);
}

// A host that counts how often the evaluator lets messages run.
struct CountingHost : HeadlessHost {
  int pumps = 0;
  void pump() override { ++pumps; }
};

void waitForTick(const Machine& m) {
  while (!m.pollDue()) std::this_thread::yield();
}

// Nine steps let messages run once for the tick that was due, and once more
// only for a tick that passed meanwhile (a loaded machine can stretch them).
TEST_F(EvalTest, MessagesRunOncePerTick) {
  CountingHost counting;
  m.host = &counting;
  Ref nine = read("(LIST 1 2 3 4 5 6 7 8)");
  waitForTick(m);
  uint32_t before = Machine::tick.load();
  EVAL(m, nine.get());
  int passed = int(Machine::tick.load() - before);
  EXPECT_GE(counting.pumps, 1);
  EXPECT_LE(counting.pumps, 1 + passed);
  m.host = &host;
}

// Lambda lists and keyword arguments that come back on themselves end with
// PairLis's message (its first line; the rest prints the lists cut short).
TEST_F(EvalTest, CircularLambdaListsEndWithAnError) {
  eval("(PROGN (SETQ V (LIST 'A 'B)) (RPLACD (CDR V) V) (SETQ K (LIST ':A 1)) (RPLACD (CDR K) K))");
  const std::pair<const char*, const char*> cases[] = {
      {"(EVAL (LIST (LIST 'LAMBDA V 1) 1 2))", "PairLis: Список формальных параметров зациклен"},
      {"(EVAL (CONS (LIST 'NLAMBDA '(&KEY A) 'A) K))", "PairLis: Список фактических параметров зациклен"},
  };
  for (const auto& [input, line] : cases) {
    std::string message = eval(input);
    EXPECT_EQ(message.substr(0, message.find('\n')), line) << input;
    EXPECT_EQ(eval("(PLUS 1 2)"), "3");
  }
}

// A global variable is read through the binding found last while nothing
// changed the global context: every way of changing it is seen at once,
// the found binding read first each time.
TEST_F(EvalTest, GlobalReadsFollowEveryChangeOfTheGlobalContext) {
  struct Case {
    const char* form;
    const char* result;
  } cases[] = {
      {"(DEFUN FINDB (V L) (COND ((NULL L) NIL) ((EQ (CAR (CAR L)) V) (CAR L)) (T (FINDB V (CDR L)))))",
       "FINDB"},
      {"(SETQ GA 1 GB 2)", "2"},
      {"GC", "Assoc: Символ GC не имеет значения (не связан)."},
      {"(PROGN GA (SETQ GC 3) (LIST GA GB GC))", "(1 2 3)"},
      // A binding renamed, one put in front and two taken out, each after
      // a read of the variable, through CONTEXT's list.
      {"(PROGN GA (RPLACA (FINDB 'GA (CADR (CONTEXT))) 'GZ) GA)", "Assoc: Символ GA не имеет значения (не связан)."},
      {"(PROGN GZ (RPLACA (FINDB 'GZ (CADR (CONTEXT))) 'GA) (LIST GA (BOUNDP 'GZ)))", "(1 NIL)"},
      {"(PROGN GB (RPLACD (CADR (CONTEXT)) (CONS (CAR (CADR (CONTEXT))) (CDR (CADR (CONTEXT)))))"
       " (RPLACA (CADR (CONTEXT)) (LIST 'GB 20)) GB)",
       "20"},
      {"(PROGN GB (UNSET 'GB) GB)", "2"},
      {"(PROGN GB (UNSET 'GB) GB)", "Assoc: Символ GB не имеет значения (не связан)."},
      {"(SETQ GB 2)", "2"},
      // A value cell written in place, and one shared, so SETQ gives a new one.
      {"(PROGN GA (RPLACA (CDR (FINDB 'GA (CADR (CONTEXT)))) 7) GA)", "7"},
      {"(PROGN (SETQ CELL (CDR (FINDB 'GA (CADR (CONTEXT))))) (SETQ GA 8) (LIST GA CELL))", "(8 (7))"},
      // TRY rolls the context back to a copy; LET binds a dynamic variable on it.
      {"(PROGN GA (TRY (PROGN (SETQ GA 100 GN 5) (CAR 'X)) EXCEPT (LIST GA (BOUNDP 'GN))))", "(8 NIL)"},
      {"(PROGN (SETQ GA 9) GA)", "9"},
      {"(PROGN (DEFVAR GD 5) (DEFUN RD () GD) (LIST (RD) (LET ((GD 6)) (RD)) (RD)))", "(5 6 5)"},
      // A loop of global reads and writes, the value cell written in place.
      {"(PROG (I) (SETQ I 0 GA 0) A (COND ((= I 1000) (RETURN GA))) (SETQ I (ADD1 I) GA (+ GA GB)) (GO A))", "2000"},
  };
  for (const Case& c : cases) {
    std::string out = eval(c.form);
    EXPECT_EQ(out.substr(0, out.find('\n')), c.result) << c.form;
  }
}

TEST_F(EvalTest, DynamicParametersAreBoundGlobally) {
  Atom* d = MakeAtom(m, u"D");
  d->tag |= Tag::Dynamic;
  EXPECT_EQ(eval("((LAMBDA (D) (CAR (CONTEXT))) 1)"), "NIL");
  EXPECT_EQ(eval("((LAMBDA (D) (CAR (CDR (CONTEXT)))) 1)"), "((D 1))");
  EXPECT_EQ(eval("(CONTEXT)"), "(NIL NIL)");
}

// The function stack holds SZAST calls, and a new SZAST holds from the next
// input on, smaller or larger than the stack has grown.
TEST_F(EvalTest, FunctionStackHoldsSzastCalls) {
  eval("(DEFUN DOWN (N) (IF (ZEROP N) 0 (DOWN (SUB1 N))))");
  auto atDepth = [&](int limit, const char* form) {
    m.settings.szAst = limit;
    ClearFuncStack(m);
    std::string out = eval(form);
    ClearFuncStack(m);
    return out;
  };
  // Each level holds DOWN and the IF it is called from.
  EXPECT_EQ(atDepth(50, "(DOWN 20)"), "0");
  EXPECT_EQ(atDepth(50, "(DOWN 30)"), "Переполнение стека FUNC");
  EXPECT_EQ(atDepth(1000, "(DOWN 400)"), "0");
  EXPECT_EQ(atDepth(50, "(DOWN 30)"), "Переполнение стека FUNC");
  EXPECT_EQ(atDepth(1000, "(DOWN 400)"), "0");
}

TEST_F(EvalTest, TimeLimitSetsTheBreakFlagAtTheNextTick) {
  m.settings.tInt = 1;
  m.startTimeLimit();
  while (std::chrono::steady_clock::now() < m.deadline) {
  }
  waitForTick(m);
  Ref x = read("(LIST 1 2 3 4 5 6 7 8 9 10 11 12)");
  EXPECT_EQ(EVAL(m, x.get()).get(), m.brkState);
  EXPECT_EQ(toUtf8(m.noteText), ";; Допустимое время вычисления истекло");
  m.stopTimeLimit();
}

TEST(BuiltinTable, FourHundredNineNamesFiftyFiveOfThemFsubrs) {
  Machine m;
  std::vector<Text> builtins;
  std::set<Text> fsubrs;
  m.objList.forEach([&](Atom* a) {
    if (!(a->cls & (Cls::Subr | Cls::Fsubr))) return;
    EXPECT_NE(a->cls & (Cls::Subr | Cls::Fsubr), Cls::Subr | Cls::Fsubr) << toUtf8(a->storedName());
    builtins.push_back(a->storedName());
    if (a->cls & Cls::Fsubr) fsubrs.insert(a->storedName());
  });
  std::set<Text> expected;
  std::u16string_view listed =
      u"ADJOINING AND ASSERT BACKQUOTE COLLECTING COND COUNTING CSETQ DEBUG DEFDYN DEFGLOB "
      u"DEFMACRO DEFUN DEFUNF DEFVAR DO DO* DOLIST DOTIMES FINDING FUNCTION GO IF ITER LABELS "
      u"LET LET* LOOP MACROEXPAND MAXIMIZING MINIMIZING MULTIPLE-VALUE-BIND MULTIPLYING NEXT OR "
      u"PROG PROG1 PROG2 PROGN QUOTE REDUCING REFRESH SETQ SEXPR SFEXPR SMACRO STAT SUMMING "
      u"TIMSTART TRACE TRY UNLESS UNSTAT UNTRACE WHEN";
  for (std::size_t at = 0; at < listed.size();) {
    std::size_t blank = std::min(listed.find(u' ', at), listed.size());
    expected.insert(Text(listed.substr(at, blank - at)));
    at = blank + 1;
  }
  ASSERT_EQ(expected.size(), 55u);
  EXPECT_EQ(fsubrs, expected);
  ASSERT_EQ(builtins.size(), 409u);
  // COMPLEX and COMPLEXP come with the class atoms, the rest in registration order.
  EXPECT_EQ(builtins[0], u"COMPLEX");
  EXPECT_EQ(builtins[1], u"COMPLEXP");
  EXPECT_EQ(builtins[2], u"QUOTE");
  EXPECT_EQ(builtins.back(), u"COUNTING");
}

// Each pass leaves a string only the object list holds. The steps trim
// such atoms once they crowd the list, so the loop ends holding far fewer
// than it made.
TEST_F(EvalTest, ALongLoopTrimsTheStringsItLeavesBehind) {
  const int32_t before = m.atomCount();
  EXPECT_EQ(eval("(PROG (I) (SETQ I 0) A (COND ((= I 300000) (RETURN I))) (STRCAT \"S\" I) (SETQ I (ADD1 I)) (GO A))"),
            "300000");
  EXPECT_LT(m.atomCount(), before + Machine::TrimAtomsFloor);
}

int64_t heldStringBytes(const Machine& m) {
  int64_t bytes = 0;
  m.objList.forEach([&](Atom* a) {
    if (a->cls & Cls::String) bytes += int64_t(a->storedName().size() * sizeof(char16_t));
  });
  return bytes;
}

// Each pass leaves a longer dead string. Long before so few atoms crowd
// the list, their bytes make a trim due: what the list holds at any step
// stays near the floor of that budget, not the sum of all the strings.
TEST_F(EvalTest, GrowingAStringTrimsTheLongStringsItLeavesBehind) {
  eval("(SETQ S \"\")");
  int64_t made = 0, peak = 0;
  for (int length = 16; length <= 32000; length += 16) {
    ASSERT_EQ(eval("(STRLEN (SETQ S (STRCAT S \"0123456789abcdef\")))"), std::to_string(length));
    made += int64_t((length + 2) * sizeof(char16_t));
    peak = std::max(peak, heldStringBytes(m));
  }
  EXPECT_GT(made, 6 * Machine::TrimStringBytesFloor);
  EXPECT_LT(peak, Machine::TrimStringBytesFloor + (1 << 20));
}

}  // namespace
}  // namespace ql
