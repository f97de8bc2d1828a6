// Every name reaches its handler through the dispatch, and the dump lines
// carry the handler's dump name whichever name made the call.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/atoms.h"
#include "core/dispatch.h"

namespace ql {
namespace {

// Holds the machine whose dump settings dumpOf borrows for a single call; gtest builds a new
// fixture for each test.
struct DispatchTest : ::testing::Test {
  Machine m;

  // The dump file's lines for one call of (name 1 2).
  std::string dumpOf(const char16_t* name) {
    m.dumpOn = true;
    m.dump.file = std::tmpfile();
    // The inner Ref is a temporary that lives to the end of this statement, so its raw pointer
    // stays valid while the outer cell is made.
    Ref args = m.cons(MakeAtom(m, u"1"), m.cons(MakeAtom(m, u"2"), nullptr).get());
    callBuiltin(m, name, args.get());
    std::string lines(4096, '\0');
    // Writing left the position at the end of the file, so it goes back to the start; fread's
    // count then trims the buffer, which takes at most 4096 bytes.
    std::rewind(m.dump.file);
    lines.resize(std::fread(lines.data(), 1, lines.size(), m.dump.file));
    std::fclose(m.dump.file);
    m.dump.file = nullptr;
    m.dumpOn = false;
    // ADD1, MINUS and ONEP end in ERRSTATE when given two arguments, so the flags are cleared
    // before the next row makes its call.
    m.clearFlags();
    return lines;
  }
};

TEST_F(DispatchTest, DumpNames) {
  struct Case {
    const char16_t* name;
    const char* lines;
  } cases[] = {
      {u"+", "PLUS вход: A=(1 2)\nPLUS выход: Рез=3\n"},
      {u"-", "DIFFERENCE вход: A=(1 2)\nDIFFERENCE выход: Рез=-1\n"},
      {u"*", "TIMES вход: A=(1 2)\nTIMES выход: Рез=2\n"},
      {u"/", "DIVIDE вход: A=(1 2)\nDIVIDE выход: Рез=1/2\n"},
      {u"\\", "QUOTIENT вход: A=(1 2)\nQUOTIENT выход: Рез=0\n"},
      {u"%", "REMAINDER вход: A=(1 2)\nREMAINDER выход: Рез=1\n"},
      {u"^", "EXPT вход: A=(1 2)\nEXPT выход: Рез=1\n"},
      {u"=", "EQ_ вход: A=(1 2)\nEQ_ выход: Рез=NIL\n"},
      {u"/=", "NEQ_ вход: A=(1 2)\nNEQ_ выход: Рез=T\n"},
      {u"<>", "NEQ_ вход: A=(1 2)\nNEQ_ выход: Рез=T\n"},
      {u">", "GREATERP вход: A=(1 2)\nGREATERP выход: Рез=NIL\n"},
      {u"<", "Lessp вход: A=(1 2)\nLessp выход: Рез=T\n"},
      {u">=", "Greqp вход: A=(1 2)\nGreqp выход: Рез=NIL\n"},
      {u"<=", "Leeqp вход: A=(1 2)\nLeeqp выход: Рез=T\n"},
      {u"MAX", "MAX вход: A=(1 2)\nMAX выход: Рез=2\n"},
      {u"ADD1", "ADD1 вход: A=(1 2)\nADD1 выход: Рез=ERRSTATE\n"},
      {u"MINUS", "MINUS вход: A=(1 2)\nMINUS выход: Рез=ERRSTATE\n"},
      {u"ONEP", "ONEP вход: A=(1 2)\nONEP выход: Рез=ERRSTATE\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(dumpOf(c.name), c.lines) << toUtf8(c.name);
}

}  // namespace
}  // namespace ql
