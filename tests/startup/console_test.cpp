/*
 * Runs the builtins that talk to the user against a scripted host and checks both their results
 * and what the host was asked to show. Answers are taken from host.script in order; with the
 * script used up a dialog counts as cancelled, while READ keeps polling until a flag or the time
 * limit ends it.
 */
#include <gtest/gtest.h>

#include "startup/startup_fixture.h"

namespace ql {
namespace {

using Console = StartupTest;

TEST_F(Console, SayAndStopShowMessageBoxes) {
  EXPECT_EQ(run("(SAY \"Привет\")"), "T");
  EXPECT_EQ(run("(SAY 42)"), "T");
  EXPECT_EQ(run("(SAY 'Foo)"), "T");
  EXPECT_EQ(run("(STOP* \"стоп\")"), "STOPSTATE");
  // SAY shows a string without its quotes, STOP* with them.
  EXPECT_EQ(host.messages, (std::vector<Text>{u"Привет", u"42", u"Foo", u"\"стоп\""}));
}

TEST_F(Console, AskShowsItsPromptAndAnswersAString) {
  host.script = {u"Иван"};
  EXPECT_EQ(run("(ASK \"Имя?\")"), "\"Иван\"");
  EXPECT_EQ(run("(ASK)"), "\"\"");  // cancelled
  EXPECT_EQ(host.prompts, (std::vector<Text>{u"Имя?", u""}));
}

TEST_F(Console, ReadLaysItsBoxOverTheInputBox) {
  host.script = {u"(A", u" B)"};
  EXPECT_EQ(run("(READ)"), "(A B)");
  // An unfinished expression keeps READ going: the first piece is echoed with a line end, then the
  // second completes the list. The box is laid once and taken away once for both pieces.
  EXPECT_EQ(host.output, u"(A\n B)\n");
  EXPECT_EQ(host.readBox, (std::vector<bool>{true, false}));
  EXPECT_GE(host.reveals, 1);
  host.script = {u"(A . )"};
  EXPECT_EQ(run("(READ)"), "error: Неверная точечная запись");  // the reader's message
  EXPECT_TRUE(host.output.ends_with(u"(A . )\n"));
}

TEST_F(Console, ReadWaitsUntilABreakOrAStop) {
  host.whileEmpty = [this](int poll) {
    if (poll == 3) m.brkFlag = true;
  };
  Ref r = eval("(READ)");
  EXPECT_EQ(r.get(), m.brkState);
  EXPECT_EQ(host.polls, 3);
  EXPECT_EQ(host.readBox, (std::vector<bool>{true, false}));
  m.clearFlags();
  host.whileEmpty = [this](int) { m.stopFlag = m.errFlag = true; };
  EXPECT_EQ(eval("(READ)").get(), m.errState);
  m.clearFlags();
  host.whileEmpty = [](int) {};
  // Set directly, far below the 3000 that the settings reader accepts, so that the wait ends soon.
  // The hook above does nothing, which leaves the time limit as the only way out.
  m.settings.tInt = 1;
  m.startTimeLimit();
  EXPECT_EQ(eval("(READ)").get(), m.brkState);  // the time limit breaks the wait
  EXPECT_EQ(m.noteText, u";; Допустимое время вычисления истекло");
}

TEST_F(Console, ReadUnderTheDebuggerUsesAnInputBox) {
  m.dbgState = 1;
  host.script = {u"(X Y)"};
  EXPECT_EQ(run("(READ)"), "(X Y)");
  EXPECT_EQ(host.prompts, std::vector<Text>{u"Вводите S-выражение"});
  EXPECT_EQ(host.readBox, std::vector<bool>{false});
  EXPECT_EQ(run("(READ)"), "NIL");  // cancelled
}

TEST_F(Console, OutputGoesToTheBoxAndIsShown) {
  // Only PRINTS adds no line end, so a and B share a line and TERPRI leaves the empty one. Each of
  // the four calls reveals the output once.
  EXPECT_EQ(run("(PROGN (PRINTS \"a\") (PRINTLINE 'b) (TERPRI) (PRINTSLINE 1.5))"), "1.5");
  EXPECT_EQ(host.output, u"aB\n\n1.5000000000000000E+0\n");
  EXPECT_EQ(host.reveals, 4);
  EXPECT_EQ(run("(DOTPRINT '(A))"), "(A)");
  EXPECT_EQ(m.pendingOutput, u"(A . NIL)");
  EXPECT_EQ(run("(CLS 1)"), "T");
  EXPECT_EQ(host.output, u" ");
  EXPECT_TRUE(m.clsFlag);
}

// The dump lines of the console and output builtins, their own only.
TEST_F(Console, DumpLines) {
  run("(DUMP* \"t\")");
  host.script = {u"(Z)"};
  run("(TERPRI)");
  run("(DOTPRINT '(A B) 'C)");
  run("(PRINT 1 2)");
  run("(READ)");
  run("(INPUT \"Q\")");
  run("(UNDUMP*)");
  std::vector<std::string> own;
  // Keeps the entry and exit lines, as вход and выход both begin with в, and drops the evaluator's
  // own EVAL and LIST lines.
  for (const std::string& l : lines(home_ / "t.dmp"))
    if (!l.starts_with("EVAL") && !l.starts_with("LIST") && l.find(" в") != std::string::npos) own.push_back(l);
  EXPECT_EQ(own, (std::vector<std::string>{
                     "TERPRI вход", "TERPRI выход: Рез=NIL",
                     "DOTPRINT вход: A=(A B)", "DOTPRINT выход: Рез=(A B)",
                     "PRINT вход: A=(1 2)", "PRINT выход: Рез=ERRSTATE",
                     "READ вход: A=NIL", "READ выход: Рез=(Z)",
                     "INPUT вход: A=(\"Q\")", "INPUT выход: Рез=Q"}));
}

}  // namespace
}  // namespace ql
