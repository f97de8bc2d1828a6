/*
 * Checks the trace file, the journal and the end of the program, through Lisp calls and through
 * the journal functions directly. Output is read back from files in the temporary home folder,
 * mostly after UNDUMP*, UNLOG* or closeJournal has closed them, since written lines may still be
 * waiting in a buffer before that. The last test starts the real driver as a process of its own,
 * because an EXIT inside the test program only marks the scripted host as ended. Three suites
 * share one fixture under different names.
 */
#include "startup/control.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <regex>

#include "core/journal.h"
#include "platform/paths.h"
#include "session/toplevel.h"
#include "startup/startup_fixture.h"

namespace ql {
namespace {

const std::regex kStamp(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)");

// The five lines around a stamp followed by `word`.
bool isBlock(const std::vector<std::string>& l, std::size_t at, const std::string& word) {
  // The size check comes first and guards the five accesses after it. word is spliced into a
  // regular expression, so callers escape its dots.
  return l.size() >= at + 5 && l[at].empty() && l[at + 1] == "***" &&
         std::regex_match(l[at + 2], std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d )" + word)) &&
         l[at + 3] == "***" && l[at + 4].empty();
}

bool isOpeningBlock(const std::vector<std::string>& l, std::size_t at) {
  return isBlock(l, at, "Начало\\.\\.\\.");
}

using DumpStar = StartupTest;

TEST_F(DumpStar, FileNames) {
  std::filesystem::create_directory(home_ / "my.dir");
  struct Case {
    const char* arg;
    const char* file;
  } cases[] = {
      {"trace", "trace.dmp"}, {"trace.txt", "trace.dmp"}, {"a.trace", "a.trace"},
      {"x.ab", "x.dmp"},      {"trace.", "trace.dmp"},    {"./my.dir/trace", "my.dir/trace"},
  };
  // The dot's distance from the end decides: up to three characters after it, as in x.ab and
  // trace.txt, give way to .dmp, while a.trace stays. In ./my.dir/trace the folder's dot counts as
  // well, so nothing is added, although plain trace becomes trace.dmp.
  for (const Case& c : cases) {
    EXPECT_EQ(run(std::string("(DUMP* \"") + c.arg + "\")"), "T") << c.arg;
    EXPECT_EQ(toUtf8(m.dump.fileName), (home_ / c.file).string());
    EXPECT_TRUE(m.dumpOn);
  }
  run("(UNDUMP*)");
  // Checked after UNDUMP* so that the last file is closed as well. Three cases name trace.dmp;
  // later openings append, so the first block stays at the top.
  for (const Case& c : cases) EXPECT_TRUE(isOpeningBlock(lines(home_ / c.file), 0)) << c.file;
}

TEST_F(DumpStar, EachCallAddsABlockAndClosesThePreviousFile) {
  // The presence of a second argument switches the full trace on, even if it is NIL; the next call
  // without one switches it off again.
  run("(DUMP* \"one\" NIL)");
  EXPECT_TRUE(m.dump.all);
  run("(DUMP* \"two\")");
  EXPECT_FALSE(m.dump.all);
  // one.dmp is closed: everything written to it so far can be read.
  EXPECT_TRUE(isOpeningBlock(lines(home_ / "one.dmp"), 0));
  EXPECT_EQ(toUtf8(m.dump.fileName), (home_ / "two.dmp").string());
  run("(PRINT 1)");
  run("(DUMP* \"one\")");
  run("(UNDUMP*)");
  // The trace of a DUMP* call goes to the file open when it starts.
  auto one = lines(home_ / "one.dmp");
  EXPECT_TRUE(isOpeningBlock(one, 0));
  EXPECT_EQ(std::count_if(one.begin(), one.end(), [](const std::string& l) { return l.ends_with(" Начало..."); }), 2);
  EXPECT_EQ(std::find(one.begin(), one.end(), "PRINT вход: A=(1)"), one.end());
  auto two = lines(home_ / "two.dmp");
  EXPECT_NE(std::find(two.begin(), two.end(), "PRINT вход: A=(1)"), two.end());
}

// The cycle closes each input's trace with a block, but not once UNDUMP* ran.
TEST_F(DumpStar, EveryInputEndsWithAClosingBlock) {
  m.settings.mgc = 1;
  for (const char16_t* input : {u"(DUMP* \"c\")", u"(CAR '(1))", u"(UNDUMP*)"})
    runCycle(m, input, input);
  auto l = lines(home_ / "c.dmp");
  ASSERT_TRUE(isOpeningBlock(l, 0));
  EXPECT_TRUE(isBlock(l, 5, "Конец\\.\\.\\."));
  ASSERT_GE(l.size(), 11u);
  EXPECT_EQ(l[10], "EVAL вход: (CAR (QUOTE (1)))");
  // The trace of (CAR '(1)) holds no empty line, so the first one after it is the top of its
  // closing block.
  auto end = std::find(l.begin() + 10, l.end(), "");
  ASSERT_NE(end, l.end());
  EXPECT_TRUE(isBlock(l, std::size_t(end - l.begin()), "Конец\\.\\.\\."));
  // Three inputs but two closings: UNDUMP* has closed the file before its own cycle ends.
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.ends_with(" Конец..."); }), 2);
}

TEST_F(DumpStar, RefusedArgumentLeavesTheTraceAsItWas) {
  run("(DUMP* \"t\")");
  std::FILE* file = m.dump.file;
  Ref r = eval("(DUMP* 5)");
  EXPECT_EQ(r.get(), m.nil);
  EXPECT_TRUE(m.errFlag);
  EXPECT_EQ(toUtf8(m.errText), "DUMP*: Аргумент должен быть строкового типа");
  EXPECT_EQ(m.dump.file, file);
  EXPECT_TRUE(m.dumpOn);
}

TEST_F(DumpStar, WithoutArgumentsAsksForTheFile) {
  // Set by hand to show that even a cancelled call without arguments clears it.
  m.dump.all = true;
  EXPECT_EQ(run("(DUMP*)"), "NIL");  // cancelled
  EXPECT_FALSE(m.dump.all);
  EXPECT_FALSE(m.dumpOn);
  EXPECT_EQ(host.dialogs, std::vector<std::string>{"Файлы DUMP|*.dmp|" + home_.string() + "|Выбор DUMP-файла"});
  // The dialog's name is final: chosen.log keeps its ending, where a name given as an argument
  // would become chosen.dmp.
  host.chosenFile = fromUtf8((home_ / "chosen.log").string());
  EXPECT_EQ(run("(DUMP*)"), "T");
  EXPECT_TRUE(isOpeningBlock(lines(home_ / "chosen.log"), 0));  // the name as chosen
}

TEST_F(DumpStar, UnopenableFileFails) {
  EXPECT_EQ(run("(DUMP* \"/no/such/folder/t\")"),
            "error: DUMP*: Не удалось открыть файл /no/such/folder/t.dmp");
  EXPECT_FALSE(m.dumpOn);
}

TEST_F(DumpStar, NestPrefixOfTraceLines) {
  // Mode 0 writes plain lines, 1 puts the depth in brackets, 2 one dot per level. In (PRINTS
  // (PRINTS 1)) the outer EVAL is at depth 1, its LIST at 2, the inner EVAL at 3 and the inner
  // PRINTS at 4, hence [00004] or four dots. The outer PRINTS stands at 2 and ends with two dots.
  for (int nest : {0, 1, 2}) {
    m.settings.nest = int16_t(nest);
    run("(DUMP* \"n" + std::to_string(nest) + "\")");
    run("(PRINTS (PRINTS 1))");
    run("(UNDUMP*)");
  }
  auto has = [&](int nest, const std::string& line) {
    auto l = lines(home_ / ("n" + std::to_string(nest) + ".dmp"));
    return std::find(l.begin(), l.end(), line) != l.end();
  };
  EXPECT_TRUE(has(0, "PRINTS вход: A=(1)"));
  EXPECT_TRUE(has(1, "[00001] EVAL вход: (PRINTS (PRINTS 1))"));
  EXPECT_TRUE(has(1, "[00004] PRINTS вход: A=(1)"));
  EXPECT_TRUE(has(2, "....PRINTS вход: A=(1)"));
  EXPECT_TRUE(has(2, "..PRINTS выход: Рез=1"));
}

// The trace of a user function's call, line for line: the evaluator's fast
// paths must leave every dump line as it was.
const char* const kFibTrace = R"(EVAL вход: (FIB 2)
LIST вход: A=(2)
EVAL вход: 2
EVAL выход: 2
LIST выход: Рез=(2)
EVAL вход: (COND ((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
COND вход: A=(((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
EVAL вход: (< N 2)
LIST вход: A=(N 2)
EVAL вход: N
EVAL выход: 2
EVAL вход: 2
EVAL выход: 2
LIST выход: Рез=(2 2)
Lessp вход: A=(2 2)
Lessp выход: Рез=NIL
EVAL выход: NIL
EVAL вход: T
EVAL выход: T
EVAL вход: (+ (FIB (- N 1)) (FIB (- N 2)))
LIST вход: A=((FIB (- N 1)) (FIB (- N 2)))
EVAL вход: (FIB (- N 1))
LIST вход: A=((- N 1))
EVAL вход: (- N 1)
LIST вход: A=(N 1)
EVAL вход: N
EVAL выход: 2
EVAL вход: 1
EVAL выход: 1
LIST выход: Рез=(2 1)
DIFFERENCE вход: A=(2 1)
DIFFERENCE выход: Рез=1
EVAL выход: 1
LIST выход: Рез=(1)
EVAL вход: (COND ((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
COND вход: A=(((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
EVAL вход: (< N 2)
LIST вход: A=(N 2)
EVAL вход: N
EVAL выход: 1
EVAL вход: 2
EVAL выход: 2
LIST выход: Рез=(1 2)
Lessp вход: A=(1 2)
Lessp выход: Рез=T
EVAL выход: T
EVAL вход: N
EVAL выход: 1
COND выход: Рез=1
EVAL выход: 1
EVAL выход: 1
EVAL вход: (FIB (- N 2))
LIST вход: A=((- N 2))
EVAL вход: (- N 2)
LIST вход: A=(N 2)
EVAL вход: N
EVAL выход: 2
EVAL вход: 2
EVAL выход: 2
LIST выход: Рез=(2 2)
DIFFERENCE вход: A=(2 2)
DIFFERENCE выход: Рез=0
EVAL выход: 0
LIST выход: Рез=(0)
EVAL вход: (COND ((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
COND вход: A=(((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
EVAL вход: (< N 2)
LIST вход: A=(N 2)
EVAL вход: N
EVAL выход: 0
EVAL вход: 2
EVAL выход: 2
LIST выход: Рез=(0 2)
Lessp вход: A=(0 2)
Lessp выход: Рез=T
EVAL выход: T
EVAL вход: N
EVAL выход: 0
COND выход: Рез=0
EVAL выход: 0
EVAL выход: 0
LIST выход: Рез=(1 0)
PLUS вход: A=(1 0)
PLUS выход: Рез=1
EVAL выход: 1
COND выход: Рез=1
EVAL выход: 1
EVAL выход: 1)";
// With T as second argument the trace also shows APPLY_, EVFUN, EVATOM, EVLAM, PAIRLIS and ASSOC
// and prints the contexts. (FIB 1) is enough, since 1 < 2 ends the recursion at once. The lexical
// context is NIL until PAIRLIS binds N, and ((N 1)) from then on.
const char* const kFibFullTrace = R"(EVAL вход: (FIB 1)
APPLY_ вход: A1=FIB A2=(1)
EVFUN вход: A1=FIB A2=(1)

Лексический контекст:

NIL

Глобальный контекст:

((* T))

LIST вход: A=(1)
EVAL вход: 1
EVATOM вход: 1
EVATOM выход: 1
EVAL выход: 1
LIST выход: Рез=(1)
EVLAM вход: A1=((N) (COND ((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))) A2=(1)
PAIRLIS вход: A1=(N) A2=(1) Flg=

Лексический контекст:

NIL

Глобальный контекст:

((* T))

PAIRLIS Выход: A1=(N) A2=(1) Flg=

Лексический контекст:

((N 1))

Глобальный контекст:

((* T))

EVAL вход: (COND ((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
APPLY_ вход: A1=COND A2=(((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
EVFUN вход: A1=COND A2=(((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))

Лексический контекст:

((N 1))

Глобальный контекст:

((* T))

COND вход: A=(((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2)))))
EVAL вход: (< N 2)
APPLY_ вход: A1=< A2=(N 2)
EVFUN вход: A1=< A2=(N 2)

Лексический контекст:

((N 1))

Глобальный контекст:

((* T))

LIST вход: A=(N 2)
EVAL вход: N
EVATOM вход: N
ASSOC вход: a1 = N

Лексический контекст:

((N 1))

Глобальный контекст:

((* T))

Assoc выход: 1
EVATOM выход: 1
EVAL выход: 1
EVAL вход: 2
EVATOM вход: 2
EVATOM выход: 2
EVAL выход: 2
LIST выход: Рез=(1 2)
Lessp вход: A=(1 2)
Lessp выход: Рез=T
EVFUN выход: T
APPLY_ выход: T
EVAL выход: T
EVAL вход: N
EVATOM вход: N
ASSOC вход: a1 = N

Лексический контекст:

((N 1))

Глобальный контекст:

((* T))

Assoc выход: 1
EVATOM выход: 1
EVAL выход: 1
COND выход: Рез=1
EVFUN выход: 1
APPLY_ выход: 1
EVAL выход: 1
EVLAM выход: Рез=1
EVFUN выход: 1
APPLY_ выход: 1
EVAL выход: 1)";

// For (FIB 2) the test 2 < 2 is NIL, so the plain trace runs through (FIB 1) and (FIB 0) and adds
// 1 and 0. The two DUMP* calls split the traces into p.dmp and f.dmp, the second closing the
// first.
TEST_F(DumpStar, TraceOfAFunctionCallStaysLineForLine) {
  m.settings.mgc = 1;
  for (const char16_t* input :
       {u"(DEFUN FIB (N) (COND ((< N 2) N) (T (+ (FIB (- N 1)) (FIB (- N 2))))))", u"(DUMP* \"p\")",
        u"(FIB 2)", u"(DUMP* \"f\" T)", u"(FIB 1)", u"(UNDUMP*)"})
    runCycle(m, input, input);
  // The lines of the call's trace: from its EVAL line to the blank line
  // before the closing block.
  auto callTrace = [&](const char* file, const std::string& first) {
    auto l = lines(home_ / file);
    auto from = std::find(l.begin(), l.end(), first);
    // The full trace has empty lines of its own, so the end is found by the asterisks; the loop
    // then stops one line earlier, before the block's empty line.
    auto to = std::find(from, l.end(), "***");
    std::string text;
    for (auto it = from; it < to - 1; ++it) text += (text.empty() ? "" : "\n") + *it;
    return text;
  };
  EXPECT_EQ(callTrace("p.dmp", "EVAL вход: (FIB 2)"), kFibTrace);
  EXPECT_EQ(callTrace("f.dmp", "EVAL вход: (FIB 1)"), kFibFullTrace);
}


// The lexical contexts a full dump shows, in order, through nested calls,
// LET, PROG, TRY, LABELS and a closure.
TEST_F(DumpStar, FullDumpShowsEveryLexicalContext) {
  // IN sees only its own C, as a called function starts from an empty context and not from its
  // caller's. CAR of the number 2 fails inside TRY, so EXCEPT runs the closure, which carries B
  // alone: Z is 2, B is 3, and P becomes 5.
  m.settings.mgc = 1;
  for (const char16_t* input :
       {u"(DEFUN IN (C) (+ C 1))",
        u"(DEFUN OUT (A) (LET ((B (IN A))) (PROG (P) (SETQ P (TRY (LABELS ((SQ (Y) (* Y B))) (SQ (CAR A))) "
        u"EXCEPT (FUNCALL (FUNCTION (LAMBDA (Z) (+ Z B))) A))) (RETURN P))))",
        u"(DUMP* \"c\" T)", u"(OUT 2)", u"(UNDUMP*)"})
    runCycle(m, input, input);
  auto l = lines(home_ / "c.dmp");
  std::vector<std::string> shown;
  // The context stands two lines below its heading, after an empty line; the bound keeps i + 2
  // inside the file.
  for (std::size_t i = 0; i + 2 < l.size(); ++i)
    if (l[i] == "Лексический контекст:") shown.push_back(l[i + 2]);
  std::string distinct;
  // Repeats in a row are folded, so the expected list records changes of context and not how often
  // each was printed.
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (i == 0 || shown[i] != shown[i - 1]) distinct += shown[i] + "\n";
  EXPECT_EQ(distinct,
            "NIL\n((A 2))\nNIL\n((C 2))\n((B 3) (A 2))\n((P) (B 3) (A 2))\n((B 3))\n"
            "((Z 2) (B 3))\n((P 5) (B 3) (A 2))\nNIL\n");
}
using Journal = StartupTest;

TEST_F(Journal, LogStarOpensOnceAndUnlogStarCloses) {
  EXPECT_EQ(run("(LOG*)"), "T");
  EXPECT_EQ(run("(LOG*)"), "NIL");
  EXPECT_EQ(run("(UNLOG*)"), "T");
  EXPECT_EQ(run("(UNLOG*)"), "NIL");
  auto l = lines(home_ / "quillane.log");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_TRUE(std::regex_match(l[0], std::regex("<<< " + std::string(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)") + " Журнал открыт >>>")));
  EXPECT_TRUE(l[1].starts_with("<<< ") && l[1].ends_with(" Журнал закрыт >>>"));
}

TEST_F(Journal, RecordsCutTheirTextIntoLines) {
  ASSERT_TRUE(openJournal(m));
  // The run \r\n\n inside the text acts as one break, while the final \n leaves an empty line.
  // With the journal's opening and closing lines that makes 8: one, a stamp and three lines, a
  // stamp and X, one.
  journalRecord(m, u"(A\r\n\n B)\n");
  journalRecord(m, u"X");
  closeJournal(m);
  auto l = lines(home_ / "quillane.log");
  ASSERT_EQ(l.size(), 8u);
  EXPECT_TRUE(std::regex_match(l[1], kStamp));
  EXPECT_EQ(std::vector<std::string>(l.begin() + 2, l.begin() + 5), (std::vector<std::string>{"(A", " B)", ""}));
  EXPECT_TRUE(std::regex_match(l[5], kStamp));
  EXPECT_EQ(l[6], "X");
}

TEST_F(Journal, UnwritableJournalFails) {
  // Nothing can be created under /proc, not even by root, so opening fails for any user.
  setenv("QUILLANE_HOME", "/proc/no-such-home", 1);
  EXPECT_EQ(run("(LOG*)"), "error: LOG*: Не удалось открыть журнал /proc/no-such-home/quillane.log");
  EXPECT_EQ(m.journal, nullptr);
}

// The journal and the dump on a device that refuses every line
// (/dev/full): the first refused line is reported in a box and the file is
// closed, and evaluation goes on.
TEST_F(Journal, RecordFilesThatRefuseTheirLinesAreReported) {
  // Opening /dev/full succeeds and the error comes only with the actual write, which is why LOG*
  // still answers T although the journal is already closed again.
  std::filesystem::create_symlink("/dev/full", home_ / "quillane.log");
  std::filesystem::create_symlink("/dev/full", home_ / "full.dmp");
  EXPECT_EQ(run("(LOG*)"), "T");
  EXPECT_EQ(m.journal, nullptr);
  EXPECT_EQ(run("(DUMP* \"full\")"), "NIL");
  EXPECT_EQ(run("(+ 1 2)"), "3");
  EXPECT_FALSE(m.dumpOn);
  EXPECT_EQ(m.dump.file, nullptr);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(toUtf8(host.messages[0]),
            "Ошибка при записи файла " + (home_ / "quillane.log").string() + " код=61\nДиск заполнен");
  EXPECT_EQ(toUtf8(host.messages[1]),
            "Ошибка при записи файла " + (home_ / "full.dmp").string() + " код=61\nДиск заполнен");
}

using Exit = StartupTest;

TEST_F(Exit, RefusedArgumentChangesNothing) {
  run("(DUMP* \"t\")");
  run("(LOG*)");
  // The argument is checked before anything is closed, so a mistyped call leaves both files open
  // and the program running.
  EXPECT_EQ(run("(EXIT 5)"), "error: EXIT: Параметр должен быть строкой");
  EXPECT_EQ(run("(STOP* 'A)"), "error: STOP: Параметр должен быть строкой");
  EXPECT_FALSE(host.ended);
  EXPECT_TRUE(m.dumpOn && m.dump.file && m.journal);
}

TEST_F(Exit, ClosesTheFilesAndEndsTheProgram) {
  run("(DUMP* \"t\")");
  run("(LOG*)");
  eval("(EXIT \"до свидания\")");
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(host.messages, std::vector<Text>{u"\"до свидания\""});
  EXPECT_EQ(m.dump.file, nullptr);
  EXPECT_EQ(m.journal, nullptr);
  EXPECT_TRUE(lines(home_ / "quillane.log").back().ends_with(" Журнал закрыт >>>"));
}

// The driver stands beside this test program in the build tree.
TEST_F(Exit, EndsTheDriverProcess) {
  std::filesystem::path driver = executableDir() / "repl-driver";
  ASSERT_TRUE(std::filesystem::exists(driver)) << "build the repl-driver target";
  writeFile("in.lsp", "(LOG*)\n(PLUS 1 2)\n(EXIT \"bye\")\n(PLUS 3 4)\n");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (home_ / "in.lsp").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (home_ / "out.txt").c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (home_ / "err.txt").c_str(), O_WRONLY | O_CREAT, 0644);
  std::string home = home_.string();
  std::string path = driver.string();
  // posix_spawn takes writable char pointers, so path and home are named strings that live past
  // the call; the list ends with a null pointer.
  char* argv[] = {path.data(), const_cast<char*>("--home"), home.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string out = readFile("out.txt");
  // The output stops at the echo of EXIT: no result follows it, and (PLUS 3 4) is never evaluated.
  EXPECT_TRUE(out.ends_with("==> 3\n(EXIT \"bye\")\n")) << out;
  EXPECT_EQ(readFile("err.txt"), "[Quillane] \"bye\"\n");
  auto l = lines(home_ / "quillane.log");
  // Each input and each result is a record: a date line, then its lines
  // (a result's last, empty line included); (LOG*) itself came before the
  // journal was open, its result after.
  ASSERT_EQ(l.size(), 12u);
  EXPECT_TRUE(l[0].ends_with(" Журнал открыт >>>"));
  // The bounds are half-open. The date lines at 1, 4, 6 and 9 are left out, so part(7, 9) is the
  // result 3 with its empty line.
  auto part = [&l](int from, int to) { return std::vector<std::string>(l.begin() + from, l.begin() + to); };
  EXPECT_EQ(part(2, 4), (std::vector<std::string>{"T", ""}));
  EXPECT_EQ(part(5, 6), (std::vector<std::string>{"(PLUS 1 2)"}));
  EXPECT_EQ(part(7, 9), (std::vector<std::string>{"3", ""}));
  EXPECT_EQ(part(10, 11), (std::vector<std::string>{"(EXIT \"bye\")"}));
  EXPECT_TRUE(l[11].ends_with(" Журнал закрыт >>>"));
}

}  // namespace
}  // namespace ql
