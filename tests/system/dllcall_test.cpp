// LOADLIBRARY, CALLAPI and FREELIBRARY against the C library and a small
// test library: argument forms the transcript does not show, the bytes a
// BLOB holds after a call, and the load count. The transcript
// tests/system/dllcall.lsp walks the ordinary calls and messages.
#include <gtest/gtest.h>
#include <signal.h>

#include "startup/init.h"
#include "startup/load_fixture.h"
#include "core/atoms.h"
#include "text/blobs.h"

namespace ql {
namespace {

class DllCall : public LoadTest {
 protected:
  void SetUp() override {
    InitLisp(m);
    ASSERT_EQ(run("(SETQ H (LOADLIBRARY \"libc.so.6\"))").find("error"), std::string::npos);
    ASSERT_EQ(run("(SETQ L (LOADLIBRARY \"" QUILLANE_CALLTEST "\"))").find("error"), std::string::npos);
  }
  void TearDown() override {
    run("(FREELIBRARY H)");
    run("(FREELIBRARY L)");
  }
  std::vector<uint8_t> blobBytes(const char* name) {
    BlobSlot* s = blobSlot(m, MakeAtom(m, fromUtf8(name)));
    if (!s) return {};
    return {s->data.data(), s->data.data() + s->data.size()};
  }
};

TEST_F(DllCall, ArgumentForms) {
  struct Case {
    const char* call;
    const char* result;
  };
  for (Case c : {Case{"(CALLAPI H \"abs\" '(val -7 ignored))", "7"},  // extra elements are ignored
                 {"(CALLAPI H \"abs\" '(VALUE -3))", "3"},           // any head but REF is by value
                 {"(CALLAPI H \"abs\" '(VAL -2147483648))", "-2147483648"},
                 {"(CALLAPI H \"abs\" '(VAL 2147483648))", "error: CALLAPI: неверный аргумент (VAL 2147483648)"},
                 {"(CALLAPI H \"abs\" '(VAL . 1))", "error: CALLAPI: неверный аргумент (VAL . 1)"},
                 {"(CALLAPI L \"is_null\" '(VAL NIL))", "1"},
                 {"(CALLAPI L \"is_null\" '(REF \"abc\"))", "1"},  // no BLOB has that name
                 {"(CALLAPI L \"is_null\" '(VAL \"abc\"))", "0"},
                 {"(CALLAPI L \"is_null\" '(REF X))", "1"},
                 {"(CALLAPI 'L \"abs\" '(VAL 1))", "error: CALLAPI: ошибка при определении точки входа abs"}})
    EXPECT_EQ(run(c.call), c.result) << c.call;
}

TEST_F(DllCall, BlobsGetZeroedBuffersWhoseBytesComeBack) {
  run("(BLOCREATE 'B 6)");
  run("(STR2BLO 'B \"zzzzzz\" 1)");
  EXPECT_EQ(run("(CALLAPI L \"fill\" '(VAL 7) '(VAL 2) '(REF B))"), "2");
  EXPECT_EQ(blobBytes("B"), (std::vector<uint8_t>{7, 7, 0, 0, 0, 0}));
  // A call that writes nothing leaves zeros where the BLOB held bytes.
  EXPECT_EQ(run("(CALLAPI L \"is_null\" '(VAL B))"), "0");
  EXPECT_EQ(blobBytes("B"), std::vector<uint8_t>(6, 0));
  run("(BLOCREATE 'E 0)");
  EXPECT_EQ(run("(CALLAPI L \"fill\" '(VAL 9) '(VAL 1) '(VAL E))"), "1");  // one byte to write, none kept
  EXPECT_TRUE(blobBytes("E").empty());
}

TEST_F(DllCall, LoadsAreCountedAndFreedOnce) {
  EXPECT_EQ(run("(EQ H (LOADLIBRARY 'libc.so.6))"), "T");  // the same number, loaded twice
  EXPECT_EQ(run("(FREELIBRARY H)"), "T");
  EXPECT_EQ(run("(CALLAPI H \"abs\" '(VAL -1))"), "1");  // still loaded once
  EXPECT_EQ(run("(FREELIBRARY H)"), "T");
  EXPECT_EQ(run("(FREELIBRARY H)").rfind("error: FREELIBRARY: ошибка при выгрузке библиотеки ", 0), 0u);
  // The freed number is handed out again by the next load.
  EXPECT_EQ(run("(EQ H (LOADLIBRARY \"libc.so.6\"))"), "T");
}

// A fault inside the called function ends the call with an error; the
// handlers and the signal stack that were there before are back afterwards,
// so a fault outside a foreign call still ends the process.
TEST_F(DllCall, FaultsEndTheCallAndLeaveTheHandlersAsTheyWere) {
  struct sigaction before[4], after[4];
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  for (int i = 0; i < 4; ++i) sigaction(faults[i], nullptr, &before[i]);
  stack_t stackBefore{}, stackAfter{};
  sigaltstack(nullptr, &stackBefore);
  struct Case {
    const char* call;
    const char* message;
  };
  for (Case c : {Case{"(CALLAPI H \"strlen\" '(VAL 5))", "strlen (нарушение доступа к памяти, SIGSEGV)"},
                 {"(CALLAPI L \"divide\" '(VAL 0) '(VAL 1))", "divide (арифметическая ошибка, SIGFPE)"},
                 {"(CALLAPI L \"illegal\")", "illegal (недопустимая команда, SIGILL)"},
                 {"(CALLAPI L \"past_mapped_end\")", "past_mapped_end (ошибка шины, SIGBUS)"}})
    EXPECT_EQ(run(c.call), std::string("error: CALLAPI: аварийное завершение функции ") + c.message +
                               "; библиотека могла остаться в неисправном состоянии")
        << c.call;
  EXPECT_EQ(run("(CALLAPI L \"divide\" '(VAL 4) '(VAL 12))"), "3");  // the library still answers
  for (int i = 0; i < 4; ++i) {
    sigaction(faults[i], nullptr, &after[i]);
    EXPECT_EQ(after[i].sa_sigaction, before[i].sa_sigaction) << faults[i];
  }
  sigaltstack(nullptr, &stackAfter);
  EXPECT_EQ(stackAfter.ss_sp, stackBefore.ss_sp);
  EXPECT_EQ(stackAfter.ss_flags, stackBefore.ss_flags);
}

}  // namespace
}  // namespace ql
