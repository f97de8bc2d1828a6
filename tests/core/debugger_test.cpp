// The step debugger without windows: the scripted host plays the user, one
// script line per action while the debugger waits (see HeadlessHost).
#include "core/debugger.h"

#include <gtest/gtest.h>

#include "core/dispatch.h"
#include "core/eval.h"
#include "core/reader.h"
#include "support/lisp_test.h"

namespace ql {
namespace {

// Offers the debugger's own bindings beside the core ones. The returned span points into the
// member vector, so it holds only while the host lives.
struct DebugHost : HeadlessHost {
  std::span<const std::span<const Binding>> extraBindings() const override { return tables; }
  std::vector<std::span<const Binding>> tables{debuggerBindings()};
};

struct DebuggerTest : ::testing::Test {
  DebugHost host;  // outlives the machine
  Machine m;

  DebuggerTest() {
    // The host goes in first: registerBuiltins is given only the machine and can reach the extra
    // bindings only through it.
    m.host = &host;
    registerBuiltins(m);
  }

  // Evaluates the text with the given user actions; the outcome as printed.
  std::string run(const std::string& text, std::initializer_list<const char16_t*> actions = {}) {
    for (const char16_t* a : actions) host.script.emplace_back(a);
    host.output.clear();
    Ref x = ReadExpr(m, fromUtf8(text));
    Ref r = EVAL(m, x.get());
    // An action left in the script means the debugger waited fewer times than the test foresaw.
    EXPECT_TRUE(host.script.empty()) << text;
    return testing::outcome(m, r.get());
  }
  std::string pane() const { return toUtf8(host.output); }
  Atom* atom(const char16_t* name) { return m.objList.find(name); }
};

TEST_F(DebuggerTest, AssertOutsideARunIsSkipped) {
  EXPECT_EQ(run("(ASSERT (SETQ Y 5))"), "NIL");
  EXPECT_EQ(run("(ASSERT (CAR 5))"), "NIL");
  // A search from position 0 backwards matches only at the start, so this tests a prefix. Y is
  // unbound because the skipped ASSERT never evaluated its SETQ.
  EXPECT_EQ(run("Y").rfind("error: ", 0), 0u);
  EXPECT_EQ(pane(), "");
}

TEST_F(DebuggerTest, SteppingShowsEveryEvaluation) {
  // The first step starts the evaluation; the other four answer the two entries and two returns.
  // The last action answers the question about leaving.
  EXPECT_EQ(run("(DEBUG (CAR (QUOTE (1 2))))", {u"step", u"step", u"step", u"step", u"step", u"Да"}),
            "1");
  EXPECT_EQ(pane(),
            "\nВызов EVAL (CAR (QUOTE (1 2)))\n"
            "\nВызов EVAL (QUOTE (1 2))\n"
            "\nВозврат из EVAL. Результат: (1 2)\n"
            "\nВозврат из EVAL. Результат: 1\n"
            "\n1\n");
  EXPECT_EQ(host.messages.back(), u"Вычисление закончено. Выйти из отладчика (Да/Нет)?");
  EXPECT_FALSE(m.dbgStepMode);
  EXPECT_EQ(m.dbgState, 0);
}

TEST_F(DebuggerTest, BreakpointsStopOnEntryAndReturnUntilCleared) {
  run("(DEFUN FACT (N) (IF (< N 2) 1 (* N (FACT (- N 1)))))");
  // The first run starts, the next two leave the calls with 2 and 1, and the third stop is the
  // inner return. With the breakpoint cleared there, the outer return passes without a stop, and
  // only the result 2 is printed.
  EXPECT_EQ(run("(DEBUG (FACT 2))", {u"break fact", u"run", u"run", u"run", u"unbreak FACT", u"run", u"Да"}),
            "2");
  EXPECT_EQ(pane(),
            "\nВызов:     FACT\nПараметры: (2)\n"
            "\nВызов:     FACT\nПараметры: (1)\n"
            "\nВозврат из: FACT\nРезультат:  1\n"
            "\n2\n");
  EXPECT_FALSE(atom(u"FACT")->tag & Tag::Breakpoint);
}

TEST_F(DebuggerTest, WatchedBindingAndAssignmentStop) {
  // The second watch names the same symbol despite its case and blanks, so it is refused and the
  // pane keeps the spelling typed first. The stops are the binding to 5 and the assignment of 7.
  EXPECT_EQ(run("(DEBUG (LET ((X 5)) (SETQ X 7)))", {u"watch x", u"watch  X ", u"run", u"run", u"run", u"Да"}),
            "7");
  EXPECT_EQ(host.messages.front(), u"Символ X уже добавлен!");
  EXPECT_EQ(pane(),
            "\nСимвол:   x\nЗначение: 5\n"
            "\nСимвол:   x\nЗначение: 7\n"
            "\n7\n");
  EXPECT_TRUE(debuggerOf(m).watches.empty());  // cleared when the debugger closed
}

TEST_F(DebuggerTest, AssertStopsAndTheRunGoesOnStepping) {
  run("(DEFUN F (N) N)");
  // A true condition, a failing one (its error is dropped), a false one;
  // the breakpoint function in the condition prints without waiting.
  EXPECT_EQ(run("(DEBUG (PROGN (ASSERT T) (ASSERT (CAR 5)) (ASSERT NIL) (ASSERT (F 1)) 9))",
                {u"break f", u"run", u"step", u"run", u"run", u"run", u"Да"}),
            "9");
  // The true and the failing conditions stop, while (ASSERT NIL) leaves no trace. The single step
  // after the first stop is what brings up the return line with NIL.
  EXPECT_EQ(pane(),
            "\nAssert (T)\n"
            "\nВозврат из EVAL. Результат: NIL\n"  // step mode after the stop
            "\nAssert ((CAR 5))\n"
            "\nВызов:     F\nПараметры: (1)\n"
            "\nВозврат из: F\nРезультат:  1\n"
            "\nAssert ((F 1))\n"
            "\n9\n");
  EXPECT_FALSE(m.errFlag);
}

TEST_F(DebuggerTest, FinishUnwindsAndLaterRunsEndAtOnce) {
  run("(DEFUN F (N) N)");
  // Finish sets the break flag, so the return hook prints without waiting. Answering no keeps the
  // debugger open with the flag still set, and the second run ends at once without calling F:
  // hence BRKSTATE twice at the end.
  EXPECT_EQ(run("(DEBUG (F 1))", {u"break F", u"run", u"finish", u"Нет", u"run", u"Да"}), "BRKSTATE");
  EXPECT_EQ(pane(),
            "\nВызов:     F\nПараметры: (1)\n"
            "\nВозврат из: F\nРезультат:  BRKSTATE\n"
            "\nBRKSTATE\n"
            "\nBRKSTATE\n");
  EXPECT_TRUE(m.brkFlag);  // the caller clears it
  m.clearFlags();
}

TEST_F(DebuggerTest, EvaluationInTheStoppedContext) {
  run("(DEFUN G (N) (+ N 1))");
  // The stop comes as N is bound to 2, before the body runs. The SETQ typed there changes that
  // very binding, so the body computes 10 + 1 = 11, while (G 0) binds an N of its own and leaves
  // the stopped one alone. Unbreak comes before the last run, or the outer return of G would stop
  // too.
  EXPECT_EQ(run("(DEBUG (G 2))", {u"watch n", u"run", u"break g", u"eval (SETQ N 10)", u"eval (G 0)",
                                  u"eval (CAR", u"unbreak g", u"run", u"Да"}),
            "11");
  EXPECT_EQ(pane(),
            "\nСимвол:   n\nЗначение: 2\n"
            "\nСимвол:   n\nЗначение: 10\n"  // the evaluation's own assignment, not waiting
            "\n10\n"
            "\nВызов:     G\nПараметры: (0)\n"
            "\nСимвол:   n\nЗначение: 0\n"
            "\nВозврат из: G\nРезультат:  1\n"
            "\n1\n"
            "\n11\n");
  EXPECT_EQ(host.messages.front(), u"Ошибка в S-выражении!");
}

TEST_F(DebuggerTest, StartExpressionFromTheBox) {
  // The first two runs print nothing, as no readable expression has been entered yet; the pane
  // therefore opens with the ERRSTATE of (CAR 5). That error must not spoil the next start, which
  // steps into the new expression and then runs on to 4.
  EXPECT_EQ(run("(DEBUG)", {u"run", u"start (CAR", u"run", u"start (CAR 5)", u"run", u"Нет",
                            u"start (CAR '(4))", u"step", u"run", u"Да"}),
            "4");
  EXPECT_EQ(host.messages.front(), u"Ошибка в S-выражении!");
  std::string p = pane();
  EXPECT_EQ(p.rfind("\nERRSTATE\n", 0), 0u) << p;
  EXPECT_NE(p.find("\nВызов EVAL (CAR (QUOTE (4)))\n"), std::string::npos) << p;
  EXPECT_TRUE(p.ends_with("\n4\n")) << p;
  EXPECT_FALSE(m.errFlag);

  // An empty box: the buttons would be off; the command refuses all the same.
  Debugger& d = debuggerOf(m);
  d.startText.clear();
  d.startExpr = nullptr;
  // Called directly, past the scripted commands; dbgState staying 0 shows that no run was begun.
  dbgRun(m);
  EXPECT_EQ(host.messages.back(), u"Введите стартовое S-выражение!");
  EXPECT_EQ(m.dbgState, 0);
}

TEST_F(DebuggerTest, TheDebuggerCommandRollsBackAfterFinish) {
  run("(DEFUN F (N) N)");
  run("(SETQ KEPT 1)");
  // Taken after KEPT is bound, so an equal count later means that the binding of LOST, made inside
  // the debugger, was taken back.
  int before = m.globCount;
  // The script is set by hand because debuggerCommand, not EVAL, opens the debugger here. Finish
  // comes when no evaluation is under way and closes it, which also removes the breakpoint just
  // set on F.
  host.script = {u"start (SETQ LOST 2)", u"run", u"Нет", u"break f", u"finish"};
  Text printed = debuggerCommand(m);
  EXPECT_EQ(printed, u"\n==> 2\n\n");
  EXPECT_FALSE(atom(u"F")->tag & Tag::Breakpoint);
  EXPECT_EQ(m.globCount, before);
  EXPECT_FALSE(m.anyFlag());
  EXPECT_EQ(run("LOST").rfind("error: ", 0), 0u);
}

// A break from elsewhere (the time limit) ends the return hooks' waits only.
TEST_F(DebuggerTest, ABreakEndsOnlyTheReturnWaits) {
  // Raises the break flag on every pass but gives a command only on the third, so the pass count
  // tells which of the two ended a wait.
  struct BreakingHost : DebugHost {
    int passes = 0;
    void debuggerWait(Machine& m) override {
      ++passes;
      m.brkFlag = true;
      if (passes == 3) dbgStep(m);  // only a command ends the call's wait
    }
    bool askYesNo(TextView) override { return true; }
  } breaking;
  m.host = &breaking;
  run("(DEFUN F (N) N)");
  debuggerOf(m);
  // Stands for a run in progress, since the hooks are called directly here and not from an
  // evaluation.
  m.dbgState = 1;
  DbgOnCall(m, atom(u"F"), m.nil);
  EXPECT_EQ(breaking.passes, 3);
  DbgOnReturn(m, atom(u"F"), m.nil);
  // The flag is still set from the call's wait, so the count stays at 3.
  EXPECT_EQ(breaking.passes, 3);  // no pass at all
  m.dbgState = 0;
  m.clearFlags();
  // The breaking host is a local of this test, so the machine must stop pointing at it before it
  // is destroyed.
  m.host = &host;
}

}  // namespace
}  // namespace ql
