// The BLOB store and the hash slots across reset and restart, and what the
// transcripts cannot reach: dump lines, stale handles.
#include <gtest/gtest.h>

#include "core/atoms.h"
#include "startup/control.h"
#include "startup/init.h"
#include "startup/load_fixture.h"
#include "startup/reset.h"
#include "support/lisp_test.h"
#include "text/blobs.h"
#include "text/hash.h"

namespace ql {
namespace {

using Stores = LoadTest;

// LOG=1 turns on the journal and NBLO=2 gives two BLOB slots, so the settings must be written
// before InitLisp. G is destroyed by hand first, so just H is open at the reset: the journal's
// last two lines are then H's and the closing one, while the slot count stays at 2.
TEST_F(Stores, ResetClosesHashTablesWithJournalLinesAndKeepsBlobs) {
  writeFile("quillane.ini", "LOG=1\nNBLO=2\n");
  InitLisp(m);
  run("(HASHCREATE 'H)");
  run("(HASHCREATE 'G)");
  run("(HASHDESTROY 'G)");
  run("(HASHPUT 'H 'K '(V))");
  run("(BLOCREATE 'B 3)");
  // Puts 7 at position 2; positions count from 1, so the value is looked for at data()[1] below.
  run("(FIX2BLO 'B 7 2 1)");

  ResetMachine(m);
  HashSlots& slots = hashSlots(m);
  EXPECT_EQ(slots.table(1), nullptr);
  EXPECT_EQ(slots.count, 2);
  ASSERT_EQ(blobTable(m).count, 1);
  EXPECT_EQ(blobTable(m).slot(1).name, u"B");
  EXPECT_EQ(blobTable(m).slot(1).data.data()[1], 7);
  auto journal = lines(home_ / "quillane.log");
  ASSERT_GE(journal.size(), 2u);
  EXPECT_TRUE(journal[journal.size() - 2].ends_with(" !!! Уничтожена hash-таблица H >>>"));
  EXPECT_TRUE(journal.back().ends_with(" Журнал закрыт >>>"));

  InitLisp(m);  // as RESTART goes on: the BLOB store is made anew
  ASSERT_EQ(blobTable(m).slots.size(), 2u);
  EXPECT_TRUE(blobTable(m).slot(1).free);
  EXPECT_EQ(blobTable(m).slot(1).data.size(), 0u);
  EXPECT_EQ(run("(BLOCREATE 'B 1)"), "B");
  EXPECT_EQ(run("(BLOCREATE 'C 1)"), "C");
  EXPECT_EQ(run("(BLOCREATE 'D 1)"), "error: bloCreate: Превышено максимальное к-во BLOB-ов");
  closeJournal(m);
}

// Three BLOBs fill three slots, then the restart meets a smaller NBLO. The count must follow it
// down to 1 and slot 1 must be empty again: A can be created once more, and B already finds no
// room.
TEST_F(Stores, RestartWithFewerBlobSlotsNeverLooksPastThem) {
  writeFile("quillane.ini", "NBLO=3\n");
  InitLisp(m);
  for (const char* b : {"A", "B", "C"}) run(std::string("(BLOCREATE '") + b + " 1)");
  writeFile("quillane.ini", "NBLO=1\n");
  RestartMachine(m);
  EXPECT_EQ(blobTable(m).count, 1);
  EXPECT_EQ(run("(BLOCREATE 'A 1)"), "A");
  EXPECT_EQ(run("(BLOCREATE 'B 1)"), "error: bloCreate: Превышено максимальное к-во BLOB-ов");
}

TEST_F(Stores, HandleNamingNoTableIsNoTable) {
  run("(HASHCREATE 'H)");
  run("(HASHPUT 'H 1 2)");
  // As an image restored elsewhere could leave it: the handle names an empty
  // slot, or one beyond the store.
  for (const char* handle : {"7", "1001", "-3"}) {
    run("(HASHCREATE 'S)");
    Atom* s = MakeAtom(m, u"S");
    // Replaces the property list that HASHCREATE made. HASHGET and HASHMAP must refuse such a
    // handle, while HASHDESTROY gives T and empties the list, so the next round starts with a
    // plain symbol.
    Ref plist = eval(std::string("(LIST 'COUNTER 0 'HASHHANDLE ") + handle + ")");
    assign(s->plist, plist.get());
    EXPECT_EQ(run("(HASHGET 'S 1)"), "error: Символ S - не HASH-таблица") << handle;
    EXPECT_EQ(run("(HASHMAP 'S 'CAR)"), "error: Символ S - не HASH-таблица") << handle;
    EXPECT_EQ(run("(HASHDESTROY 'S)"), "T") << handle;
    EXPECT_EQ(run("(PROPLIST 'S)"), "NIL") << handle;
  }
  EXPECT_EQ(run("(HASHGET 'H 1)"), "(2 T)");
}

TEST_F(Stores, DestroyFindsTheTableByItsHandleNotByAStaleName) {
  run("(HASHCREATE 'A)");
  run("(HASHDESTROY 'A)");  // slot 1 keeps the name A
  run("(HASHCREATE 'B)");   // slot 1 again
  run("(HASHCREATE 'A)");   // slot 2
  run("(HASHPUT 'B 'K 1)");
  // A search by the name once left in slot 1 would close B's table instead, and the lookup below
  // would lose its entry.
  EXPECT_EQ(run("(HASHDESTROY 'A)"), "T");
  EXPECT_EQ(run("(HASHGET 'B 'K)"), "(1 T)");
}

TEST_F(Stores, DumpLinesSpellTheNamesOfEachSide) {
  run("(BLOCREATE 'B 2)");
  Ref copyArgs = eval("(LIST 'B 'B 3)"), twoArgs = eval("(LIST 'B 'B)");
  // The argument lists are built beforehand to keep evaluation out of the recorded part. BLOCOPY
  // ends in ERRSTATE, so its flags are cleared before the next handler runs.
  auto lines = testing::dumpLines(m, [&] {
    testing::handlerOf("BLOCOPY")(m, copyArgs.get());
    m.clearFlags();
    testing::handlerOf("BLOEQ")(m, twoArgs.get());
    testing::handlerOf("BLODUMP*")(m, rest(twoArgs.get()));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"BLOCopy вход: A=(B B 3)", "bloCopy выход: Рез=ERRSTATE",
                                             "BLOEQ вход: A=(B B)", "bloEQ выход: Рез=T",
                                             "BLODUMP вход: A=(B)", "bloDump выход: Рез=T"}));
}

TEST_F(Stores, CollectionKeepsWhatOnlyATableHolds) {
  run("(HASHCREATE 'H)");
  Ref ring = eval("(LIST 'A 'B)");
  assignCdr(asPair(rest(ring.get())), ring.get());  // a cycle only the table will hold
  hashSlots(m).table(1)->put(MakeAtom(m, u"ONLY-KEY"), ring.get());
  // Drops the reference held here; while it lasted, the list would outlive the collection whatever
  // the table did.
  ring = nullptr;
  run("(GC)");
  // The key is looked up by name, not made: MakeAtom would supply a fresh atom if the collector
  // had taken the old one, and hide the loss.
  Obj* value = hashSlots(m).table(1)->find(m.objList.find(u"ONLY-KEY"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(asAtom(first(value))->storedName(), u"A");
}

}  // namespace
}  // namespace ql
