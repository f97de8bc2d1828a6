/*
 * Checks the builtins that raise and clear errors, wait, remove bindings and definitions, and
 * drive the progress window. Waiting and progress go to the fixture's host, which records each
 * request, so the tests inspect those lists and the recorded waits show how a pause was divided.
 * Binding tests fill the global and lexical contexts directly and then print the global one to see
 * what remains. Because the host's lists grow over a whole test, later checks count on what
 * earlier calls left there.
 */
#include "builtin_fixture.h"
#include "core/eval.h"

namespace ql {
namespace {

using StateTest = BuiltinTest;

TEST_F(StateTest, RaiseErrorSetsTheMessage) {
  EXPECT_EQ(run("RAISEERROR", "(\"Нет файла\")"), "error: Нет файла");
  EXPECT_EQ(run("RAISEERROR", "(5)"), "error: RAISEERROR: 5 - не строка");
  // A list argument leaves its place in the message empty, while a missing one shows as NIL.
  EXPECT_EQ(run("RAISEERROR", "((A))"), "error: RAISEERROR:  - не строка");
  EXPECT_EQ(run("RAISEERROR", "()"), "error: RAISEERROR: NIL - не строка");
}

TEST_F(StateTest, ClearErrorKeepsTheMessageForErrorMessage) {
  EXPECT_EQ(print(call("ERRORMESSAGE", nullptr).get()), "\"\"");
  // Uses call, which leaves the error flag set for CLEARERROR to work on.
  call("RAISEERROR", "(\"boom\")");
  ASSERT_TRUE(m.errFlag);
  EXPECT_EQ(call("CLEARERROR", nullptr).get(), m.t);
  EXPECT_FALSE(m.errFlag);
  // Clearing drops the flag but not the text, so the message can still be fetched afterwards.
  Ref message = call("ERRORMESSAGE", nullptr);
  EXPECT_EQ(print(message.get()), "\"boom\"");
  EXPECT_TRUE(asAtom(message.get())->cls & Cls::String);
}

TEST_F(StateTest, SleepChecksItsArgument) {
  // Both ends of the range are allowed: 0 here and 20000 in the next test. The 20-digit value does
  // not fit in 64 bits and still gets the range error instead of wrapping round to a valid time.
  const Case cases[] = {
      {"SLEEP*", "((1))", "error: SLEEP*: Аргумент - не атом"},
      {"SLEEP*", "(1.5)", "error: SLEEP*: Аргумент - не число FIXED"},
      {"SLEEP*", "(NIL)", "error: SLEEP*: Аргумент - не число FIXED"},
      {"SLEEP*", "()", "error: SLEEP*: Аргумент - не число FIXED"},
      {"SLEEP*", "(10 20)", "error: SLEEP*: Более одного аргумента"},
      {"SLEEP*", "(20001)", "error: SLEEP*: Значение аргумента вне диапазона (0,20000)"},
      {"SLEEP*", "(-1)", "error: SLEEP*: Значение аргумента вне диапазона (0,20000)"},
      {"SLEEP*", "(99999999999999999999)", "error: SLEEP*: Значение аргумента вне диапазона (0,20000)"},
      {"SLEEP*", "(0)", "T"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.name, c.args), c.expected) << c.args;
  // SLEEP* with 0 succeeds without a single wait.
  EXPECT_TRUE(host.waits.empty());
}

TEST_F(StateTest, SleepWaitsInPassesUntilABreak) {
  EXPECT_EQ(run("SLEEP*", "(250)"), "T");
  // Waits go in passes of at most 100, the last taking the remainder: 250 is 100 + 100 + 50.
  EXPECT_EQ(host.waits, (std::vector<int>{100, 100, 50}));
  host.waits.clear();
  // 20000 would take 200 passes; the break ends it after the second, and the result is the break
  // state instead of T.
  host.breakAfterWaits = 2;
  EXPECT_EQ(call("SLEEP*", "(20000)").get(), m.brkState);
  EXPECT_EQ(host.waits.size(), 2u);
}

TEST_F(StateTest, UnsetAndBoundpSeeTheGlobalContextOnly) {
  Atom* x = atom("X");
  Atom* y = atom("Y");
  EXPECT_EQ(run("UNSET", "(X)"), "NIL");  // an empty context
  // New bindings go to the front, so after the three pushes the context is ((X 3) (Y 2) (X 1)).
  pushGlobalBinding(m, x, atom("1"));
  pushGlobalBinding(m, y, atom("2"));
  pushGlobalBinding(m, x, atom("3"));
  // Z is bound only lexically, so BOUNDP and UNSET both answer NIL for it.
  pushLexical(m, atom("Z"), atom("4"));
  x->tag |= Tag::Dynamic;
  EXPECT_EQ(run("BOUNDP", "(X)"), "T");
  EXPECT_EQ(run("BOUNDP", "(Z)"), "NIL");
  EXPECT_EQ(run("BOUNDP", "(1/2)"), "NIL");
  EXPECT_EQ(run("UNSET", "(X)"), "T");
  // The Dynamic bit goes with the first UNSET, although an older binding of X is still there.
  EXPECT_FALSE(x->tag & Tag::Dynamic);
  EXPECT_EQ(print(m.globCtx.get()), "((Y 2) (X 1))");  // the older binding stays
  // Each call removes one binding: this one takes (X 1), and the next finds none and gives NIL.
  EXPECT_EQ(run("UNSET", "(X)"), "T");
  EXPECT_EQ(run("UNSET", "(X)"), "NIL");
  EXPECT_EQ(run("BOUNDP", "(X)"), "NIL");
  EXPECT_EQ(run("UNSET", "(Z)"), "NIL");
  EXPECT_EQ(print(m.globCtx.get()), "((Y 2))");

  // For BOUNDP a number or string is an error rather than NIL, though 1/2 above gives NIL.
  const Case cases[] = {
      {"UNSET", "()", "error: У функции UNSET опущен аргумент"},
      {"BOUNDP", "()", "error: BOUNDP: Опущен аргумент"},
      {"BOUNDP", "(5)", "error: BOUNDP: аргумент - константа"},
      {"BOUNDP", "(\"a\")", "error: BOUNDP: аргумент - константа"},
      {"BOUNDP", "(1.5)", "error: BOUNDP: аргумент - константа"},
      {"BOUNDP", "(&H1)", "error: BOUNDP: аргумент - константа"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.name, c.args), c.expected) << c.args;
}

TEST_F(StateTest, UndefunLeavesAPlainSymbol) {
  Atom* f = atom("F");
  f->cls = Cls::Expr;
  f->trace = -1;
  assign(f->value, read("((X) X)").get());
  EXPECT_EQ(run("UNDEFUN", "(F)"), "F");
  EXPECT_EQ(f->cls, 0u);
  // The value becomes the NIL atom, not a null reference, and the trace setting stays as it was.
  EXPECT_EQ(f->value, m.nil);
  EXPECT_EQ(f->trace, -1);
  Atom* car = atom("CAR");
  car->cls = Cls::Subr;
  EXPECT_EQ(run("UNDEFUN", "(CAR)"), "NIL");
  EXPECT_EQ(car->cls, Cls::Subr);
  EXPECT_EQ(run("UNDEFUN", "((F))"), "NIL");
  EXPECT_EQ(run("UNDEFUN", "()"), "error: У функции UNDEFUN опущен аргумент");
}

TEST_F(StateTest, ProgressWindowThroughTheHost) {
  EXPECT_EQ(run("PHIDE", nullptr), "T");
  EXPECT_EQ(run("PSHOW", "(50)"), "T");
  EXPECT_EQ(run("PSHOW", "(33.3)"), "T");
  EXPECT_EQ(run("PSHOW", "(0)"), "T");
  EXPECT_EQ(run("PSHOW", "(45 \"Чтение\" IGNORED)"), "T");
  EXPECT_EQ(host.hides, 1);
  ASSERT_EQ(host.progress.size(), 4u);
  // Without a caption the text is the percentage with its fraction dropped: 33.3 shows as "33%",
  // while the host still gets 33.3. Arguments after the caption are ignored.
  EXPECT_EQ(host.progress[0], std::make_pair(50.0, std::string("50%")));
  EXPECT_EQ(host.progress[1].second, "33%");
  EXPECT_DOUBLE_EQ(host.progress[1].first, 33.3);
  EXPECT_EQ(host.progress[2].second, "0%");
  EXPECT_EQ(host.progress[3], std::make_pair(45.0, std::string("Чтение")));

  const Case cases[] = {
      {"PSHOW", "()", "error: PSHOW: Опущены аргументы"},
      {"PSHOW", "(100.5)", "error: PSHOW: Первый аргумент за пределами диапазона [0,100]"},
      {"PSHOW", "(-1)", "error: PSHOW: Первый аргумент за пределами диапазона [0,100]"},
      {"PSHOW", "(50 A)", "error: PSHOW: Второй аргумент - не строка"},
      {"PSHOW", "(50 NIL)", "error: PSHOW: Второй аргумент - не строка"},
      {"PSHOW", "(50 (A))", "error: PSHOW: Второй аргумент - не атом"},
      // The caption is checked first.
      {"PSHOW", "(A 5)", "error: PSHOW: Второй аргумент - не строка"},
      {"PSHOW", "((A))", "error: PSHOW: Первый аргумент - не атом"},
      {"PSHOW", "(1/2)", "error: PSHOW: Первый аргумент - не число FLOAT/FIXED"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.name, c.args), c.expected) << c.args;
  // Still the four successful calls: a refused PSHOW never reaches the host.
  EXPECT_EQ(host.progress.size(), 4u);
}

TEST_F(StateTest, DumpLinesOfTheErrorBuiltins) {
  // RAISEERROR logs its whole argument list, hence A=(5). The exit lines spell the names in mixed
  // case, and ERRORMESSAGE logs nothing.
  auto lines = dumpLines([&] {
    run("RAISEERROR", "(5)");
    call("CLEARERROR", nullptr);
    run("ERRORMESSAGE", nullptr);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"RAISEERROR вход: A=(5)", "RaiseError выход: Рез=ERRSTATE",
                                             "CLEARERROR вход", "ClearError выход"}));
}

}  // namespace
}  // namespace ql
