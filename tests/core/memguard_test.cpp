// The allocation policy: an allocation that fails inside a builtin, or
// inside the evaluator's own frames, ends the input with the out-of-memory
// error; the machine's counters and contexts are as before and the next
// input is answered.
#include "core/memguard.h"

#include <gtest/gtest.h>

#include "core/eval.h"
#include "core/reader.h"
#include "core/toplevel.h"

namespace ql {
namespace {

struct MemGuard : ::testing::Test {
  Machine m;
  HeadlessHost& host = *m.ownHost;
  MemGuard() { m.echoFlag = false; }

  // Runs one input through the cycle; what the output box gained after the
  // input.
  std::string cycle(const std::string& input) {
    host.output.clear();
    const Text text = fromUtf8(input);
    runCycle(m, text, scanInput(text).readerText);
    return toUtf8(host.output);
  }
  void failAs(const char16_t* builtin, Handler handler) {
    BuiltinEntry& e = m.builtins[std::size_t(m.builtinIds.at(builtin))];
    e.direct = {};
    e.handler = handler;
  }
};

TEST_F(MemGuard, AFailedAllocationEndsTheInputAndTheNextIsAnswered) {
  // Thrown by the handler's own code, or after it went into the evaluator
  // (its frames' counters left raised, as an unwound EVAL leaves them).
  const Handler throwers[] = {
      [](Machine&, Obj*) -> Ref { throw std::bad_alloc(); },
      [](Machine& m, Obj*) -> Ref {
        ++m.evalDepth;
        PushFunc(m, m.t);
        m.traceIndent += 2;
        m.lexCtx = nullptr;
        throw std::bad_alloc();
      },
  };
  cycle("(DEFUN F (X) (PROGN (STRREV X) X))");
  for (Handler thrower : throwers) {
    failAs(u"STRREV", thrower);
    EXPECT_EQ(cycle("(LET ((Y 1)) (F \"ab\"))"), "\nНедостаточно памяти\n==> ERRSTATE\n\n");
    EXPECT_EQ(m.evalDepth, 0);
    EXPECT_TRUE(m.funcStack.empty());
    EXPECT_EQ(m.traceIndent, 0);
    EXPECT_EQ(cycle("(+ 1 2)"), "\n==> 3\n");
    EXPECT_EQ(cycle("(BOUNDP 'Y)"), "\n==> NIL\n");
  }
}

// A nested evaluation (an event handler's, the timer's) is put back to
// where it began, not to the top.
TEST_F(MemGuard, AGuardedEvaluationIsPutBackToWhereItBegan) {
  failAs(u"STRREV", [](Machine& m, Obj*) -> Ref {
    m.evalDepth += 5;
    throw std::bad_alloc();
  });
  m.evalDepth = 3;
  Ref call = ReadExpr(m, u"(LIST 1 (STRREV \"a\"))");
  EXPECT_EQ(guardedEval(m, call.get()).get(), m.errState);
  EXPECT_TRUE(isOutOfMemory(m));
  EXPECT_EQ(m.evalDepth, 3);
  m.evalDepth = 0;
}

}  // namespace
}  // namespace ql
