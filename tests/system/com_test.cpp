// The automation builtins around the machine's life: restart, EXIT, the
// dump lines, and objects whose server is gone.
#include <gtest/gtest.h>
#include <signal.h>

#include "automation/support.h"
#include "platform/automation/classes.h"
#include "startup/init.h"
#include "startup/load_fixture.h"
#include "startup/reset.h"
#include "support/lisp_test.h"
#include "system/comobjects.h"

namespace ql {
namespace {

using automation::testing::childProcesses;

// Held at namespace scope so that it lasts through all the tests; no code reads it, hence
// maybe_unused.
[[maybe_unused]] const auto registry = automation::testing::scratchRegistry();  // never the user's store

class Com : public LoadTest {
 protected:
  // Runs once for the suite. Creating a TestObject starts no process, while a TestServer runs in a
  // child process, which is how the tests can see whether a server has ended.
  static void SetUpTestSuite() {
    automation::addLibraryClass("Quillane.TestObject", QUILLANE_TESTOBJECT);
    automation::addProgramClass("Quillane.TestServer", QUILLANE_TESTSERVER);
  }
  // Compares only the end of each line, so text in front of the message does not matter. The
  // journal is read afresh on every call.
  bool journalHas(const std::string& end) {
    for (const auto& l : lines(home_ / "quillane.log"))
      if (l.ends_with(end)) return true;
    return false;
  }
};

TEST_F(Com, RestartReleasesEveryObjectAndFreesAllSlots) {
  writeFile("quillane.ini", "LOG=1\nNCOM=2\n");
  InitLisp(m);
  EXPECT_EQ(run("(COMCREATEOBJECT 'A \"Quillane.TestObject\")"), "A");
  EXPECT_EQ(run("(COMCREATEOBJECT 'B \"Quillane.TestServer\")"), "B");
  EXPECT_EQ(childProcesses().size(), 1u);
  // NCOM=2 is used up by A and B, so the third object is refused and the count stays at 2.
  EXPECT_EQ(run("(COMCREATEOBJECT 'C \"Quillane.TestObject\")"),
            "error: comCreateObject: Превышено максимальное к-во COM-объектов");
  EXPECT_EQ(comObjectTable(m).count, 2);
  RestartMachine(m);
  EXPECT_TRUE(journalHas("!!! Уничтожен COM-объект A >>>"));
  EXPECT_TRUE(journalHas("!!! Уничтожен COM-объект B >>>"));
  EXPECT_TRUE(childProcesses().empty());  // the server ended with its last object
  EXPECT_EQ(run("(COMCREATEOBJECT 'C \"Quillane.TestObject\")"), "C");
  EXPECT_EQ(run("(COMCREATEOBJECT 'D \"Quillane.TestObject\")"), "D");
  // Handles start again after the restart: D, the second object created, gets 2.
  EXPECT_EQ(run("(PROPLIST 'D)"), "(COM LIB \"Quillane.TestObject\" COMHANDLE 2)");
}

TEST_F(Com, ExitReleasesObjectsWithTheirJournalLines) {
  writeFile("quillane.ini", "LOG=1\n");
  InitLisp(m);
  run("(COMCREATEOBJECT 'X \"Quillane.TestServer\")");
  // Y comes from a method of X, not from COMCREATEOBJECT, yet it has its own slot and must get its
  // own journal line at EXIT.
  run("(COMMETHODO 'X \"Child\" 'Y)");
  run("(EXIT)");
  EXPECT_TRUE(box.ended);
  EXPECT_TRUE(journalHas("!!! Уничтожен COM-объект X >>>"));
  EXPECT_TRUE(journalHas("!!! Уничтожен COM-объект Y >>>"));
  EXPECT_TRUE(childProcesses().empty());
}

// Released objects keep their slots and names: a call through one fails,
// COMDESTROYOBJECT frees it.
TEST_F(Com, ASlotWithoutItsObject) {
  InitLisp(m);
  run("(COMCREATEOBJECT 'X \"Quillane.TestObject\")");
  comObjectTable(m).closeAll(m);
  EXPECT_EQ(run("(COMPROPGET 'X \"Text\")"),
            "error: Ошибка COM 424\nТребуется объект");
  // Here the missing object gives NIL, not the error that the property call raises.
  EXPECT_EQ(run("(COMINTERFACE 'X)"), "NIL");
  EXPECT_EQ(run("(COMDESTROYOBJECT 'X)"), "T");
  EXPECT_EQ(run("(COMCREATEOBJECT 'X \"Quillane.TestObject\")"), "X");
}

TEST_F(Com, AKilledServerGives462) {
  InitLisp(m);
  run("(COMCREATEOBJECT 'S \"Quillane.TestServer\")");
  ASSERT_EQ(childProcesses().size(), 1u);
  // SIGKILL leaves the server no chance to release anything, so the next call finds it gone. The
  // slot can still be freed afterwards.
  kill(childProcesses()[0], SIGKILL);
  EXPECT_EQ(run("(COMPROPGET 'S \"Text\")"), "error: Ошибка COM 462\nУдаленный сервер не существует или недоступен");
  EXPECT_EQ(run("(COMDESTROYOBJECT 'S)"), "T");
  EXPECT_TRUE(childProcesses().empty());
}

TEST_F(Com, DumpLinesAreSpelledPerBuiltin) {
  InitLisp(m);
  run("(COMCREATEOBJECT 'O \"Quillane.TestObject\")");
  run("(BLOCREATE 'B 2)");
  // Each case gives a form, then the text of its entry line and of its exit line, in the exact
  // spelling of that builtin. The order matters: Text is read while still empty, before COMPROPLET
  // sets it, and C and D are created before COMINTERFACE and COMDESTROYOBJECT use them. The last
  // two forms fail, and their exit lines show ERRSTATE.
  const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
      {"(COMPROPGET 'O \"Text\")", {"COMPROPGet вход: A=(O \"Text\")", "comPropGet: выход: Рез=\"\""}},
      {"(COMPROPGETB 'O \"Text\" 'B)", {"comPropGetB: вход: A=", "comPropGetB: выход: Рез=B"}},
      {"(COMMETHODB 'O \"Echo\" 'B)", {"comMethodB вход: A=", "comMethodB: выход: Рез=B"}},
      {"(COMMETHOD 'O \"Echo\")", {"COMMETHOD вход: A=", "comMethod: выход: Рез=\"\""}},
      {"(COMPROPLET 'O \"Text\" \"x\")", {"COMPROPLET вход: A=", "comPropLet: выход: Рез=T"}},
      {"(COMMETHODO 'O \"Child\" 'C)", {"COMMETHODO вход: A=", "comMethodO: выход: Рез=C"}},
      {"(COMPROPGETO 'O \"Child\" 'D)", {"COMPROPGETO вход: A=", "comPropGetO: выход: Рез=D"}},
      {"(COMINTERFACE 'C)", {"COMINTERFACE вход: A=(C)", "comInterface: выход: Рез=((NAME"}},
      {"(COMDESTROYOBJECT 'D)", {"COMDESTROYOBJECT вход: A=(D)", "comDestroyObject: выход: Рез=T"}},
      {"(COMGETOBJECT 'G NIL NIL)", {"COMGETOBJECT вход: A=(G NIL NIL)", "comGetObject: выход: Рез=ERRSTATE"}},
      {"(COMCREATEOBJECT 'N \"No.Such\")", {"COMCREATEOBJECT вход: A=", "comCreateObject: выход: Рез=ERRSTATE"}},
  };
  for (const auto& [form, texts] : cases) {
    std::string dumped;
    // The lines are joined into one string so that comparing two positions tells which text came
    // first.
    for (const std::string& line : testing::dumpLines(m, [&] { run(form); })) dumped += line + "\n";
    const std::size_t entry = dumped.find(texts.first), exit = dumped.find(texts.second);
    EXPECT_NE(entry, std::string::npos) << dumped;
    // The npos test is needed because npos is the largest size_t: a missing exit line would
    // otherwise count as coming after the entry.
    EXPECT_TRUE(exit != std::string::npos && exit > entry) << dumped;
  }
}

}  // namespace
}  // namespace ql
