// The file table across the machine's life: reset, restart and EXIT close
// what is open with its journal line; the table's size; block transfers;
// the 64-bit count of two halves.
#include "system/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "startup/init.h"
#include "startup/load_fixture.h"
#include "startup/reset.h"

namespace ql {
namespace {

using Files = LoadTest;

std::span<uint8_t> bytesOf(std::string& s) { return {reinterpret_cast<uint8_t*>(s.data()), s.size()}; }
std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

bool hasLine(const std::vector<std::string>& lines, const std::string& end) {
  for (const auto& l : lines)
    if (l.ends_with(end)) return true;
  return false;
}

TEST_F(Files, RestartClosesOpenFilesAndTheirPathsOpenAgain) {
  writeFile("quillane.ini", "LOG=1\n");
  InitLisp(m);
  EXPECT_EQ(run("(FILOPEN 'F \"a.txt\" 1)"), "F");
  EXPECT_EQ(run("(FILPUTLINE 'F \"kept\")"), "T");
  RestartMachine(m);
  EXPECT_EQ(readFile("a.txt"), "kept\n");  // buffered lines reach the file
  EXPECT_TRUE(hasLine(lines(home_ / "quillane.log"), "!!! Закрыт файл F >>>"));
  EXPECT_TRUE(fileTable(m).entries.empty());
  EXPECT_EQ(run("(FILOPEN 'G \"a.txt\" 0)"), "G");
  EXPECT_EQ(run("(FILGETLINE 'G)"), "\"kept\"");
}

TEST_F(Files, ExitClosesOpenFilesWithTheirJournalLines) {
  writeFile("quillane.ini", "LOG=1\n");
  InitLisp(m);
  run("(FILOPEN 'R \"r.txt\" 1)");
  run("(FILOPEN 'S \"s.txt\" 2)");
  run("(FILPUTLINE 'S 1)");
  run("(EXIT)");
  EXPECT_TRUE(box.ended);
  auto journal = lines(home_ / "quillane.log");
  EXPECT_TRUE(hasLine(journal, "!!! Закрыт файл R >>>"));
  EXPECT_TRUE(hasLine(journal, "!!! Закрыт файл S >>>"));
  EXPECT_EQ(readFile("s.txt"), "1\n");
  EXPECT_TRUE(fileTable(m).entries.empty());
}

TEST_F(Files, TableHoldsNfilEntriesAndSmallerNfilIsSafeAfterReset) {
  InitLisp(m);
  m.settings.nFil = 2;
  run("(FILOPEN 'A \"a\" 1)");
  run("(FILOPEN 'B \"b\" 1)");
  EXPECT_EQ(run("(FILOPEN 'C \"c\" 1)"), "error: filOpen: Превышено максимальное к-во открытых файлов");
  EXPECT_FALSE(std::filesystem::exists(home_ / "c"));  // nothing was opened
  run("(FILCLOSE 'A)");
  EXPECT_EQ(run("(FILOPEN 'C \"c\" 1)"), "C");
  EXPECT_EQ(run("(CAR (CDDDDR (PROPLIST 'C)))"), "1");  // the lowest free number
  ResetMachine(m);
  InitLisp(m);
  m.settings.nFil = 1;
  EXPECT_EQ(run("(FILOPEN 'D \"d\" 1)"), "D");
  EXPECT_EQ(run("(FILOPEN 'E \"e\" 1)"), "error: filOpen: Превышено максимальное к-во открытых файлов");
}

TEST_F(Files, BlockTransfersKeepPositionsAndZeroTheTail) {
  writeFile("ten.bin", "0123456789");
  InitLisp(m);
  ASSERT_EQ(run("(FILOPEN 'B \"ten.bin\" 5)"), "B");
  FileEntry* f = fileTable(m).byAtomName(u"B");
  ASSERT_NE(f, nullptr);
  std::string block(4, 'x');
  for (const char* expected : {"0123", "4567"}) {
    EXPECT_EQ(readFileBlock(*f, bytesOf(block)), 0);
    EXPECT_EQ(block, expected);
    EXPECT_FALSE(f->pastEnd);
  }
  EXPECT_EQ(readFileBlock(*f, bytesOf(block)), 0);
  EXPECT_EQ(block, std::string("89\0\0", 4));
  EXPECT_TRUE(f->pastEnd);
  EXPECT_EQ(f->position, 13);
  EXPECT_EQ(run("(FILEOF 'B)"), "T");
  EXPECT_EQ(run("(FILSEEK 'B 3)"), "T");
  EXPECT_EQ(writeFileBlock(*f, bytesOf(std::string_view("ab"))), 0);
  EXPECT_EQ(run("(FILLOC 'B)"), "5");
  EXPECT_EQ(run("(FILEOF 'B)"), "NIL");
  EXPECT_EQ(readFile("ten.bin"), "01ab456789");
  f->position = 11;  // writing at the end makes the file longer
  EXPECT_EQ(writeFileBlock(*f, bytesOf(std::string_view("Z"))), 0);
  EXPECT_EQ(run("(FILLOF 'B)"), "11");
}

// Nothing waits for a FIFO's other end: it is refused at once in every
// mode, and so is a load from it.
TEST_F(Files, AFifoIsRefusedWithoutWaiting) {
  InitLisp(m);
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  const std::string refused = "error: Ошибка при открытии файла " + path("pipe") + " код=";
  for (const char* mode : {"-1", "0", "1", "2", "3", "4", "5"}) {
    const std::string answer = run(std::string("(FILOPEN 'P \"pipe\" ") + mode + ")");
    EXPECT_TRUE(answer.starts_with(refused)) << mode << ": " << answer;
  }
  EXPECT_NE(run("(RDS \"pipe\")"), "T");
  EXPECT_EQ(run("(+ 1 2)"), "3");
}

// A NUL would cut the name the system sees: such a name names no file.
TEST_F(Files, ANameWithANulNamesNoFile) {
  writeFile("nul.txt", "kept\n");
  InitLisp(m);
  run("(SETQ N (STRCAT \"nul.txt\" (STRCHR 0) \".bak\"))");
  for (const char* mode : {"1", "0", "-1"})
    EXPECT_TRUE(run(std::string("(FILOPEN 'W N ") + mode + ")").ends_with(" код=52")) << mode;
  EXPECT_EQ(run("(FILEXISTP N)"), "NIL");
  EXPECT_EQ(readFile("nul.txt"), "kept\n");
}

// The same everywhere else a name reaches the system: each builtin refuses
// or misses the name, and the file or folder of the cut name is untouched.
TEST_F(Files, NamesCutByANulAreRefusedByEveryBuiltin) {
  writeFile("nul.txt", "kept\n");
  ASSERT_EQ(::mkdir(path("dir").c_str(), 0700), 0);
  writeFile("dir/a.txt", "a\n");
  InitLisp(m);
  run("(SYSCHDIR (SYSHOME))");
  run("(SETQ Z (STRCHR 0))");
  struct Case {
    const char* input;
    const char* begins;  // what the answer begins
    const char* ends = "";  // and ends with
  };
  const Case cases[] = {
      {"(SYSMKDIR (STRCAT \"new\" Z \"x\"))", "error: sysMkDir - ошибка. Код=52"},
      {"(SYSCHDIR (STRCAT \"dir\" Z \"x\"))", "error: sysChDir - ошибка при смене директории"},
      {"(SYSERASE (STRCAT \"nul.txt\" Z \".bak\"))", "error: sysErase - ошибка. Код=53"},
      {"(SYSRMDIR (STRCAT \"dir\" Z \"x\"))", "error: sysRmDir - директория dir", "не существует"},
      {"(SYSCOPY \"nul.txt\" (STRCAT \"new\" Z \"x\"))", "error: sysCopy - ошибка при копии Код=52"},
      {"(SYSRENAME \"nul.txt\" (STRCAT \"new\" Z \"x\"))", "error: sysRename - ошибка при переименовании Код=52"},
      {"(SYSSETATTR (STRCAT \"nul.txt\" Z \".bak\") &H1)", "error: sysSetAttr - файл/директория nul.txt"},
      {"(SYSGETATTR (STRCAT \"nul.txt\" Z \".bak\"))", "NIL"},
      {"(SYSDIR (STRCAT \"dir\" Z \"/*\") &H3F)", "NIL"},
      {"(SYSDISKSPACE (STRCAT \"/\" Z \"x\"))", "NIL"},
      {"(SYSDRIVETYPE (STRCAT \"/\" Z \"x\"))", "1"},
      {"(SYSTMPFILE (SYSHOME) (STRCAT \"n\" Z \"x\") 0)", "\"\""},
      {"(LOADLIBRARY (STRCAT \"libc.so.6\" Z \"x\"))", "error: LOADLIBRARY: ошибка при загрузке библиотеки"},
      {"(DUMP* (STRCAT \"nul.txt\" Z \".bak\"))", "error: DUMP*: Не удалось открыть файл"},
      {"(ITER (FOR L IN-FILE (STRCAT \"nul.txt\" Z \".bak\")) (COLLECTING L))", "error: Iter: файл nul.txt", "не существует"},
      {"(SYSSHELL (STRCAT \"nul.txt\" Z \".bak\"))", "error: sysShell - ошибка. Код=2"},
      {"(SYSEXEC \"true\" (STRCAT \"a\" Z \"b\"))", "error: sysExec - ошибка при запуске"},
  };
  for (const Case& c : cases) {
    const std::string answer = run(c.input);
    EXPECT_TRUE(answer.starts_with(c.begins) && answer.ends_with(c.ends)) << c.input << " gave " << answer;
  }
  EXPECT_EQ(readFile("nul.txt"), "kept\n");
  EXPECT_EQ(run("(SYSGETATTR \"nul.txt\")").find("&H21"), std::string::npos);  // not made read-only
  EXPECT_EQ(run("(LIST (SYSGETATTR \"new\") (SYSGETATTR \"n\"))"), "(NIL NIL)");  // nothing made under a cut name
  EXPECT_EQ(run("(SYSDIR \"dir/*\" &H3F)"), "(\"a.txt\")");
}

// The line table grows with the lines found, not with a guess from the
// first block: a 3 GB file whose first MB is all line feeds takes a few MB,
// and its last line, 3 GB long, is refused without being read.
TEST_F(Files, AHugeFileIsIndexedByTheLinesItHas) {
  const int fd = ::open(path("big.txt").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  const std::string feeds(1 << 20, '\n');
  ASSERT_EQ(::write(fd, feeds.data(), feeds.size()), ssize_t(feeds.size()));
  ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);
  ::close(fd);
  InitLisp(m);
  EXPECT_EQ(run("(FILOPEN 'S \"big.txt\" -1)"), "S");
  EXPECT_EQ(run("(FILGETSTRCOUNT 'S)"), "1048577");
  EXPECT_EQ(run("(FILGETLINE 'S 7)"), "\"\"");
  EXPECT_EQ(run("(FILGETLINE 'S 1048577)"), "error: filGetLine: длина строки превышает 32764 символа");
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  EXPECT_LT(use.ru_maxrss, 1L << 20);  // KiB
}

TEST(HiLoToDbl, JoinsTwoHalves) {
  EXPECT_EQ(HiLoToDbl(0, 1), 4294967296.0);
  EXPECT_EQ(HiLoToDbl(-1, 0), 4294967295.0);
  EXPECT_EQ(HiLoToDbl(0, INT32_MIN), 9223372036854775808.0);
}

}  // namespace
}  // namespace ql
