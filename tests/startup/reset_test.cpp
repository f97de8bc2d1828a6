/*
 * Checks how a machine is emptied and started again. ResetMachine clears atoms, bindings, journal
 * and resource tables; RestartMachine follows that with a fresh initialisation, which reads the
 * ini file and library again; runCycle reaches the restart when the input is exactly the restart
 * command. The tests fill a machine first, then count what survives and read the journal from
 * disk, closing it beforehand if the reset has not already done so.
 */
#include "startup/reset.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/atoms.h"
#include "core/resources.h"
#include "session/toplevel.h"
#include "startup/control.h"
#include "startup/init.h"
#include "startup/load_fixture.h"

namespace ql {
namespace {

using Reset = LoadTest;

TEST_F(Reset, EmptiesTheMachineButTheTimersExpression) {
  run("(DEFUN F (X) (CAR X))");
  run("(SETQ G '(1 2 3))");
  run("(SPROPL 'G '(P 1))");
  Ref ring = eval("(LIST 'A 'B)");
  // Makes a circular list by pointing the last cdr back at the first pair, then binds it to RING.
  // Clearing code that walked this list to its end would never finish.
  assignCdr(asPair(rest(ring.get())), ring.get());
  pushGlobalBinding(m, MakeAtom(m, u"RING"), ring.get());
  ring = nullptr;
  Ref held = eval("(LIST 'KEPT)");  // a pair held from outside the machine
  m.timerExpr = ReadExpr(m, u"(PRINT 'TICK)");
  ASSERT_TRUE(openJournal(m));
  run("(DUMP* \"trace\")");
  m.gensymCounter = 41;

  ResetMachine(m);
  EXPECT_EQ(m.objList.count(), 0u);
  EXPECT_EQ(m.nil, nullptr);
  EXPECT_EQ(m.ver, nullptr);
  EXPECT_EQ(m.globCtx.get(), nullptr);
  EXPECT_EQ(m.globCount, 0);
  // What is left: the timer's expression with its atoms, and the held pair emptied.
  EXPECT_EQ(m.cellCount(), 4 + 1);
  EXPECT_EQ(m.atomCount(), 3);
  // The atom is gone from objList but still alive with its name, because the expression refers to
  // it.
  EXPECT_EQ(asAtom(first(m.timerExpr.get()))->storedName(), u"PRINT");
  EXPECT_EQ(asPair(held.get())->car, nullptr);
  EXPECT_FALSE(m.dumpOn);
  EXPECT_EQ(m.dump.file, nullptr);
  EXPECT_EQ(m.journal, nullptr);
  // The journal is closed, but this flag stays set. The gensym counter below also outlives the
  // reset.
  EXPECT_TRUE(m.journalKept);
  EXPECT_EQ(m.gensymCounter, 41u);
  EXPECT_EQ(box.progress, (std::vector<int32_t>{0, 25, 50, 75, 100}));
  EXPECT_EQ(box.endedProgress, 1);
  auto journal = lines(home_ / "quillane.log");
  EXPECT_TRUE(journal.back().ends_with(" Журнал закрыт >>>"));
}

TEST_F(Reset, JournalLinesOfClosedResources) {
  ASSERT_TRUE(openJournal(m));
  journalClosed(m, ResourceKind::File, u"F1");
  journalClosed(m, ResourceKind::Window, u"W");
  journalClosed(m, ResourceKind::ComObject, u"C");
  journalClosed(m, ResourceKind::Dialog, u"D");
  journalClosed(m, ResourceKind::HashTable, u"H");
  closeJournal(m);
  journalClosed(m, ResourceKind::File, u"F2");  // the journal is closed: nothing
  auto journal = lines(home_ / "quillane.log");
  // One line for opening, five for the resources and one for closing. F2 adds none.
  ASSERT_EQ(journal.size(), 7u);
  const char* texts[] = {"!!! Закрыт файл F1", "!!! Закрыто окно W", "!!! Уничтожен COM-объект C",
                         "!!! Уничтожен диалог D", "!!! Уничтожена hash-таблица H"};
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(std::regex_match(
        journal[std::size_t(i) + 1],
        std::regex(std::string(R"(<<< \d\d-\d\d-\d{4} \d\d:\d\d:\d\d )") + texts[i] + " >>>")))
        << journal[std::size_t(i) + 1];
}

TEST_F(Reset, RestartInitialisesAfresh) {
  writeFile("quillane.ini", "LOG=1\nLIB=./lib.lsp\n");
  writeFile("lib.lsp", "(SETQ FROM-LIB 1)\n");
  InitLisp(m);
  run("(DEFUN F (X) X)");
  run("(SETQ FROM-LIB 2)");
  // Kept only to compare addresses; it is not followed after the restart.
  Atom* before = m.objList.find(u"F");
  m.echoFlag = false;
  box.output = u"box";
  box.messages.clear();

  RestartMachine(m);
  EXPECT_NE(m.objList.find(u"F"), before);
  EXPECT_EQ(run("(F 1)"), "error: EVFUN: Не найдена функция F\nФункция: F Аргументы: (1)");
  // The library's value has replaced the 2 set above, which shows that the library was loaded
  // again.
  EXPECT_EQ(run("FROM-LIB"), "1");
  EXPECT_TRUE(m.echoFlag);
  // Only FROM-LIB counts as a global now.
  EXPECT_EQ(m.globCount, 1);
  ASSERT_NE(m.journal, nullptr);
  // The old text "box" is gone: the restart starts with an empty output box.
  EXPECT_EQ(output(), "\n;; Файл " + path("lib.lsp") +
                          " успешно загружен\n\nВыполнен рестарт среды Quillane\n");
  closeJournal(m);
  auto journal = lines(home_ / "quillane.log");
  // Opened, the library's load, closed by the reset, opened again, the load again, closed.
  ASSERT_EQ(journal.size(), 8u);
  EXPECT_TRUE(journal[3].ends_with(" Журнал закрыт >>>"));
  EXPECT_TRUE(journal[4].ends_with(" Журнал открыт >>>"));
}

// Letter case and a final line feed make no difference, but a blank inside the parentheses, a
// comment or an argument turns the input into an ordinary expression. That is then evaluated and
// fails, as no function RESTART exists.
TEST_F(Reset, TheCycleRestartsOnTheRestartInputOnly) {
  struct Case {
    const char* input;
    bool restarts;
  } cases[] = {{"(RESTART)", true},    {"(restart)", true},      {"(Restart)\n", true},
               {"( RESTART )", false}, {"(RESTART) ; x", false}, {"(RESTART 1)", false}};
  for (const Case& c : cases) EXPECT_EQ(isRestartInput(fromUtf8(c.input)), c.restarts) << c.input;

  InitLisp(m);
  run("(SETQ A 1)");
  box.output.clear();
  runCycle(m, u"(restart)", u"(restart)");
  EXPECT_EQ(output(), "\nВыполнен рестарт среды Quillane\n");
  EXPECT_FALSE(m.busyFlag);
  EXPECT_EQ(run("A"), "error: Assoc: Символ A не имеет значения (не связан).");
  // Inside an expression RESTART is no command.
  box.output.clear();
  m.settings.mgc = 1;
  runCycle(m, u"( RESTART )", u"( RESTART )");
  EXPECT_EQ(output(),
            "( RESTART )\n\nEVFUN: Не найдена функция RESTART\nФункция: RESTART Аргументы: NIL\n"
            "==> ERRSTATE\n\n");
}

// A table that records when it is closed, into a log the test reads.
struct RecordingOwner : ResourceOwner {
  RecordingOwner(std::vector<int>& log, int id, bool byReset) : log(log), id(id), byReset(byReset) {}
  void closeAll(Machine&) override { log.push_back(id); }
  // False makes a reset pass the table over; EXIT closes it all the same.
  bool closedByReset() const override { return byReset; }
  // A reference, so that the entries land in the vector the test reads.
  std::vector<int>& log;
  int id;
  bool byReset;
};

// Each table's slot number serves as its id, so the log shows the order of closing. It differs
// from the order of installation: hash tables are installed first but closed after files and
// windows.
TEST_F(Reset, ClosesTheResourceTablesInOrderAndKeepsTheBlobStore) {
  std::vector<int> closed;
  auto install = [&](ResourceSlot slot, bool byReset) {
    m.resources[std::size_t(slot)] = std::make_unique<RecordingOwner>(closed, int(slot), byReset);
  };
  auto installAll = [&] {
    install(ResourceSlot::HashTables, true);
    install(ResourceSlot::Files, true);
    install(ResourceSlot::Blobs, false);
    install(ResourceSlot::Windows, true);
  };
  installAll();
  ResetMachine(m);
  EXPECT_EQ(closed, (std::vector<int>{int(ResourceSlot::Files), int(ResourceSlot::Windows),
                                      int(ResourceSlot::HashTables)}));
  closed.clear();
  m.resources[std::size_t(ResourceSlot::Blobs)].reset();
  InitLisp(m);  // makes the BLOB store anew
  // Installed after InitLisp, so the recording tables replace what it made and EXIT finds them.
  installAll();
  run("(EXIT)");
  EXPECT_EQ(closed.size(), 4u) << "EXIT closes the BLOB store too";
  EXPECT_EQ(closed.back(), int(ResourceSlot::Blobs));
}

}  // namespace
}  // namespace ql
