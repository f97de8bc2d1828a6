#include <chrono>
#include <span>
#include <string>
#include <vector>
#include <algorithm>
#include <map>

#include "core/atoms.h"
#include "core/structure.h"
#include "forms_fixture.h"

namespace ql {
namespace {

using VariablesTest = FormsTest;

TEST_F(VariablesTest, SetqRefreshesTheGlobalCountAndSetDoesNot) {
  m.globCount = 7;
  EXPECT_EQ(eval("(SETQ)"), "error: SETQ: число параметров должно быть четным");
  EXPECT_EQ(m.globCount, 0);  // an empty context counts -1, kept at 0
  eval("(SETQ A 1 B 2)");
  EXPECT_EQ(m.globCount, 2);
  eval("(SET 'C 3)");
  EXPECT_EQ(m.globCount, 2);
  EXPECT_EQ(ListLen(m, m.globCtx.get()), 3);
}

// A lexical SETQ counts what other forms added or took away before it.
TEST_F(VariablesTest, SetqCountsGlobalsThatOtherFormsChanged) {
  eval("(SETQ A 1)");
  eval("(DEFUN F (X) (DEFGLOB G 5) (SETQ X 2))");
  eval("(F 1)");
  EXPECT_EQ(m.globCount, 2);
  eval("(DEFUN H (X) (UNSET 'A) (UNSET 'G) (SETQ X 2))");
  eval("(H 1)");
  EXPECT_EQ(m.globCount, 0);
  m.globCount = 5;
  eval("(H 1)");
  EXPECT_EQ(m.globCount, 0);
}

// A binding pushed onto the context or popped off it since SETQ last
// counted is counted without a walk: the count stays the context's length.
TEST_F(VariablesTest, SetqCountsBindingsPushedAndPoppedOneByOne) {
  eval("(DEFVAR DYN 1)");
  for (const char* form : {"(SETQ A 1)", "(SETQ B 2)", "(PROGN (LET ((DYN 2)) (SETQ C 3)) (SETQ A 4))",
                           "(PROGN (LET ((DYN 3)) (SETQ A 5)) (SETQ A 6))",
                           "(PROGN (LET ((DYN 4)) (SETQ D 1) (LET ((DYN 5)) (SETQ E 1))) (SETQ D 2))",
                           "(PROGN (SET 'F 1) (SETQ G 1))", "(PROGN (UNSET 'G) (SETQ A 7))"}) {
    eval(form);
    EXPECT_EQ(m.globCount, ListLen(m, m.globCtx.get())) << form;
  }
}

// A LET of a dynamic variable gives back a global context of thousands of
// bindings by a look at what it pushed, not by a search of the whole
// context for each binding: four thousand of them take milliseconds,
// where the searches took most of a minute.
TEST_F(VariablesTest, DynamicLetsAmongThousandsOfGlobalsTakeNoSearchOfThemAll) {
  std::string globals = "(SETQ";
  for (int i = 0; i < 4000; ++i) globals += " G" + std::to_string(i) + " " + std::to_string(i);
  eval(globals + ")");
  eval("(DEFVAR DYN 0)");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(eval("(PROG (I) (SETQ I 0) A (COND ((= I 4000) (RETURN (LIST DYN G0 G3999)))) "
                 "(LET ((DYN I)) (SETQ I (ADD1 I))) (GO A))"),
            "(0 0 3999)");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Among more globals than a search walks, the index finds what a walk of
// the context finds, and counts what it counts, after told pushes and pops
// (SETQ, SET, DEFVAR, DEFGLOB, a dynamic LET) and after the changes it is
// not told of (UNSET, RPLACA and RPLACD on the context, down to a cycle).
TEST_F(VariablesTest, TheGlobalIndexFindsAndCountsWhatAWalkDoes) {
  std::string globals = "(SETQ";
  for (int i = 0; i < 400; ++i) globals += " G" + std::to_string(i) + " " + std::to_string(i);
  eval(globals + ")");
  std::vector<Atom*> vars;
  for (int i = 0; i < 400; i += 7) vars.push_back(atom("G" + std::to_string(i)));
  for (const char* name : {"N1", "N2", "N3", "N4", "N5", "N6", "DYN", "UNBOUND"}) vars.push_back(atom(name));
  for (const char* form :
       {"(SETQ N1 1)", "(SETQ G7 70 N2 2)", "(DEFVAR DYN 1)", "(LET ((DYN 2)) (SETQ N3 3 G14 140))", "(SET 'N4 4)",
        "(PROGN (UNSET 'G21) (DEFGLOB N5 5))", "(SETQ G21 210)", "(LET ((DYN 3)) (UNSET 'N1))", "(SETQ N1 11)",
        "(PROG (G) (SETQ G (CADR (CONTEXT))) (RPLACD G (CDDR G)))", "(RPLACA (CAAR (CDR (CONTEXT))) 'N2)",
        "(PROG (G L) (SETQ G (CADR (CONTEXT)) L G) A (COND ((CDR L) (SETQ L (CDR L)) (GO A))) (RPLACD L G))",
        "(SETQ N6 6)"}) {
    eval(form);
    EXPECT_EQ(countGlobalBindings(m), std::max(0, ListLen(m, m.globCtx.get()))) << form;
    EXPECT_EQ(m.globalIndex.serves(), true) << form;
    for (Atom* v : vars)
      EXPECT_EQ(searchGlobalBinding(m, v), findBinding(m.globCtx.get(), v)) << form << " " << toUtf8(atomText(v));
  }
  EXPECT_EQ(eval("(LIST (BOUNDP (QUOTE N1)) (BOUNDP (QUOTE G21)) N2 N3 N4 N5 N6 DYN G7 G14 G28)"), "(NIL NIL 11 3 4 5 6 1 70 140 28)");
}

// A form, its printed result, and whether the global index stays good.
struct IndexCase {
  const char* form;
  const char* result;
  bool indexKept;
};

// Three hundred globals, more than a search walks; each case runs after a
// count of the context, as the top level's, and then the index and the
// searches of `vars` must agree with a walk.
struct GlobalIndexTest : FormsTest {
  GlobalIndexTest() {
    std::string globals = "(SETQ";
    for (int i = 0; i < 300; ++i) globals += " G" + std::to_string(i) + " " + std::to_string(i);
    eval(globals + ")");
  }
  void expectIndexFollows(std::span<const IndexCase> cases, const std::vector<Atom*>& vars) {
    for (const IndexCase& c : cases) {
      countGlobalBindings(m);
      EXPECT_EQ(eval(c.form), c.result) << c.form;
      EXPECT_EQ(m.globalIndex.current(), c.indexKept) << c.form;
      EXPECT_EQ(countGlobalBindings(m), std::max(0, ListLen(m, m.globCtx.get()))) << c.form;
      for (Atom* v : vars)
        EXPECT_EQ(searchGlobalBinding(m, v), findBinding(m.globCtx.get(), v)) << c.form << " " << toUtf8(atomText(v));
    }
  }
};

// Dynamic bindings pushed and popped by calls and LETs among more globals
// than a search walks: the index follows each, finding inside and after
// the bodies what a walk finds, new globals made beside them included, and
// stays good for the next input. After an error the context is given back
// whole, which the index is not told of.
TEST_F(GlobalIndexTest, DynamicBindingsKeepItGood) {
  std::vector<Atom*> vars;
  for (const char* name : {"D1", "D2", "D3", "NEW1", "NEW2", "NEW3", "G5"}) vars.push_back(atom(name));
  const IndexCase cases[] = {
      {"(DEFVAR D1 1)", "D1", true},
      {"(DEFVAR D2 2)", "D2", true},
      {"(DEFUN SEE () (LIST D1 D2 G5))", "SEE", true},
      {"(DEFUN RD (D1 N) (COND ((ZEROP N) (SEE)) (T (RD (ADD1 D1) (SUB1 N)))))", "RD", true},
      {"(RD 10 3)", "(13 2 5)", true},
      {"(LET ((D1 5) (D2 6)) (SEE))", "(5 6 5)", true},
      {"(LET* ((D1 7) (X (SETQ NEW1 8)) (D2 (+ D1 NEW1))) (LIST (SEE) NEW1))", "((7 15 5) 8)", true},
      {"(DEFUN MG (D2) (SETQ NEW2 D2) (LET ((D1 D2)) (SET 'NEW3 D1)) (LIST (SEE) NEW2 NEW3))", "MG", true},
      {"(MG 3)", "((1 3 5) 3 3)", true},
      {"(LIST (SEE) NEW1 NEW2 NEW3)", "((1 2 5) 8 3 3)", true},
      {"(DEFVAR D3 0)", "D3", true},
      {"(UNSET 'D3)", "T", false},
      {"(DEFUN F3 (D3) (LIST D3 (SEE)))", "F3", true},
      {"(F3 4)", "(4 (1 2 5))", true},
      {"(DEFUN FE (D1) (CAR 1))", "FE", true},
      {"(FE 9)", "error: Аргумент CAR - атом 1", false},
  };
  expectIndexFollows(cases, vars);
  EXPECT_EQ(eval("(LIST (SEE) (BOUNDP 'D3))"), "((1 2 5) NIL)");
}

// A function F, called twenty thousand times from a loop, takes about as
// long among thirty thousand globals as among three hundred: the fastest
// of three runs each. F is the test's; CALLS sums its results.
struct GlobalsScaleTest : FormsTest {
  void expectCallsTakeNoWalkOfTheGlobals() {
    eval("(DEFUN CALLS (N) (PROG (I S) (SETQ I 0 S 0) L (COND ((= I N) (RETURN S))) "
         "(SETQ S (+ S (F I)) I (ADD1 I)) (GO L)))");
    auto addGlobals = [&](int from, int to) {
      for (int batch = from; batch < to; batch += 1000) {
        std::string globals = "(SETQ";
        for (int i = batch; i < std::min(to, batch + 1000); ++i) globals += " G" + std::to_string(i) + " 0";
        eval(globals + ")");
      }
      countGlobalBindings(m);
    };
    auto timed = [&] { return ql::testing::timeOf([&] { EXPECT_EQ(eval("(CALLS 20000)"), "200050000"); }); };
    addGlobals(0, 300);
    const auto few = ql::testing::fastestOf(3, timed);
    addGlobals(300, 30000);
    const auto many = ql::testing::fastestOf(3, timed);
    EXPECT_LT(many, 3 * few + std::chrono::milliseconds(50));
  }
};

// A call with a dynamic parameter pushes and pops its binding without a
// walk of the globals. With the index left behind by each call, the calls
// among thirty thousand took a hundred times as long.
TEST_F(GlobalsScaleTest, CallsBindingDynamicVariablesTakeNoWalkOfTheGlobals) {
  eval("(SETQ A 1 B 2)");
  eval("(DEFVAR DYN 0)");
  eval("(DEFUN F (DYN) (+ A B DYN))");
  expectCallsTakeNoWalkOfTheGlobals();
}

// Writes into lists that are no part of the global context leave the
// global lookups and the index standing; writes into the context's own
// pairs, and into pairs linked into it (tagged or not yet), are seen by the
// next search, within one input as after its count; the first search after
// a link counts the context again. Each form reads its variables itself,
// and the searches after it match a walk.
TEST_F(GlobalIndexTest, OnlyWritesIntoTheGlobalContextMakeSearchesAgain) {
  eval("(SETQ L (LIST 1 2) LINK (LIST (LIST 'V1 1)))");
  std::vector<Atom*> vars;
  for (const char* name : {"G0", "G1", "G299", "V1", "V2", "V3", "V4", "V5", "L"}) vars.push_back(atom(name));
  const IndexCase cases[] = {
      {"(PROG (I) (SETQ I 0) A (RPLACA L I) (RPLACD L (LIST G0)) (SETQ I (ADD1 I)) (COND ((< I 100) (GO A))) (RETURN L))",
       "(99 0)", true},
      {"(LIST (PROG (C) (SETQ C (CADR (CONTEXT))) A (COND ((CDR C) (SETQ C (CDR C)) (GO A))) (RPLACD C LINK)) V1)",
       "(NIL 1)", true},
      {"(LIST (RPLACA (CAR LINK) 'V2) (BOUNDP 'V1) V2)", "((V2 1) NIL 1)", false},
      {"(RPLACA (CAR LINK) 'V3)", "(V3 1)", false},
      {"(PROG (C NEW) (SETQ NEW (LIST (LIST 'V4 4)) C (CADR (CONTEXT))) A (COND ((CDR C) (SETQ C (CDR C)) (GO A))) "
       "(RPLACD C NEW) (SETQ X V4) (RPLACA (CAR NEW) 'V5) (RETURN (LIST X (BOUNDP 'V4) V5)))",
       "(4 NIL 4)", false},
      {"(LIST (RPLACA L 5) (BOUNDP 'V2) V3 G0)", "((5 0) NIL 1 0)", true},
      {"(LIST (RPLACA (CAR (CADR (CONTEXT))) 'G1) G1 G0)", "((G1 4) 4 0)", false},
  };
  expectIndexFollows(cases, vars);
}

// A loop writing into a list of its own while it reads globals finds them
// without a walk of the context for each read. With every write sending
// the reads to a walk, the loop among thirty thousand globals took a
// hundred times as long.
TEST_F(GlobalsScaleTest, LoopsWritingIntoTheirListsReadGlobalsWithoutAWalk) {
  eval("(SETQ A 1 B 2 L (LIST 0))");
  eval("(DEFUN F (I) (RPLACA L I) (+ A B (CAR L)))");
  expectCallsTakeNoWalkOfTheGlobals();
}

// Globals a function or LET made go on in the order a walk of what the
// body left gives, whether the global index vouches for the new bindings
// (the index stays good) or a write into the global context's list at
// the end of the body sends the walk through the whole context; prefix Q
// takes the first way, Z the second.
TEST_F(VariablesTest, GlobalsMadeInABodyKeepTheirOrderEitherWay) {
  auto forms = [](const std::string& p, const std::string& tail) {
    auto at = [&](std::string text) {
      for (std::size_t i; (i = text.find('@')) != std::string::npos;) text.replace(i, 1, p);
      return text;
    };
    return std::vector<std::string>{
        at("(DEFVAR @DYN 0)"), at("(DEFUN @DP (@DYN) (SET '@E1 @DYN) (SET '@E2 1)" + tail + ")"), at("(@DP 5)"),
        at("(DEFUN @MK () (SET '@A1 1) (SET '@A2 2) (SETQ @A3 3)" + tail + ")"), at("(@MK)"),
        at("(DEFUN @IN () (SET '@B1 1)" + tail + ")"), at("(DEFUN @OUT () (@IN) (SET '@B2 2) (@IN)" + tail + ")"),
        at("(@OUT)"), at("(LET ((X 1)) (SET '@C1 X) (SET '@C2 X)" + tail + ")"),
        at("(DEFUN @SET () (SETQ @A1 10) (SET '@D1 1)" + tail + ")"), at("(@SET)")};
  };
  auto namesOf = [&](char prefix) {
    std::vector<std::string> names;
    for (Obj* c = m.globCtx.get(); c && c->isPair(); c = asPair(c)->cdr) {
      std::string name = toUtf8(atomText(asAtom(first(asPair(c)->car))));
      if (name[0] == prefix) names.push_back(name.substr(1));
    }
    return names;
  };
  std::string globals = "(SETQ";
  for (int i = 0; i < 300; ++i) globals += " G" + std::to_string(i) + " " + std::to_string(i);
  eval(globals + ")");
  std::map<std::string, std::string> closures;
  for (auto [p, tail] : {std::pair<std::string, std::string>{"Q", ""}, {"Z", " (LET ((C (CADR (CONTEXT)))) (RPLACD C (CDR C)))"}}) {
    for (const std::string& form : forms(p, tail)) {
      countGlobalBindings(m);
      EXPECT_EQ(eval(form).rfind("error", 0), std::string::npos) << form;
      const bool definition = form.rfind("(DEF", 0) == 0;
      EXPECT_EQ(m.globalIndex.current(), definition || p == "Q") << form;
      EXPECT_EQ(countGlobalBindings(m), ListLen(m, m.globCtx.get())) << form;
    }
    // A closure takes its globals in the context's order, from the index
    // after Q's forms and by a walk after Z's.
    if (p == "Z") eval("(LET ((C (CADR (CONTEXT)))) (RPLACD C (CDR C)))");
    EXPECT_EQ(m.globalIndex.serves(), p == "Q");
    std::string closure = eval("(FUNCTION (LAMBDA () (LIST " + p + "A1 " + p + "A2 " + p + "A3 " + p + "B1 " + p +
                               "B2 " + p + "C1 " + p + "C2 " + p + "D1 " + p + "E1 " + p + "E2 G5)))");
    for (std::size_t i; (i = closure.find(" " + p)) != std::string::npos;) closure.replace(i, 2, " ");
    for (std::size_t i; (i = closure.find("(" + p)) != std::string::npos;) closure.replace(i, 2, "(");
    closures[p] = closure;
  }
  EXPECT_EQ(closures["Q"], closures["Z"]);
  EXPECT_EQ(namesOf('Q'), namesOf('Z'));
  EXPECT_EQ(namesOf('Q'),
            (std::vector<std::string>{"D1", "C1", "C2", "B1", "B2", "A1", "A2", "A3", "E1", "E2", "DYN"}));
  EXPECT_EQ(eval("(LIST QA1 QA2 QA3 QB1 QB2 QC1 QC2 QD1 QE1 QE2 QDYN)"), "(10 2 3 1 2 1 1 1 5 1 0)");
}

// A function that makes one global a call, or one that makes many, among
// tens of thousands: the bindings go back on without a search of the whole
// context for each, so five thousand made last take about as long as five
// thousand made first (with the searches, many times as long).
TEST_F(VariablesTest, FunctionsMakingThousandsOfGlobalsTakeNoSearchOfThemAll) {
  eval("(DEFUN REG (NAME V) (SET NAME V))");
  eval("(DEFUN MANY (N P) (PROG (I) (SETQ I 0) A (COND ((= I N) (RETURN I))) "
       "(SET (IMPLODE (LIST P I)) I) (SETQ I (ADD1 I)) (GO A)))");
  eval("(DEFUN EACH (N P) (PROG (I) (SETQ I 0) A (COND ((= I N) (RETURN I))) "
       "(REG (IMPLODE (LIST P I)) I) (SETQ I (ADD1 I)) (GO A)))");
  countGlobalBindings(m);
  auto timed = [&](const std::string& form) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(eval(form), "5000") << form;
    return std::chrono::steady_clock::now() - start;
  };
  const auto firstEach = timed("(EACH 5000 'VA)"), firstMany = timed("(MANY 5000 'VB)");
  EXPECT_EQ(eval("(MANY 30000 'VC)"), "30000");
  const auto lastEach = timed("(EACH 5000 'VD)"), lastMany = timed("(MANY 5000 'VE)");
  EXPECT_LT(lastEach, 3 * firstEach + std::chrono::milliseconds(100));
  EXPECT_LT(lastMany, 3 * firstMany + std::chrono::milliseconds(100));
  EXPECT_EQ(eval("(LIST VA0 VB4999 VC29999 VD0 VE4999)"), "(0 4999 29999 0 4999)");
  EXPECT_EQ(countGlobalBindings(m), 50000);
}

TEST_F(VariablesTest, ConstantTakesTheValueClassAndProtectsItsValue) {
  Ref pi = EVAL(m, read("(CSETQ PI 3.14)").get());
  EXPECT_EQ(pi.get(), atom("PI"));
  EXPECT_EQ(atom("PI")->cls, Cls::Float | Cls::Apval);
  EXPECT_EQ(atomText(atom("PI")), MakeAtom(m, u"3.14")->storedName());  // read by its value's name
  EXPECT_EQ(eval("PI"), "3.14");
  EXPECT_EQ(eval("(SETQ PI 1)"), "error: SETQ: Попытка превратить константу PI в переменную");
  EXPECT_EQ(eval("(CSETQ L '(1 2))"), "L");
  Atom* l = atom("L");
  EXPECT_EQ(l->cls, Cls::Apval);
  EXPECT_EQ(l->value->tag & Tag::Protected, Tag::Protected);
  EXPECT_EQ(eval("(RPLACA L 5)").rfind("error: ", 0), 0u);
}

TEST_F(VariablesTest, AssignmentKeepsTheBindingPair) {
  eval("(SETQ X 1)");
  Pair* binding = findBinding(m.globCtx.get(), atom("X"));
  ASSERT_NE(binding, nullptr);
  eval("(SETQ X 2)");
  EXPECT_EQ(findBinding(m.globCtx.get(), atom("X")), binding);
  EXPECT_EQ(print(binding), "(X 2)");
  // A PROG variable starts without a value cell and gets one.
  EXPECT_EQ(eval("(PROG (P) (SETQ P 5) (RETURN P))"), "5");
}

TEST_F(VariablesTest, DefvarMarksTheAtomDynamic) {
  eval("(DEFVAR V)");
  EXPECT_TRUE(atom("V")->tag & Tag::Dynamic);
  EXPECT_EQ(findBinding(m.globCtx.get(), atom("V")), nullptr);
  eval("(DEFDYN D 1)");
  EXPECT_TRUE(atom("D")->tag & Tag::Dynamic);
  EXPECT_EQ(eval("D"), "1");
  // A dynamic parameter is bound globally and goes with the call.
  eval("(DEFUN GETD2 () D)");
  EXPECT_EQ(eval("((LAMBDA (D) (GETD2)) 2)"), "2");
}

TEST_F(VariablesTest, TraceLines) {
  auto lines = dumpLines([&] { eval("(DEFDYN D 1)"); }, {"DEF"});
  EXPECT_EQ(lines, (std::vector<std::string>{"DEFVAR вход: A=(D 1)", "DEFVAR выход: Рез=D"}));
  // A failing value form ends CSETQ without its exit line.
  lines = dumpLines([&] { eval("(CSETQ K (CAR 5))"); }, {"CSETQ"});
  EXPECT_EQ(lines, (std::vector<std::string>{"CSETQ вход: A=(K (CAR 5))"}));
  lines = dumpLines([&] { eval("(SETQ A 1 2 3)"); }, {"SETQ"});
  EXPECT_EQ(lines.back(), "SETQ выход: Рез=ERRSTATE");
}

// The debugger sees the assignments of SETQ, SET, LET, DO, DOTIMES and
// DOLIST, not those of DO*, and only of the variables it watches.
TEST_F(VariablesTest, WatchHook) {
  for (const char16_t* name : {u"A", u"b", u"I", u"J", u"X"}) addWatch(m, name);
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"(SETQ A 1)", {"A=1"}},
      {"(SET 'B 2)", {"B=2"}},
      {"(LET ((A 1) (B)) A)", {"A=1", "B=NIL"}},
      {"(LET* ((A 1)) A)", {"A=1"}},
      {"(DOTIMES (I 2))", {"I=0", "I=1"}},
      {"(DOLIST (X '(P Q)))", {"X=P", "X=Q"}},
      {"(DO ((I 0 (ADD1 I)) (J)) ((EQ I 2)))", {"I=0", "J=NIL", "I=1", "I=2"}},
      {"(DO* ((I 0 (ADD1 I))) ((EQ I 2)))", {}},
  };
  for (const auto& [form, expected] : cases) {
    host.assigned.clear();
    eval(form);
    EXPECT_EQ(host.assigned, expected) << form;
  }
  host.assigned.clear();
  eval("(SETQ C 1)");
  EXPECT_TRUE(host.assigned.empty());
  debuggerOf(m).watches.clear();
  eval("(SETQ A 1)");
  EXPECT_TRUE(host.assigned.empty());
}

}  // namespace
}  // namespace ql
