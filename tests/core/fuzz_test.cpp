// Random programs through the whole cycle: builtins called with random
// arguments must answer with a result or an orderly error, never crash,
// leak or leave the machine unusable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/builtins.h"
#include "session/toplevel.h"

namespace ql {
namespace {

// Builtins that wait, stop, end the program, touch files or loop on purpose.
const std::set<std::u16string> excluded = {
    u"EXIT", u"SLEEP*", u"READ", u"ASK", u"INPUT", u"STOP*", u"LOG*", u"UNLOG*", u"DUMP*",
    u"RDS", u"WRS", u"LOOP", u"DO", u"DO*", u"DOTIMES", u"PROG", u"GO", u"SAY", u"PSHOW",
    u"FILOPEN", u"SYSCHDIR", u"SYSMKDIR", u"SYSERASE", u"SYSRMDIR", u"SYSCOPY", u"SYSRENAME",
    u"SYSSETATTR", u"SYSTMPFILE", u"SYSEXEC", u"SYSSHELL", u"REGCREATEKEY", u"REGDELETEKEY",
    u"REGOPENKEY", u"REGCLOSEKEY", u"REGENUMKEY", u"REGENUMVALUE", u"REGQUERYVALUE", u"REGSETVALUE",
    u"REGDELETEVALUE", u"LOADLIBRARY", u"CALLAPI", u"FREELIBRARY",
};

const char16_t* const leaves[] = {
    u"NIL", u"T", u"0", u"1", u"-1", u"2.5", u"1/3", u"#C(1 2)", u"&HFF", u"\"abc\"", u"\"\"",
    u"\"Привет\"", u"X", u"L", u"F", u"'(1 2 3)", u"'(A . B)", u"'X", u"100000000000000000000",
    u"1E300", u":K", u"&REST", u"LAMBDA", u"'(1 (2))",
};

class ProgramMaker {
 public:
  explicit ProgramMaker(unsigned seed) : random_(seed) {
    for (const BuiltinName& b : builtinRegistrations())
      if (!excluded.contains(b.name)) names_.emplace_back(b.name);
  }

  Text expression(int depth) {
    if (depth <= 0 || pick(10) < 3) return leaves[pick(std::size(leaves))];
    Text e = u"(" + (pick(10) == 0 ? u"(LAMBDA (X &OPTIONAL Y) " + expression(depth - 1) + u")"
                                   : names_[pick(names_.size())]);
    for (std::size_t n = pick(5); n > 0; --n) e += u" " + expression(depth - 1);
    return e + u")";
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  std::mt19937 random_;
  std::vector<Text> names_;
};

// QUILLANE_FUZZ_SEEDS runs more seeds by hand.
unsigned seedCount() {
  const char* n = std::getenv("QUILLANE_FUZZ_SEEDS");
  return n ? unsigned(std::strtoul(n, nullptr, 10)) : 40;
}

TEST(Fuzz, RandomProgramsEndInResultsOrOrderlyErrors) {
  for (unsigned seed = 1; seed <= seedCount(); ++seed) {
    Machine m;
    m.settings.tInt = 2000;
    ProgramMaker maker(seed);
    for (const char16_t* setup : {u"(SETQ X 5)", u"(SETQ L (LIST 1 2 3))", u"(DEFUN F (A) (LIST A A))"})
      runCycle(m, setup, setup);
    for (int i = 0; i < 200; ++i) {
      Text program = maker.expression(1 + i % 4);
      runCycle(m, program, program);
      ASSERT_EQ(m.evalDepth, 0) << toUtf8(program);
      ASSERT_FALSE(m.anyFlag()) << toUtf8(program);
    }
    m.statFlag = false;  // switches a random program may have set
    m.echoFlag = true;
    runCycle(m, u"(CAR '(OK))", u"(CAR '(OK))");
    const Text& out = m.ownHost->output;
    EXPECT_TRUE(out.ends_with(u"==> OK\n")) << "seed " << seed << ": "
                                              << toUtf8(out.substr(out.size() > 300 ? out.size() - 300 : 0));
  }
}

}  // namespace
}  // namespace ql
