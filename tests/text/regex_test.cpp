#include "core/stringatoms.h"
#include "text/builtin_call.h"

namespace ql {

extern const std::span<const Binding> regexTable;

namespace {

struct RegexTest : BuiltinCall {
  std::string run(const std::string& name, const std::vector<std::string>& args) {
    return BuiltinCall::run(regexTable, name, args);
  }
  // Sets the pattern and switches, then runs one builtin on a subject.
  std::string with(const std::vector<std::string>& param, const std::string& name,
                   const std::vector<std::string>& args) {
    std::string set = run("RXPARAM", param);
    if (set != "T") return "RXPARAM gave " + set;
    return run(name, args);
  }
};

TEST_F(RegexTest, SettingsReadBackAsSet) {
  EXPECT_EQ(run("RXPARAM", {}), "NIL");
  EXPECT_EQ(run("RXTEST", {"\"abc\""}), "T");  // the empty pattern matches
  EXPECT_EQ(run("RXPARAM", {}), "(\"\" NIL NIL NIL)");
  EXPECT_EQ(run("RXPARAM", {"\"a+\"", "T"}), "T");
  EXPECT_EQ(run("RXPARAM", {}), "(\"a+\" T NIL NIL)");
  EXPECT_EQ(run("RXPARAM", {"\"b\""}), "T");
  EXPECT_EQ(run("RXPARAM", {}), "(\"b\" T NIL NIL)");
  EXPECT_EQ(run("RXPARAM", {"\"b\"", "NIL", "1", "x"}), "T");
  EXPECT_EQ(run("RXPARAM", {}), "(\"b\" NIL T T)");
  EXPECT_EQ(run("RXPARAM", {"\"b\"", "NIL", "NIL", "NIL"}), "T");
  EXPECT_EQ(run("RXPARAM", {}), "(\"b\" NIL NIL NIL)");
}

TEST_F(RegexTest, FailedChecksChangeNothing) {
  EXPECT_EQ(run("RXPARAM", {"NIL"}), "error: rxParam: первый аргумент должен быть строкой");
  EXPECT_EQ(run("RXPARAM", {}), "NIL");  // a refused call makes no matcher
  EXPECT_EQ(run("RXPARAM", {"\"a\"", "T"}), "T");
  struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"RXPARAM", {"\"b\"", "T", "T", "T", "T"}, "rxParam: аргументов должно быть от 1 до 4"},
      {"RXPARAM", {"(1)", "NIL"}, "rxParam: первый аргумент должен быть строкой"},
      {"RXTEST", {}, "rxTest: опущены аргументы"},
      {"RXTEST", {"NIL"}, "rxTest: аргумент должен быть строкой"},
      {"RXTEST", {"\"a\"", "\"b\""}, "rxTest: аргумент должен быть ровно 1"},
      {"RXREPLACE", {}, "rxReplace: опущены аргументы"},
      {"RXREPLACE", {"\"a\""}, "rxReplace: аргументов должно быть ровно 2"},
      {"RXREPLACE", {"1", "\"a\""}, "rxReplace: 1-й аргумент должен быть строкой"},
      {"RXREPLACE", {"\"a\"", "NIL"}, "rxReplace: 2-й аргумент должен быть строкой"},
      {"RXEXECUTE", {}, "rxExecute: опущен аргумент"},
      {"RXEXECUTE", {"\"a\"", "\"a\""}, "rxExecute: аргумент должен быть ровно 1"},
      {"RXEXECUTE", {"a"}, "rxExecute: аргумент должен быть строкой"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(c.name, c.args), std::string("error: ") + c.message) << c.name;
  EXPECT_EQ(run("RXPARAM", {}), "(\"a\" T NIL NIL)");
}

TEST_F(RegexTest, ExecuteListsMatchesWithPositions) {
  EXPECT_EQ(with({"\"b\"", "T"}, "RXEXECUTE", {"\"abcb\""}), "((\"b\" 2 1) (\"b\" 4 1))");
  EXPECT_EQ(with({"\"b\"", "NIL"}, "RXEXECUTE", {"\"abcb\""}), "((\"b\" 2 1))");
  EXPECT_EQ(run("RXEXECUTE", {"\"xyz\""}), "NIL");
  // Empty matches: the search moves on one character, a surrogate pair whole.
  EXPECT_EQ(with({"\"x*\"", "T"}, "RXEXECUTE", {"\"ab\""}), "((\"\" 1 0) (\"\" 2 0) (\"\" 3 0))");
  EXPECT_EQ(with({"\"\"", "T"}, "RXEXECUTE", {"\"😀\""}), "((\"\" 1 0) (\"\" 3 0))");
  // Positions and lengths count UTF-16 units.
  EXPECT_EQ(with({"\"б+\"", "T"}, "RXEXECUTE", {"\"😀ббa\""}), "((\"бб\" 3 2))");
}

TEST_F(RegexTest, ReplaceExpandsDollarForms) {
  struct {
    const char* repl;
    const char* result;
  } cases[] = {
      {"\"<$2.$1>\"", "\"x <c.ab> y <f.de>\""},
      {"\"[$&]\"", "\"x [ab=c] y [de=f]\""},
      {"\"$$1\"", "\"x $1 y $1\""},
      {"\"$3$0$\"", "\"x $3$0$ y $3$0$\""},  // no such group: the text stays
      {"\"$10\"", "\"x ab0 y de0\""},        // two digits only when the group exists
      {"\"$01\"", "\"x ab y de\""},
  };
  ASSERT_EQ(run("RXPARAM", {"\"(\\w+)=(\\w+)\"", "T"}), "T");
  for (const auto& c : cases) EXPECT_EQ(run("RXREPLACE", {"\"x ab=c y de=f\"", c.repl}), c.result) << c.repl;
  EXPECT_EQ(with({"\"b\"", "NIL"}, "RXREPLACE", {"\"abcbd\"", "\"[$`|$']\""}), "\"a[a|cbd]cbd\"");
  EXPECT_EQ(with({"\"b\"", "T"}, "RXREPLACE", {"\"abcbd\"", "\"[$`|$']\""}), "\"a[a|cbd]c[abc|d]d\"");
  // A group that took no part gives the empty text.
  EXPECT_EQ(with({"\"(x)|b\"", "T"}, "RXREPLACE", {"\"abc\"", "\"<$1>\""}), "\"a<>c\"");
  EXPECT_EQ(with({"\"x*\"", "T"}, "RXREPLACE", {"\"ab\"", "\"-\""}), "\"-a-b-\"");
}

TEST_F(RegexTest, OptionsFollowTheSwitches) {
  struct {
    std::vector<std::string> param;
    const char* subject;
    const char* found;
  } cases[] = {
      {{"\"привет\""}, "\"ПРИВЕТ\"", "NIL"},
      {{"\"привет\"", "NIL", "T"}, "\"ПРИВЕТ\"", "T"},
      {{"\"^b\"", "NIL", "NIL", "NIL"}, "\"a\nb\"", "NIL"},
      {{"\"^b\"", "NIL", "NIL", "T"}, "\"a\nb\"", "T"},
      {{"\"a$\"", "NIL", "NIL", "NIL"}, "\"a\n\"", "NIL"},  // $ only at the very end
      {{"\"\\d\""}, "\"٣\"", "NIL"},                        // \d and \w are ASCII
      {{"\"\\w\""}, "\"я\"", "NIL"},
      {{"\"\\u0041\\x42\""}, "\"AB\"", "T"},
      {{"\"\\u{43}\""}, "\"C\"", "T"},
      {{"\"(a)|\\1b\""}, "\"b\"", "T"},  // an unset back-reference matches empty
      {{"\"[]\""}, "\"a\"", "NIL"},
      {{"\"[^]\""}, "\"a\"", "T"},
  };
  for (const auto& c : cases) EXPECT_EQ(with(c.param, "RXTEST", {c.subject}), c.found) << c.param[0];
}

// Lone surrogates bar a match wherever they stand; a \C match that splits a
// pair leaves the next search inside the pair.
TEST_F(RegexTest, BrokenSurrogatesBarMatches) {
  const char16_t high = 0xD83D, low = 0xDE00;
  struct {
    const char* pattern;
    const char* name;
    Text subject;
    const char* result;
  } cases[] = {
      {".", "RXEXECUTE", Text(u"x") + high + u"y", "((\"x\" 1 1) (\"y\" 3 1))"},
      {".", "RXEXECUTE", Text(u"x") + low + u"y" + high, "((\"x\" 1 1) (\"y\" 3 1))"},
      {"a.b", "RXREPLACE", Text(u"a") + low + u"b a😀b", "\"a\uFFFDb -\""},
      {"(?<=a)b", "RXEXECUTE", Text(u"a") + high + u"b ab", "((\"b\" 6 1))"},
      {"\\C", "RXEXECUTE", u"😀a", "((\"\uFFFD\" 1 1) (\"a\" 3 1))"},
      {"\\C", "RXREPLACE", u"a😀", "\"--\uFFFD\""},
      {"\\C.", "RXEXECUTE", u"😀ab", "((\"😀\" 1 2) (\"ab\" 3 2))"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run("RXPARAM", {std::string("\"") + c.pattern + "\"", "T"}), "T");
    Ref rest = std::string(c.name) == "RXREPLACE" ? m.cons(MakeString(m, u"-"), nullptr) : Ref();
    Ref args = m.cons(MakeString(m, c.subject), rest.get());
    EXPECT_EQ(printed(handler(regexTable, c.name)(m, args.get()).get()), c.result) << c.pattern;
  }
}

TEST_F(RegexTest, MatcherErrorsEndInTheirNumber) {
  EXPECT_EQ(run("RXPARAM", {"\"(a\""}), "T");  // accepted until used
  EXPECT_EQ(run("RXTEST", {"\"a\""}), "error: missing closing parenthesis Error number=114");
  EXPECT_EQ(run("RXPARAM", {}), "(\"(a\" NIL NIL NIL)");
  // A runaway pattern stops at the match limit.
  std::string subject = "\"" + std::string(40, 'a') + "b\"";
  EXPECT_EQ(with({"\"(a+)+$\""}, "RXTEST", {subject}), "error: match limit exceeded Error number=-47");
  EXPECT_EQ(run("RXEXECUTE", {subject}), "error: match limit exceeded Error number=-47");
  // A repeated group over the longest text stays within the depth limit.
  std::string longest = "\"" + std::string(MaxStringLength - 1, 'a') + "b\"";
  EXPECT_EQ(with({"\"^(a|b)*b$\""}, "RXTEST", {longest}), "T");
}

TEST_F(RegexTest, ReplaceStopsAtTheStringLimit) {
  std::string half = "\"" + std::string(16383, 'a') + "\"";
  EXPECT_EQ(with({"\"a\"", "T"}, "RXREPLACE", {half, "\"aa\""}),
            "error: rxReplace: длина строки превышает 32764 символа");
  EXPECT_EQ(with({"\"^a\"", "T"}, "RXREPLACE", {half, "\"a\""}), half);
}

// A host whose pump raises the break flag, as the Break command does.
struct BreakingHost : HeadlessHost {
  Machine* m = nullptr;
  int pumps = 0;
  void pump() override {
    ++pumps;
    m->brkFlag = true;
  }
};

TEST_F(RegexTest, GlobalLoopsYieldToABreak) {
  BreakingHost host;
  host.m = &m;
  m.host = &host;
  std::string subject = "\"" + std::string(1000, 'a') + "\"";
  EXPECT_EQ(with({"\"a\"", "T"}, "RXEXECUTE", {subject}), "BRKSTATE");
  EXPECT_EQ(host.pumps, 1);
  m.host = m.ownHost.get();
}

// An event handler that searches while a global loop polls between
// matches: both see their own matches (they share the match data).
struct SearchingHost : HeadlessHost {
  RegexTest* test = nullptr;
  std::string inner;
  int pumps = 0;
  void pump() override {
    if (pumps++ == 0) inner = test->run("RXEXECUTE", {"\"xaxa\""});
  }
};

TEST_F(RegexTest, SearchesDuringAGlobalLoopKeepTheirOwnMatches) {
  SearchingHost host;
  host.test = this;
  m.host = &host;
  std::string pairs;
  for (int i = 0; i < 200; ++i) pairs += "ab";
  std::string replaced;
  for (int i = 0; i < 200; ++i) replaced += "-b";
  EXPECT_EQ(with({"\"a\"", "T"}, "RXREPLACE", {"\"" + pairs + "\"", "\"-\""}), "\"" + replaced + "\"");
  EXPECT_GE(host.pumps, 1);  // more when the machine is slow enough for another tick
  EXPECT_EQ(host.inner, "((\"a\" 2 1) (\"a\" 4 1))");
  m.host = m.ownHost.get();
}

}  // namespace
}  // namespace ql
