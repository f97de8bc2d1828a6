// The allocation policy: an allocation that fails inside a builtin, or
// inside the evaluator's own frames, ends the input with the out-of-memory
// error; the machine's counters and contexts are as before and the next
// input is answered.
#include "core/memguard.h"

#include <gtest/gtest.h>

#include <gmp.h>
#include <malloc.h>

#include <vector>

#include "core/eval.h"
#include "core/reader.h"
#include "session/toplevel.h"
#include "support/child_process.h"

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
        enterLexContext(m, nullptr);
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
    EXPECT_EQ(m.frames.size(), 0u);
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

// A host whose next `refusals` outputs find no memory.
struct RefusingHost : HeadlessHost {
  HeadlessHost& kept;
  int refusals;
  RefusingHost(HeadlessHost& h, int n) : kept(h), refusals(n) {}
  void appendOutput(TextView text) override {
    if (refusals > 0) {
      --refusals;
      throw std::bad_alloc();
    }
    kept.appendOutput(text);
  }
};

// The result's text is made after the evaluation; when it finds no memory
// the input ends with the same error.
TEST_F(MemGuard, AResultWithoutRoomForItsTextEndsWithTheError) {
  RefusingHost refusing(host, 1);
  m.host = &refusing;
  EXPECT_EQ(cycle("(LIST 1 2)"), "\nНедостаточно памяти\n==> ERRSTATE\n\n");
  EXPECT_EQ(cycle("(+ 1 2)"), "\n==> 3\n");
  m.host = &host;
}

// When not even the error's text finds room, the output is lost, the
// collection's note too; the cycle still ends, and the next is answered.
// An input whose echo finds no room is not evaluated.
TEST_F(MemGuard, OutputWithoutRoomIsLostAndTheNextInputIsAnswered) {
  RefusingHost refusing(host, 1000);
  m.host = &refusing;
  m.settings.mgc = 0;
  m.settings.tgc = -1;  // a collection, and its note, after every input
  m.echoFlag = true;  // without room for its echo, the input ends unread
  EXPECT_EQ(cycle("(SETQ A 1)"), "");
  m.echoFlag = false;
  EXPECT_EQ(cycle("(SETQ B (LIST 1 2))"), "");
  EXPECT_FALSE(m.errFlag || m.busyFlag);
  refusing.refusals = 0;
  // `*` holds the error the result's text ended with.
  const std::string out = cycle("(LIST (BOUNDP 'A) B *)");
  EXPECT_TRUE(out.starts_with("\n==> (NIL (1 2) ERRSTATE)\n\n;; Утилизировано")) << out;
  m.host = &host;
}

// What a dropped list took goes back to the system at the end of the
// input; a region that still holds a live object stays, and so does that
// object.
TEST_F(MemGuard, MemoryOfADroppedListGoesBackAfterTheInput) {
  m.settings.tInt = 0;  // the sanitizer build is slow
  const std::size_t before = m.heap.regionCount();
  cycle("(SETQ K NIL L NIL)");
  cycle("(DOTIMES (I 400000) (SETQ L (CONS I L)) "
        "(COND ((ZEROP (REMAINDER I 200000)) (SETQ K (CONS I K)))))");
  EXPECT_GE(m.heap.regionCount(), before + 16);  // 400,000 pairs and number atoms
  cycle("(SETQ L NIL)");
  EXPECT_LE(m.heap.regionCount(), before + 4);  // K's two pairs and two numbers at most
  EXPECT_EQ(cycle("K"), "\n==> (200000 0)\n");
  EXPECT_TRUE(cycle("(PROGN (DOTIMES (I 300000) (SETQ L (CONS I L))) (CAR L))").starts_with("\n==> 299999\n"));
}

#if !defined(__SANITIZE_ADDRESS__)
using testing::expectZeroInChild;
using testing::limitAddressSpace;

// GMP's own allocation would end the process when memory runs out: with
// the machine's it throws, as every allocation of ours does.
TEST_F(MemGuard, GmpWithoutRoomThrowsInsteadOfEndingTheProcess) {
  expectZeroInChild([&] {
    // Room to spare for the allocator's own reserves (with 64 MB an
    // input failed one run in twenty), none for a gigabyte.
    limitAddressSpace(256 << 20);
    mpz_t n;
    mpz_init(n);
    try {
      mpz_realloc2(n, mp_bitcnt_t(1) << 33);  // 1 GB
      return 2;
    } catch (const std::bad_alloc&) {
    }
    return cycle("(+ 1 2)") == "\n==> 3\n" ? 0 : 1;
  });
}

// Arithmetic made on the values without the builtin's frame (two bound
// operands) runs out of memory as the builtin would: an ordinary error,
// which TRY catches, not one that ends the whole input.
TEST_F(MemGuard, AProductWithoutRoomIsAnErrorTryCatches) {
  expectZeroInChild([&] {
    // Large blocks mapped and unmapped on their own, so that none freed
    // stays in the heap for the product to reuse.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    // X = 2^(32 * 2^18): 1 MB, its square 2 MB.
    int faults = cycle("(PROGN (SETQ X 4294967296) (DOTIMES (I 18) (SETQ X (* X X))) T)").find("==> T") ==
                 std::string::npos;
    limitAddressSpace(1 << 20);
    for (const char* form : {"(* X X)", "(+ 1 (* X X))"})
      faults += cycle(std::string("(TRY (PROGN ") + form + " 'DONE) EXCEPT (ERRORMESSAGE))") !=
                "\n==> \"Недостаточно памяти\"\n";
    limitAddressSpace(0);
    faults += cycle("(= (* X X) (* X X 1))") != "\n==> T\n";
    return faults;
  });
}

// The collection after an evaluation that used the memory up finds none
// for its worklists: the GC call ends with the error, the automatic one
// with the note, both leave no mark behind, and once memory is back the
// collection runs. A list of four million sublists gives the worklist four
// million entries.
TEST_F(MemGuard, ACollectionWithoutRoomEndsWithTheErrorNotTheProcess) {
  expectZeroInChild([&] {
    auto marks = [&] {
      int n = 0;
      m.heap.forEachPair([&](Obj* o) { n += (o->tag & Tag::Mark) != 0; });
      return n;
    };
    m.settings.mgc = 1;
    cycle("(SETQ L (LIST (LIST 1)))");
    cycle("(DOTIMES (I 22) (SETQ L (APPEND L L)))");
    limitAddressSpace(8 << 20);
    int faults = 0;
    faults += cycle("(GC)") != "\nНедостаточно памяти\n==> ERRSTATE\n\n";
    faults += marks() != 0;
    m.settings.mgc = 0;
    m.settings.tgc = -1;  // a collection after every input
    faults += cycle("(+ 1 2)") != "\n==> 3\n\n;; Недостаточно памяти\n";
    faults += marks() != 0;
    limitAddressSpace(0);
    faults += !cycle("(+ 1 2)").starts_with("\n==> 3\n\n;; Утилизировано ячеек: 0;");
    return faults;
  });
}

// After an evaluation that used the memory up, the next input's pairs are
// the first things made: without room for them the input ends as a read
// error, and the one after the memory came back is answered.
TEST_F(MemGuard, AnInputWithoutRoomForItsPairsIsAReadError) {
  expectZeroInChild([&] {
    limitAddressSpace(8 << 20);
    Ref chain;
    bool full = false;
    try {
      for (;;) chain = m.cons(nullptr, chain.get());
    } catch (const std::bad_alloc&) {
      full = true;
    }
    int faults = !full;
    faults += cycle("(LIST 1 2 3)") != "(LIST 1 2 3)\n==> ERRSTATE\nНедостаточно памяти\n";
    chain = nullptr;
    limitAddressSpace(0);
    faults += cycle("(LIST 1 2 3)") != "\n==> (1 2 3)\n";
    return faults;
  });
}

#endif

}  // namespace
}  // namespace ql
