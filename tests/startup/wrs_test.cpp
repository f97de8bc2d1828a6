/*
 * Builds a machine's state, saves it with WRS and compares the resulting text, printed result and
 * note with what is expected. State comes mostly from Lisp forms passed to run, and from
 * hand-linked cells for a ring and a bare binding. The file holds a version header, then
 * functions, constants and globals, the newest global first. Two tests also reset the machine and
 * load the file with RDS, which shows that the text is readable input.
 */
#include "startup/wrs.h"

#include <gtest/gtest.h>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "startup/init.h"
#include "startup/load_fixture.h"
#include "startup/reset.h"

namespace ql {
namespace {

class Wrs : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    InitLisp(m);  // _VER
  }
  std::string version() { return toUtf8(atomText(m.ver)); }
  // The version is read from the machine, so the expected text follows it when it changes.
  std::string header() { return ";;\n;; " + version() + "\n;;\n;; Функции\n;;\n"; }
  // WRS called directly, so that a note set before it stays for it to change.
  std::string wrs(const char* name = nullptr) {
    // A null list is a call without arguments, which makes WRS ask for the name through the
    // dialog.
    Ref args = name ? m.cons(MakeString(m, fromUtf8(name)), nullptr) : Ref();
    return print(callBuiltin(m, u"WRS", args.get()).get());
  }
};

TEST_F(Wrs, LayoutOfFunctionsConstantsAndGlobals) {
  run("(DEFUN F (X) (CAR X))");
  run("(CSETQ LIMIT 10)");
  run("(SETQ X 5)");
  run("(SETQ TEXT \"say \"\"hi\"\"\")");
  EXPECT_EQ(run("(WRS \"state.lsp\")"), "T");
  // TEXT was set after X, so it comes first. Quotes inside a string are doubled, as the reader
  // expects them.
  EXPECT_EQ(readFile("state.lsp"), header() +
                                       ";;\n"
                                       "(SEXPR F ( LAMBDA (X) (CAR X)) )\n"
                                       ";;\n;; Константы\n;;\n"
                                       "(CSETQ LIMIT 10)\n"
                                       ";;\n;; Глобальные переменные\n;;\n"
                                       "(SETQ TEXT \"say \"\"hi\"\"\")\n"
                                       "(SETQ X 5)\n");
  EXPECT_EQ(note(), "Состояние сохранено в файле " + path("state.lsp"));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_), {}), 1);
}

TEST_F(Wrs, TheFileLoadsBackToTheSameState) {
  run("(DEFUN F (X) (CAR X))");
  run("(DEFMACRO M (A) (LIST 'QUOTE A))");
  run("(CSETQ LIMIT 10)");
  run("(CSETQ SAYING \"a \"\"b\"\" c\")");
  run("(SETQ X 5)");
  run("(SETQ Y 'ABC)");
  run("(SETQ L '(1 (\"q\"\"\" . 2) 3.5 &H1F))");
  run("(SETQ TEXT \"say \"\"hi\"\"\")");
  ASSERT_EQ(run("(WRS \"state.lsp\")"), "T");
  std::string saved = readFile("state.lsp");
  std::string list = run("L");

  // The old definitions must be gone before RDS runs, or the checks below could pass without the
  // file having been loaded.
  ResetMachine(m);
  InitLisp(m);
  EXPECT_EQ(run("(RDS \"state.lsp\")"), "T");
  EXPECT_EQ(note(), "Файл " + path("state.lsp") + " успешно загружен");
  EXPECT_EQ(run("(F '(7 8))"), "7");
  EXPECT_EQ(run("(M Z)"), "Z");
  EXPECT_EQ(run("LIMIT"), "10");
  // Doubled quotes count once after loading: a "b" c has 7 characters, say "hi" has 8 and q" has
  // 2.
  EXPECT_EQ(run("(STRLEN SAYING)"), "7");
  EXPECT_EQ(run("(STRLEN TEXT)"), "8");
  EXPECT_EQ(run("L"), list);
  EXPECT_EQ(run("(STRLEN (CAR (CADR L)))"), "2");
  EXPECT_EQ(run("Y"), "ABC");
  EXPECT_EQ(run("X"), "5");
  // Saved again, only the order of the globals has turned round.
  ASSERT_EQ(run("(WRS \"again.lsp\")"), "T");
  std::string again = readFile("again.lsp");
  // RDS sets the globals from the top of the file down, so the last one, X, becomes the newest and
  // is written first next time. One offset serves both files because the text before this heading
  // must be identical.
  std::size_t globals = saved.find(";; Глобальные");
  EXPECT_EQ(again.substr(0, globals), saved.substr(0, globals));
  EXPECT_EQ(again.substr(globals),
            ";; Глобальные переменные\n;;\n"
            "(SETQ X 5)\n(SETQ Y 'ABC)\n(SETQ L '(1 (\"q\"\"\" . 2) 3.5 &H1F))\n"
            "(SETQ TEXT \"say \"\"hi\"\"\")\n");
}

TEST_F(Wrs, LongDefinitionsWrapOutsideStrings) {
  run("(DEFUN LONGER (ALPHA BETA) (PRINT \"a text ) with blanks that stays whole\") "
      "(LIST ALPHA BETA ALPHA BETA ALPHA BETA ALPHA BETA) (CONS ALPHA BETA))");
  ASSERT_EQ(run("(WRS \"w.lsp\")"), "T");
  // The string covers characters 44 to 82 of the first line, so the break due at 71 waits for the
  // parenthesis at 83. The second line ends at exactly 70. Without globals their heading is left
  // out, while the one for constants stays even with nothing under it.
  EXPECT_EQ(
      readFile("w.lsp"),
      header() + ";;\n" +
          // the first break at or after character 71, the next at or after 70
          "(SEXPR LONGER ( LAMBDA (ALPHA BETA) (PRINT \"a text ) with blanks that stays whole\")\n"
          " (LIST ALPHA BETA ALPHA BETA ALPHA BETA ALPHA BETA) (CONS ALPHA BETA))\n"
          " )\n"
          ";;\n;; Константы\n;;\n");
  ResetMachine(m);
  InitLisp(m);
  run("(RDS \"w.lsp\")");
  EXPECT_EQ(run("(LONGER 1 2)"), "(1 . 2)");
}

TEST_F(Wrs, WhichConstantsAndGlobalsAreWritten) {
  run("(CSETQ L '(1 2))");  // a list: left out
  run("(CSETQ SYM 'ABC)");  // a plain symbol: left out
  run("(CSETQ STR \"s\")");
  run("(CSETQ RAT 1/2)");
  run("(CSETQ FN 'CAR)");  // a function name: quoted, so RDS reads it back
  // SHARED contains no cycle, but it reaches the list in L twice, and WRS reports that in the same
  // way as a ring.
  run("(SETQ SHARED (LIST L L))");
  run("(SETQ R 1/3)");
  run("(SETQ B &HFF)");
  Ref ring = eval("(LIST 1 2)");
  // The second cell now points back to the first, so a plain walk along the list would not end.
  assignCdr(asPair(rest(ring.get())), ring.get());
  pushGlobalBinding(m, MakeAtom(m, u"RING"), ring.get());
  // A binding cell with a null value part, put directly at the front of the globals; it is written
  // as 'NIL.
  m.globCtx = m.cons(m.cons(MakeAtom(m, u"BARE"), nullptr).get(), m.globCtx.get());
  ASSERT_EQ(run("(WRS \"c.lsp\")"), "T");
  EXPECT_EQ(readFile("c.lsp"),
            header() +
                ";;\n;; Константы\n;;\n"
                "(CSETQ STR \"s\")\n"
                "(CSETQ RAT 1/2)\n"
                "(CSETQ FN 'CAR)\n"
                ";;\n;; Глобальные переменные\n;;\n"
                "(SETQ BARE 'NIL)\n"
                ";; Значение RING есть циклическая структура. Она не может быть выгружена.\n"
                "(SETQ B &HFF)\n"
                "(SETQ R '1/3)\n"
                ";; Значение SHARED есть циклическая структура. Она не может быть выгружена.\n");
  EXPECT_EQ(note(), "Состояние сохранено в файле " + path("c.lsp") +
                        "\nБыли обнаружены циклические структуры. Их вызгрузка невозможна.");
  // The marks are gone again.
  EXPECT_EQ(ring->tag & Tag::Mark, 0);
  // Opens the ring so that no cycle outlives the test.
  assignCdr(asPair(rest(ring.get())), nullptr);
}

TEST_F(Wrs, ValuesAreWrittenWhole) {
  m.settings.szLex = 50;
  Ref numbers = m.nil;
  // Counts down because cons adds at the front: the finished list reads 1 to 4000.
  for (int i = 4000; i >= 1; --i) numbers = m.cons(MakeFixed(m, i), numbers.get());
  pushGlobalBinding(m, MakeAtom(m, u"BIG"), numbers.get());
  ASSERT_EQ(run("(WRS \"big.lsp\")"), "T");
  std::string file = readFile("big.lsp");
  EXPECT_NE(file.find("(SETQ BIG '(1 2 3 "), std::string::npos);
  EXPECT_TRUE(file.ends_with(" 3999 4000))\n"));
}

TEST_F(Wrs, NamesDialogAndOverwriting) {
  EXPECT_EQ(run("(WRS 'STATE 'IGNORED)"), "T");
  EXPECT_TRUE(std::filesystem::exists(home_ / "STATE"));
  EXPECT_TRUE(box.questions.empty());

  std::filesystem::create_directory(home_ / "sub");
  // The scripted choice of the save dialog; its folder is remembered in lastSaveFolder.
  box.savedFile = fromUtf8(path("sub/s.lsp"));
  EXPECT_EQ(run("(WRS)"), "T");
  EXPECT_EQ(box.dialogs.back(), "Файлы LISP|*.lsp|" + home_.string() + "|Выбор LISP-файла");
  EXPECT_EQ(m.lastSaveFolder, fromUtf8(path("sub")));

  box.savedFile.clear();  // cancelled
  // A cancelled dialog clears an earlier note, whereas a refused overwrite further down leaves it
  // as it was.
  m.noteText = u"old note";
  EXPECT_EQ(wrs(), "NIL");
  EXPECT_EQ(note(), "");

  writeFile("keep.lsp", "old");
  m.noteText = u"old note";
  box.answers = {false};
  EXPECT_EQ(wrs("keep.lsp"), "NIL");
  EXPECT_EQ(box.questions.back(),
            "Файл " + path("keep.lsp") + " сушествует. Перезаписать (Да/Нет)?");
  EXPECT_EQ(readFile("keep.lsp"), "old");
  EXPECT_EQ(note(), "old note");
  box.answers = {true};
  EXPECT_EQ(wrs("keep.lsp"), "T");
  EXPECT_TRUE(readFile("keep.lsp").starts_with(";;\n"));

  EXPECT_EQ(run("(WRS \"/no-such-folder/x.lsp\")"),
            "error: WRS: Не удалось записать файл /no-such-folder/x.lsp");
}

}  // namespace
}  // namespace ql
