#include <chrono>
#include <utility>

#include "forms_fixture.h"

namespace ql {
namespace {

using IterTest = FormsTest;

// Every exit of ITER gives back the block stack and both contexts, so a
// TRY around it finds them as they were.
TEST_F(IterTest, EveryExitRestoresTheBlockAndContexts) {
  const char* forms[] = {
      "(ITER (FOR I FROM 1 TO 3) (SUMMING I) (CAR 5))",
      "(ITER (FOR X IN '(1 2 . 3)) (COLLECTING X))",
      "(ITER (FOR I FROM 1 TO 3) (FOR C IN-STRING 5))",
      "(ITER (REPEAT 2) (FOR I FROM 1 TO 2))",
      "(ITER (FOR I FROM 1 TO 3) (RETURN I))",
      "(ITER (FOR X IN '(1 2)) (FINDING X SUCH-THAT T INTO X))",
      "(ITER (GENERATING G FROM 1 TO 2) (REPEAT 3) (NEXT G) (SUMMING 1E308))",
  };
  eval("(SETQ OUTER 1)");
  for (const char* form : forms) {
    Ref lexBefore = m.lexTail;
    eval(std::string("(PROG () (TRY ") + form + " EXCEPT NIL) (RETURN 'DONE))");
    EXPECT_TRUE(m.loopStack.empty()) << form;
    EXPECT_EQ(m.iterCtx.get(), nullptr) << form;
    EXPECT_EQ(m.lexTail.get(), lexBefore.get()) << form;
    EXPECT_EQ(m.frames.size(), 0u) << form;
    EXPECT_EQ(m.progSignal, 0) << form;
    EXPECT_EQ(m.loopSignal, 0) << form;
  }
  // A GO through the ITER leaves the signal to the PROG, which consumes it.
  EXPECT_EQ(eval("(PROG () (ITER (FOR I UPFROM 1) (GO L)) L (RETURN 'AT-L))"), "AT-L");
  EXPECT_EQ(m.progSignal, 0);
}

// An inner ITER has its own accumulators; the outer ones are back after it.
TEST_F(IterTest, NestedIterationsKeepTheirAccumulators) {
  EXPECT_EQ(eval("(ITER (FOR I FROM 1 TO 2) (COLLECTING I) "
                 "(ITER (FOR J IN '(A B)) (COLLECTING J)))"),
            "(A B)");
  EXPECT_EQ(eval("(ITER (FOR I FROM 1 TO 2) (ITER (FOR J IN '(A B)) (COLLECTING J)) (COLLECTING I))"),
            "(1 2)");
  // Sums of sums, each step of the outer one running a whole inner ITER;
  // then with a user's atom that the hidden accumulator's name reads as.
  for (const char* before : {"NIL", "(SETQ KEEP '.SUMM.)"}) {
    eval(before);
    EXPECT_EQ(eval("(ITER (FOR I FROM 1 TO 4) (SUMMING (ITER (FOR J FROM 1 TO I) (SUMMING J))))"), "20")
        << before;
    EXPECT_EQ(eval("(ITER (FOR I FROM 1 TO 3) (COUNTING (ITER (FOR J FROM 1 TO I) (COUNTING (> J 1)))))"), "3")
        << before;
  }
}

// Nothing ends these ITERs but a break: every pass polls for one.
TEST_F(IterTest, EndlessIterationsStopOnBreak) {
  struct BreakingHost : WatchingHost {
    int pumps = 0;
    void pump() override {
      if (++pumps == 3) machine->brkFlag = true;  // a pump comes once per tick
    }
  } breaking;
  breaking.machine = &m;
  m.host = &breaking;
  for (const char* form : {"(ITER (FOR I UPFROM 1))", "(ITER (FOR I FROM 5 TO 1 BY 0))",
                           "(ITER (FOR I FROM 1 TO 2) (REPEAT 1000000000))"}) {
    breaking.pumps = 0;
    Ref x = read(form);
    Ref r = EVAL(m, x.get());
    EXPECT_EQ(r.get(), m.brkState) << form;
    EXPECT_TRUE(m.loopStack.empty()) << form;
    m.clearFlags();
  }
  m.host = &host;
}

// The web worker's build refuses FOR ... IN-FILE as an unknown clause and
// skips GENERATING ... IN-FILE as every build does.
TEST_F(IterTest, InFileCanBeSwitchedOff) {
  m.iterInFile = false;
  EXPECT_EQ(eval("(ITER (FOR L IN-FILE \"quillane.ini\"))"),
            "error: Iter: конструция (FOR L IN-FILE \"quillane.ini\") не распознана");
  EXPECT_EQ(eval("(ITER (GENERATING L IN-FILE \"quillane.ini\") (REPEAT 1) 'SKIPPED)"), "SKIPPED");
}

// One entry and one exit line per clause step, with the clause's own
// spelling on each side; the depth comes back to where it was, failures
// included, and a clause outside ITER writes no line at all.
TEST_F(IterTest, TraceLinesOfClauseSteps) {
  int depthBefore = m.dump.depth;
  auto lines = dumpLines([&] { eval("(ITER (FOR I FROM 1 TO 2) (SUMMING I) (MAXIMIZING I))"); },
                         {"Iter", "ITER", "Summing", "SUMMING", "Maximizing", "MAXIMIZING"});
  std::vector<std::string> expected = {
      "Iter вход: A=((FOR I FROM 1 TO 2) (SUMMING I) (MAXIMIZING I))",
      "Summing вход: A=(I)",
      "SUMMING выход: Рез=1",
      "Maximizing вход: A=(I)",
      "MAXIMIZING выход: Рез=1",
      "Summing вход: A=(I)",
      "SUMMING выход: Рез=3",
      "Maximizing вход: A=(I)",
      "MAXIMIZING выход: Рез=2",
      "ITER выход: Рез=2",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(m.dump.depth, depthBefore);

  lines = dumpLines([&] { eval("(ITER (REPEAT 1) (COLLECTING X AT MIDDLE))"); }, {"Iter", "ITER", "Coll"});
  expected = {
      "Iter вход: A=((REPEAT 1) (COLLECTING X AT MIDDLE))",
      "Collecting вход: A=(X AT MIDDLE)",
      "Collecting выход: Рез=ERRSTATE",
      "ITER выход: Рез=ERRSTATE",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(m.dump.depth, depthBefore);

  lines = dumpLines([&] { eval("(SUMMING 1)"); }, {"Summing", "SUMMING"});
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(m.dump.depth, depthBefore);
}

// COLLECTING extends the list it returned in place, so an earlier result
// and a quoted starting list grow with later steps.
TEST_F(IterTest, CollectingExtendsTheListInPlace) {
  EXPECT_EQ(eval("(LET ((FIRST NIL)) (ITER (FOR I FROM 1 TO 3) "
                 "(IF (EQ I 1) (SETQ FIRST (COLLECTING I)) (COLLECTING I))) FIRST)"),
            "(1 2 3)");
  eval("(DEFUN START () '(0))");
  eval("(LET ((L (START))) (ITER (FOR I FROM 1 TO 2) (COLLECTING I INTO L)))");
  EXPECT_EQ(eval("(START)"), "(0 1 2)");
}

// COLLECTING finds the end of its list without a walk while nothing else
// wrote into a pair since its last step: a hundred thousand steps into
// three lists take milliseconds, where a walk each took seconds. A list
// cut, replaced or extended by another collector between the steps is
// walked again.
TEST_F(IterTest, CollectingFindsItsListsEndWithoutAWalk) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(eval("(LET ((W NIL) (V NIL) (L NIL)) (SETQ L (ITER (FOR I FROM 1 TO 100000) (COLLECTING I) "
                 "(COLLECTING I INTO W) (COLLECTING I INTO V AT START))) "
                 "(LIST (GETEL L 100000) (GETEL W 99999) (GETEL V 1)))"),
            "(1 99999 100000)");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const std::pair<const char*, const char*> cases[] = {
      {"(PROG (W) (SETQ W (LIST 0)) (ITER (FOR I FROM 1 TO 5) (COLLECTING I INTO W) "
       "(WHEN (= I 3) (RPLACD (CDR W) NIL))) (RETURN W))",
       "(0 1 4 5)"},
      {"(PROG (W X) (ITER (FOR I FROM 1 TO 5) (COLLECTING I INTO W) (WHEN (= I 2) (SETQ X W) (SETQ W (LIST 'A)))) "
       "(RETURN (LIST W X)))",
       "((A 3 4 5) (1 2))"},
      {"(PROG (W V) (ITER (FOR I FROM 1 TO 4) (COLLECTING I INTO W) (WHEN (= I 2) (SETQ V (CDR W))) "
       "(WHEN V (COLLECTING (* 10 I) INTO V))) (RETURN (LIST W V)))",
       "((1 2 20 3 30 4 40) (2 20 3 30 4 40))"},
      {"(PROG (W) (ITER (FOR I FROM 1 TO 3) (COLLECTING I INTO W) (ITER (FOR J FROM 1 TO 2) (COLLECTING J INTO W))) "
       "(RETURN W))",
       "(1 1 2 2 1 2 3 1 2)"},
      {"(PROG (W) (ITER (FOR I FROM 1 TO 4) (COLLECTING (REMAINDER I 2) INTO W) (ADJOINING (* I I) INTO W)) "
       "(RETURN W))",
       "(1 0 4 1 9 0 16)"},
  };
  for (const auto& [form, value] : cases) EXPECT_EQ(eval(form), value) << form;
}

}  // namespace
}  // namespace ql
