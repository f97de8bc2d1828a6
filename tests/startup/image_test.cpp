/*
 * Writes the machine's state to a file with WRITEIMAGE, restores it with ReadImage and damages the
 * bytes in between. What the restorer says and asks goes to a scripted box: answers are queued up
 * front, while the latest message or question is read back afterwards. A damaged or foreign file
 * must be refused before the machine changes, so old values are checked again after refusals.
 */
#include "startup/image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "startup/control.h"
#include "startup/init.h"
#include "startup/load_fixture.h"

namespace ql {
namespace {

struct Image : LoadTest {
  std::string write(const std::string& name) {
    // The list is a live cell while the image is written, which is why the first test expects one
    // cell more than the machine holds afterwards.
    Ref args = m.cons(MakeString(m, fromUtf8(name)), nullptr);
    Ref r = callBuiltin(m, u"WRITEIMAGE", args.get());
    std::string out = m.errFlag ? "error: " + toUtf8(m.errText) : print(r.get());
    m.clearFlags();
    return out;
  }
  static int32_t i4(const std::string& b, std::size_t at) {
    uint32_t v = 0;
    // Low byte first, built from the top byte down: 2C 01 00 00 gives 300. The cast to uint8_t
    // keeps a byte above 7F from spreading its sign into the higher bits.
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + std::size_t(i)]);
    return int32_t(v);
  }
  std::string lastMessage() { return box.messages.empty() ? "" : toUtf8(box.messages.back()); }
  std::string lastQuestion() { return box.questions.empty() ? "" : box.questions.back(); }
};

TEST_F(Image, FreshMachineHoldsEveryAtomAndEndsInFiveEmptySections) {
  ASSERT_EQ(write("ws.tvo"), "T");
  std::string b = readFile("ws.tvo");
  EXPECT_TRUE(std::regex_match(b.substr(0, 48),
                               std::regex(R"(Quillane-Image \d+\.\d+\.\d+ \d\d/\d\d/\d{4} \d\d:\d\d:\d\d *)")))
      << b.substr(0, 48);
  EXPECT_EQ(b.size() > 48, true);
  EXPECT_EQ(std::size_t(i4(b, 48)), m.objList.count());
  EXPECT_EQ(i4(b, 52), m.cellCount() + 1);  // the call's argument list was live
  // The global context (empty: 0) and five I2 zeros end the file.
  EXPECT_EQ(b.substr(b.size() - 14), std::string(14, '\0'));
  for (const char* name : {"CAR", "SETQ", "WRITEIMAGE", "ERRSTATE", "&WHOLE"})
    EXPECT_NE(b.find(std::string(name)), std::string::npos) << name;
}

TEST_F(Image, FileAtomsGoAsPlainSymbolsWithANote) {
  run("(SPROPL 'F '(K 1))");
  Atom* f = MakeAtom(m, u"F");
  f->cls = Cls::File;  // as the file table leaves an open file's atom
  m.noteText.clear();
  ASSERT_EQ(write("ws.tvo"), "T");
  EXPECT_EQ(note(), "\nПри сохранении был открыт файл F");
  EXPECT_EQ(f->cls, Cls::File);
  box.answers = {true};
  ReadImage(m, u"ws.tvo");
  EXPECT_EQ(run("(PROPLIST 'F)"), "NIL");
}

TEST_F(Image, RoundTripRestoresAndIsRefusedWhenDeclined) {
  run("(SETQ X '(A \"б\" 1.5))");
  run("(HASHCREATE 'H)");
  run("(HASHPUT 'H X 1)");
  ASSERT_EQ(write("ws.tvo"), "T");
  run("(SETQ X 2)");
  // First declined, which must leave X at 2, then accepted, which brings back the value from
  // before the write together with the hash table.
  box.answers = {false};
  ReadImage(m, u"ws.tvo");
  EXPECT_EQ(run("X"), "2");
  box.answers = {true};
  ReadImage(m, u"ws.tvo");
  EXPECT_EQ(lastQuestion().rfind("Подтвердите восстановление из образа ядра ", 0), 0u) << lastQuestion();
  EXPECT_EQ(run("X"), "(A \"б\" 1.5)");
  EXPECT_EQ(run("(HASHGET 'H X)"), "(1 T)");
  EXPECT_EQ(run("(HASHDESTROY 'H)"), "T");
  EXPECT_TRUE(m.echoFlag);
}

TEST_F(Image, HeaderInAnyCasePassesAndOthersAreNoImage) {
  ASSERT_EQ(write("ws.tvo"), "T");
  std::string b = readFile("ws.tvo");
  writeFile("lower.tvo", "quillane-image" + b.substr(14));
  box.answers = {true};
  ReadImage(m, u"lower.tvo");
  EXPECT_EQ(lastQuestion().rfind("Подтвердите", 0), 0u) << lastQuestion();
  // One byte short of the 48-byte header, so the file is not taken for an image at all.
  writeFile("short.tvo", b.substr(0, 47));
  ReadImage(m, u"short.tvo");
  EXPECT_EQ(lastMessage(), "Заданный файл - не есть образ Quillane-машины");
  ReadImage(m, u"nofile.tvo");
  EXPECT_EQ(lastMessage(), "Образ nofile.tvo не найден!");
}

TEST_F(Image, EveryCutAndATrailingByteIsRefusedWithTheMachineUntouched) {
  run("(SETQ X '(1 2))");
  run("(HASHCREATE 'H)");
  run("(HASHPUT 'H 'K X)");
  run("(BLOCREATE 'B 3)");
  ASSERT_EQ(write("ws.tvo"), "T");
  std::string b = readFile("ws.tvo");
  run("(SETQ X 'CHANGED)");
  const std::size_t atoms = m.objList.count();
  box.answers.clear();
  std::vector<std::size_t> cuts;
  // Cuts begin after the full header. Every length is tried near both ends, and every 97th in the
  // long middle. n stays below b.size(), so the unsigned difference cannot wrap.
  for (std::size_t n = 48; n < b.size(); n += n < 200 || b.size() - n < 200 ? 1 : 97) cuts.push_back(n);
  for (std::size_t n : cuts) {
    writeFile("cut.tvo", b.substr(0, n));
    box.messages.clear();
    ReadImage(m, u"cut.tvo");
    ASSERT_EQ(lastMessage(), "Образ cut.tvo поврежден: восстановление отменено") << n;
  }
  writeFile("long.tvo", b + "x");
  ReadImage(m, u"long.tvo");
  EXPECT_EQ(lastMessage(), "Образ long.tvo поврежден: восстановление отменено");
  EXPECT_EQ(m.objList.count(), atoms);
  EXPECT_EQ(run("X"), "CHANGED");
}

TEST_F(Image, WindowsOrDialogsThisBuildCannotRestoreAreRefused) {
  ASSERT_EQ(write("ws.tvo"), "T");
  std::string b = readFile("ws.tvo");
  // The five I2 fields take the last ten bytes, so this is the low byte of the first.
  b[b.size() - 10] = 1;  // the window count
  writeFile("win.tvo", b);
  ReadImage(m, u"win.tvo");
  EXPECT_EQ(lastMessage(), "Образ win.tvo содержит окна или диалоги, которые эта версия не восстанавливает");
}

TEST_F(Image, ANumberAtomWhoseClassDisagreesWithItsNameIsRefused) {
  ASSERT_EQ(write("ws.tvo"), "T");
  std::string b = readFile("ws.tvo");
  // "CAR" claims to be FIXED: its class field is 16 bytes after its id.
  std::size_t name = b.find(std::string("\x03\0\0\0CAR", 7));
  ASSERT_NE(name, std::string::npos);
  // The name was found with its length 3 in front, so longer names ending in CAR do not match. The
  // four bytes before that length hold the class, low byte first, and the number class is added
  // there.
  b[name - 4] = char(uint8_t(b[name - 4]) | Cls::Fixed);
  writeFile("bad.tvo", b);
  ReadImage(m, u"bad.tvo");
  EXPECT_EQ(lastMessage(), "Образ bad.tvo поврежден: восстановление отменено");
}

TEST_F(Image, TheJournalReopensWithTheRestoreLine) {
  ASSERT_TRUE(openJournal(m));
  run("(HASHCREATE 'H)");
  ASSERT_EQ(write("ws.tvo"), "T");
  box.answers = {true};
  ReadImage(m, u"ws.tvo");
  ASSERT_NE(m.journal, nullptr);
  closeJournal(m);
  auto journal = lines(home_ / "quillane.log");
  ASSERT_EQ(journal.size(), 6u);
  // The restore closes the journal on the way: destroying H is still logged in the old session,
  // then the journal reopens and takes the restore line. closeJournal adds the sixth.
  const char* ends[] = {" Журнал открыт >>>", " !!! Уничтожена hash-таблица H >>>", " Журнал закрыт >>>",
                        " Журнал открыт >>>"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(journal[i].ends_with(ends[i])) << journal[i];
  EXPECT_TRUE(std::regex_search(journal[4], std::regex(" Восстановление из образа Quillane-Image [^ ]+ "
                                                       R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d >>>$)")))
      << journal[4];
}

TEST_F(Image, AFailedWriteLeavesTheOldFile) {
  writeFile("ws.tvo", "old");
  ::chmod(home_.c_str(), 0555);
  box.answers = {true};
  std::string result = write("ws.tvo");
  ::chmod(home_.c_str(), 0755);
  // Root ignores the folder's mode, so the write would have succeeded. The mode is already
  // restored here, and the folder can be removed even if the test is skipped.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  EXPECT_EQ(result, "error: WRITEIMAGE: Не удалось записать файл " + path("ws.tvo"));
  EXPECT_EQ(readFile("ws.tvo"), "old");
}

}  // namespace
}  // namespace ql
