#include "numeric/numeric_call.h"

namespace ql {
namespace {

struct ParseTest : NumericCall {
  std::string parse(const std::string& text) { return run("PARSE", {"\"" + text + "\""}); }
};

TEST_F(ParseTest, Tokens) {
  const struct {
    const char* text;
    const char* list;
  } cases[] = {
      {"1+2", "(1 + 2)"},
      {"a+b*(c-1)", "(A + B * (C - 1))"},
      {"a >= b", "(A >= B)"},
      {"a<>b", "(A <> B)"},
      {"a<=b", "(A <= B)"},
      {"a<>=b", "(A < >= B)"},  // ">=" is replaced first
      {"x>=-y", "(X >= - Y)"},
      {"(-x)^2", "((0 - X) ^ 2)"},
      {"(-5+3)", "((0 - 5 + 3))"},
      {"(+5)", "((0 + 5))"},
      {"-5", "(- 5)"},
      {"2^10\\3", "(2 ^ 10 \\ 3)"},
      {"1.5*x1", "(1.5 * X1)"},
      {"", "NIL"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.list) << c.text;
}

TEST_F(ParseTest, Refusals) {
  const std::string unbalanced = "error: PARSE: Не сбалансированы скобки во входном выражении";
  EXPECT_EQ(parse("(1+2"), unbalanced);
  EXPECT_EQ(parse("1+2)"), unbalanced);
  EXPECT_EQ(parse("))(("), unbalanced);
  EXPECT_EQ(run("PARSE", {"12"}), "error: PARSE: Аргумент - не строка");
  EXPECT_EQ(run("PARSE", {"(A)"}), "error: PARSE: Аргумент - не строка");
  EXPECT_EQ(run("PARSE", {}), "error: PARSE: Аргумент - не строка");
}

// Brackets that close the outer list early but balance overall: the first
// list is the result and the rest is noted as ignored.
TEST_F(ParseTest, EarlyCloseReadsTheFirstList) {
  EXPECT_EQ(parse("1)(2"), "(1)");
  EXPECT_NE(toUtf8(m.noteText).find("игнорируется"), std::string::npos) << toUtf8(m.noteText);
}

}  // namespace
}  // namespace ql
