#include "forms_fixture.h"

namespace ql {
namespace {

using BlocksTest = FormsTest;

// Every block leaves the stack as it found it, whichever way it ends.
TEST_F(BlocksTest, BlocksPopTheirEntryOnEveryExit) {
  const char* forms[] = {
      "(PROG () (CAR 5))",
      "(PROG () (GO NOWHERE))",
      "(PROG ((X)))",
      "(PROG () (RETURN 1))",
      "(LOOP (CAR 5))",
      "(LOOP (RETURN 1))",
      "(DOTIMES (I 3) (CAR 5))",
      "(DOTIMES (I))",
      "(DOLIST (X '(1 2 . 3)))",
      "(PROG () (LOOP (DOLIST (X '(1)) (GO L))) L)",
  };
  for (const char* form : forms) {
    eval(std::string("(PROG () (TRY ") + form + " EXCEPT NIL) (RETURN (CAR '(DONE))))");
    EXPECT_TRUE(m.loopStack.empty()) << form;
    EXPECT_EQ(m.progSignal, 0) << form;
    EXPECT_EQ(m.loopSignal, 0) << form;
  }
}

// A block that the full stack refused goes on to its first evaluation,
// which fails, and pops nothing: the entries below stay.
TEST_F(BlocksTest, FullStackRefusesThePushAndNothingIsPopped) {
  m.settings.szAst = 3;
  for (const char* form : {"(PROG () (RETURN 1))", "(LOOP (RETURN 1))", "(DOTIMES (I 2))"}) {
    m.loopStack = {1, -1, 1};
    Ref x = read(form);
    Ref r = EVAL(m, x.get());
    EXPECT_EQ(r.get(), m.errState) << form;
    EXPECT_EQ(toUtf8(m.errText), "Переполнение стека PROG/LOOP") << form;
    EXPECT_EQ(m.loopStack, (std::vector<int16_t>{1, -1, 1})) << form;
    m.clearFlags();
  }
}

TEST_F(BlocksTest, SignalsAreConsumedOrCleared) {
  EXPECT_EQ(eval("(PROG () (GO NOWHERE))"), "error: PROG: Не найдена метка NOWHERE");
  EXPECT_EQ(m.progSignal, 0);
  // A caught error drops the GO it overtook.
  EXPECT_EQ(
      eval("(PROG () (TRY (AND (GO L) (CAR 5)) EXCEPT 1) (RETURN 'STAYED) L (RETURN 'JUMPED))"),
      "STAYED");
  EXPECT_EQ(m.progSignal, 0);
  // GO clears a loop signal when it crosses loop entries.
  EXPECT_EQ(eval("(PROG () (LOOP (AND (RETURN 1) (GO L))) L (RETURN 'L))"), "L");
  EXPECT_EQ(m.loopSignal, 0);
}

// TRY catches errors only: a break raised while its expression runs (here
// by the host's event pump, as the Break command does) passes through.
TEST_F(BlocksTest, TryLetsABreakThrough) {
  struct BreakingHost : WatchingHost {
    void pump() override { machine->brkFlag = true; }
  } breaking;
  breaking.machine = &m;
  m.host = &breaking;
  Ref x = read("(TRY (DOTIMES (I 100) I) EXCEPT 'CAUGHT)");
  Ref r = EVAL(m, x.get());
  m.host = &host;
  EXPECT_EQ(r.get(), m.brkState);
  EXPECT_TRUE(m.brkFlag);
  m.clearFlags();
}

TEST_F(BlocksTest, ReturnAddressesTheInnermostBlock) {
  EXPECT_EQ(eval("(PROG () (LOOP (RETURN 1)) (RETURN 2))"), "2");
  EXPECT_EQ(eval("(LOOP (PROG () (RETURN 1)) (RETURN 2))"), "2");
  EXPECT_EQ(eval("(PROG () (DOLIST (X '(1 2)) (GO OUT)) OUT (RETURN 'X))"), "X");
}

TEST_F(BlocksTest, ProgTraceLines) {
  auto lines = dumpLines([&] { eval("(PROG (A) (SETQ A 1) L (RETURN A))"); }, {"PROG", "RETURN"});
  std::vector<std::string> expected = {
      "PROG вход: A=((A) (SETQ A 1) L (RETURN A))",
      "PROG оператор=(SETQ A 1)",
      "PROG оператор=(RETURN A)",
      "RETURN вход: A=(1)",
      "RETURN выход: Рез=(1)",
      "PROG выход: Рез=1",
  };
  EXPECT_EQ(lines, expected);
  // A statement's failure ends PROG without an exit line.
  lines = dumpLines([&] { eval("(PROG () (CAR 5))"); }, {"PROG"});
  EXPECT_EQ(lines.back(), "PROG оператор=(CAR 5)");
}

TEST_F(BlocksTest, LoopsListTheBlockStack) {
  auto lines = dumpLines([&] { eval("(PROG () (LOOP (RETURN 1)))"); });
  auto at = std::find(lines.begin(), lines.end(), "LOOP вход: A=((RETURN 1))");
  ASSERT_NE(at, lines.end());
  std::vector<std::string> listing(at + 1, at + 7);
  std::vector<std::string> expected = {"",           " Стек PROG/LOOP:", "",
                                       "  2  [Loop]", "  1  [Prog]",       ""};
  EXPECT_EQ(listing, expected);
  // After the exit line the listing shows what is left below.
  at = std::find(lines.begin(), lines.end(), "LOOP выход: Рез=1");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 4), "  1  [Prog]");
  EXPECT_EQ(*(at + 5), "");
}

}  // namespace
}  // namespace ql
