/*
 * Follows a Lisp source file through RDS, from cutting the text into expressions to the report in
 * the output box. The first tests drive ReadFileExpr alone over SourceLines. The rest write files
 * into the temporary home and call RDS through the evaluator, then compare the box, the note, the
 * progress steps and the machine's flags. Output stays in the box between loads, so a test that
 * loads twice has to set or clear it to compare only the later load.
 */
#include "startup/rds.h"

#include <gtest/gtest.h>

#include "core/dispatch.h"
#include "startup/control.h"
#include "startup/load_fixture.h"

namespace ql {
namespace {

// One result of ReadFileExpr: expr is the cleaned text for the reader, raw the source lines it was
// taken from.
struct Cut {
  std::string expr, raw;
  bool operator==(const Cut&) const = default;
};

// Lets a failed comparison print the two texts instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Cut& c) {
  return os << "{\"" << c.expr << "\", \"" << c.raw << "\"}";
}

// Every expression ReadFileExpr finds in the text, in order.
std::vector<Cut> cutAll(const std::string& text) {
  SourceLines file(fromUtf8(text));
  std::vector<Cut> out;
  std::size_t counter = 0;
  Text expr, raw;
  for (;;) {
    ReadFileExpr(file, counter, expr, raw);
    // An empty expression is the end signal, so a file of comments alone gives an empty list.
    if (expr.empty()) return out;
    out.push_back({toUtf8(expr), toUtf8(raw)});
  }
}

// Reading goes line by line. In the second case the parentheses balance within the first line, so
// that line is used up: raw shows all of it, but (SETQ B 2) never becomes an expression. Raw also
// ends in a line feed where the last source line has none.
TEST(ReadFileExpr, CutsTheTextIntoExpressions) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Cut> cuts;
  } cases[] = {
      {"lines join with one blank; one of a run of blank lines is kept",
       "\n\n(A\n\n\n  B)\n",
       {{"(A B)", "(A\n\n  B)\n"}}},
      {"the rest of a line after a complete expression is lost",
       "(SETQ A 1) (SETQ B 2)\n(C)",
       {{"(SETQ A 1)", "(SETQ A 1) (SETQ B 2)\n"}, {"(C)", "(C)\n"}}},
      {"// and ; cut the line", "(A ; one\n B) // two\n", {{"(A B)", "(A ; one\n B) // two\n"}}},
      {"a mark after an odd number of quotes is kept",
       "(PRINT \"a;b//c\") ; x\n",
       {{"(PRINT \"a;b//c\")", "(PRINT \"a;b//c\") ; x\n"}}},
      {"a block comment closes on a later line only; the rest of that line is kept as it is",
       "#| a |# (A)\n(B)\n|# C ; D\n(E)",
       {{"C ; D ", "#| a |# (A)\n(B)\n|# C ; D\n"}, {"(E)", "(E)\n"}}},
      {"a line of atoms at depth 0 is an expression",
       "FOO\n(A)",
       {{"FOO ", "FOO\n"}, {"(A)", "(A)\n"}}},
      {"CR LF, CR and LF end lines", "(A\r\nB)\r(C)\n", {{"(A B)", "(A\nB)\n"}, {"(C)", "(C)\n"}}},
      {"control characters go, then blanks at the ends", " \t(A\tB) ", {{"(AB)", " \t(A\tB) \n"}}},
      {"parentheses inside strings do not count",
       "(A \")\"\n B)",
       {{"(A \")\" B)", "(A \")\"\n B)\n"}}},
      {"an expression open at the end is handed over as it stands",
       "(A\n(B)",
       {{"(A (B) ", "(A\n(B)\n"}}},
      {"a stray ) is never made good", ")\n(A)", {{") (A) ", ")\n(A)\n"}}},
      {"comment-only and empty files hold nothing", "; x\n\n// y\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cutAll(c.text), c.cuts) << c.what;
}

TEST(ReadFileExpr, CountsTheCharactersOfTheLinesItReads) {
  SourceLines file(u"(A)\n\n\n(BC)\n");
  std::size_t counter = 0;
  Text expr, raw;
  ReadFileExpr(file, counter, expr, raw);
  EXPECT_EQ(counter, 4u);
  ReadFileExpr(file, counter, expr, raw);  // the blank lines before it are skipped
  // 4 for "(A)" and its line end, plus 5 for "(BC)" and its own. The two blank lines between them
  // add nothing.
  EXPECT_EQ(counter, 9u);
  // At the end of the file both texts are emptied, so nothing of the previous expression remains.
  ReadFileExpr(file, counter, expr, raw);
  EXPECT_EQ(expr, u"");
  EXPECT_EQ(raw, u"");
}

using Rds = LoadTest;

TEST_F(Rds, TranscriptWithTheEchoOn) {
  writeFile("two.lsp", "(SETQ A 5)\r\n(CAR '(1 2))\r\n");
  box.output = u"before";
  EXPECT_EQ(run("(RDS \"two.lsp\")"), "T");
  EXPECT_EQ(output(),
            "before\n"
            "(SETQ A 5)\n\n\n==> 5\n\nСоздана глобальная переменная A\n"
            "(CAR '(1 2))\n\n\n==> 1\n"
            "\n");
  EXPECT_EQ(note(), "Файл " + path("two.lsp") + " успешно загружен");
  EXPECT_EQ(run("A"), "5");
  EXPECT_EQ(m.globCount, 1);
  // The two lines count 11 + 13 = 24 characters with one for each line end, while the file has 26
  // bytes: 24 of 26 is 92.3 percent. A CR LF file therefore finishes below 100.
  EXPECT_EQ(box.progress.back(), 92);  // CR LF counts as one character
  EXPECT_EQ(box.endedProgress, 1);
}

TEST_F(Rds, TheBoxGetsTheReportBeforeWhatTheLoadPrintedAndKeepsItsEnd) {
  writeFile("p.lsp", "(PRINT 'X)\n(DOTPRINT '(Y))\n");
  box.output = u"old";
  run("(RDS \"p.lsp\")");
  // PRINT ran first, yet its X comes last: the printed texts stand newest first, after the report
  // on both expressions.
  EXPECT_EQ(output(), "old\n(PRINT 'X)\n\n\n==> X\n(DOTPRINT '(Y))\n\n\n==> (Y)\n(Y . NIL)\nX");
  EXPECT_EQ(toUtf8(m.pendingOutput), "");  // shown once, in the report

  // Echo off: only the pending output; a box of one blank is dropped.
  m.echoFlag = false;
  box.output = u" ";
  run("(RDS \"p.lsp\")");
  EXPECT_EQ(output(), "(Y . NIL)\nX");

  m.settings.szOut = 1;
  box.output = Text(2000, u'a');
  run("(RDS \"p.lsp\")");
  // An szOut of 1 keeps 1024 characters. The load adds 12, a line feed and the printed text, so
  // 1012 of the 2000 letters remain and the oldest go.
  EXPECT_EQ(box.output.size(), 1024u);
  EXPECT_TRUE(output().ends_with("a\n(Y . NIL)\nX"));
}

// A text that cannot be read costs only that expression: B is still set and the note reports
// success. An evaluation error, in the next test, ends the load.
TEST_F(Rds, AReaderErrorIsShownAndTheLoadGoesOn) {
  writeFile("r.lsp", "(A . )\n(SETQ B 2)\n");
  EXPECT_EQ(run("(RDS \"r.lsp\")"), "T");
  EXPECT_EQ(output(),
            "(A . )\n\n\nНеверная точечная запись\n\n==> ERRSTATE\n"
            "(SETQ B 2)\n\n\n==> 2\n\nСоздана глобальная переменная B\n\n");
  EXPECT_EQ(note(), "Файл " + path("r.lsp") + " успешно загружен");
}

TEST_F(Rds, AnEvaluationErrorStopsTheLoad) {
  writeFile("e.lsp", "(DOTPRINT 'P)\n(CAR 'B)\n(SETQ C 3)\n");
  m.echoFlag = false;
  // Uses eval and not run, because run would clear the flags. RDS returns T even here; the failure
  // shows only in errFlag, errText and the note.
  Ref r = eval("(RDS \"e.lsp\")");
  EXPECT_EQ(r.get(), m.t);
  EXPECT_TRUE(m.errFlag);
  EXPECT_EQ(toUtf8(m.errText), "Аргумент CAR - атом B");
  m.clearFlags();
  EXPECT_EQ(output(), "P\nАргумент CAR - атом B\n==> ERRSTATE\n\n");
  EXPECT_EQ(note(), "Файл " + path("e.lsp") + " загружен c ошибками");
  // C has no value because the third expression was never reached.
  EXPECT_EQ(run("C"), "error: Assoc: Символ C не имеет значения (не связан).");
}

TEST_F(Rds, NamesDialogAndMissingFiles) {
  writeFile("lib.lsp", "(SETQ L 1)\n");
  // A bare name, a name with ./ and a quoted atom all lead to the file in the home folder.
  for (const char* name : {"\"lib.lsp\"", "\"./lib.lsp\"", "'lib.lsp"})
    EXPECT_EQ(run(std::string("(RDS ") + name + ")"), "T") << name;
  EXPECT_EQ(run("(RDS \"" + path("lib.lsp") + "\")"), "T");
  EXPECT_EQ(m.lastLoadFolder, fromUtf8(home_.string()));

  box.chosenFile = fromUtf8(path("lib.lsp"));
  EXPECT_EQ(run("(RDS)"), "T");
  EXPECT_EQ(box.dialogs.back(),
            "Файлы LISP(*.lsp)|*.lsp|Файлы LISP(*.li)|*.li|Файлы LISP(*.l)|*.l|" + home_.string() +
                "|Выбор LISP-файла");
  std::filesystem::create_directory(home_ / "sub");
  box.chosenFile = fromUtf8(path("sub/none.lsp"));
  EXPECT_EQ(run("(RDS NIL)"), "error: RDS: Файл " + path("sub/none.lsp") + " не найден!");
  // The folder is remembered from the chosen path even though the file was not found.
  EXPECT_EQ(m.lastLoadFolder, fromUtf8(path("sub")));

  Ref list = eval("'(A)");
  box.chosenFile.clear();  // cancelled
  // Set by hand to show that a cancelled dialog clears it. The direct call to lspRds keeps the
  // evaluator out of the check, and the marker texts show that neither note nor box is touched.
  m.busyFlag = true;
  m.noteText = u"kept";
  box.output = u"box";
  EXPECT_EQ(lspRds(m, m.nil).get(), m.nil);
  EXPECT_FALSE(m.busyFlag);
  EXPECT_EQ(lspRds(m, list.get()).get(), m.nil);  // a list names no file
  EXPECT_EQ(note(), "kept");
  EXPECT_EQ(output(), "box");
  // A folder is no file to load.
  EXPECT_EQ(run("(RDS \"sub\")"), "error: RDS: Файл " + path("sub") + " не найден!");
}

TEST_F(Rds, TheFileDecodesAsUtf8OrElseWindows1251) {
  writeFile("utf.lsp", "(SETQ U \"Привет\")\n");
  // These bytes are not valid UTF-8, so the second decoding applies. EQ gives T only if both files
  // produced the same string.
  writeFile("cp.lsp", "(SETQ W \"\xcf\xf0\xe8\xe2\xe5\xf2\")\n");
  run("(RDS \"utf.lsp\")");
  run("(RDS \"cp.lsp\")");
  EXPECT_EQ(run("(EQ U W)"), "T");
}

// RDS handles a CSETQ line of its own accord, so a file of constants can be loaded twice, while
// the same form given to the evaluator is refused for an existing constant.
TEST_F(Rds, ConstantsLoadAgainWithoutCsetqsChecks) {
  writeFile("c.lsp", "(CSETQ X 5)\n(CSETQ L '(1 2))\n");
  EXPECT_EQ(run("(RDS \"c.lsp\")"), "T");
  EXPECT_FALSE(m.errFlag);
  EXPECT_EQ(run("(RDS \"c.lsp\")"), "T");
  EXPECT_EQ(note(), "Файл " + path("c.lsp") + " успешно загружен");
  EXPECT_EQ(run("X"), "5");
  Atom* x = m.objList.find(u"X");
  // The class depends on the value: the number makes X Fixed as well as Apval, while the list
  // leaves L with Apval alone and marks the list itself Protected.
  EXPECT_EQ(x->cls, Cls::Fixed | Cls::Apval);
  Atom* l = m.objList.find(u"L");
  EXPECT_EQ(l->cls, Cls::Apval);
  EXPECT_EQ(l->value->tag & Tag::Protected, Tag::Protected);
  // The special form itself refuses a constant.
  EXPECT_EQ(run("(CSETQ X 6)"), "error: CSETQ: попытка изменить значение константы");
}

// RDS splits a CSETQ line as text, so the number of blanks matters, which it would not for the
// reader. Each file here shows one result of that split.
TEST_F(Rds, ACsetqLineIsCutByItsBlanks) {
  // Two blanks after CSETQ: the value text is "Y 9", read as Y.
  writeFile("two-blanks.lsp", "(CSETQ  Y 9)\n");
  m.echoFlag = false;
  run("(RDS \"two-blanks.lsp\")");
  EXPECT_EQ(output(), "\nAssoc: Символ Y не имеет значения (не связан).\n==> ERRSTATE\n\n");
  // No value: the reader's error stops the load.
  writeFile("no-value.lsp", "(CSETQ Z)\n(SETQ V 1)\n");
  box.output.clear();
  run("(RDS \"no-value.lsp\")");
  EXPECT_EQ(output(), "\nНарушен баланс скобок или неверна скобочная структура\n==> ERRSTATE\n\n");
  EXPECT_EQ(note(), "Файл " + path("no-value.lsp") + " загружен c ошибками");
  // A name that is no atom is left to the special form.
  writeFile("list-name.lsp", "(CSETQ (A) 1)\n");
  EXPECT_EQ(run("(RDS \"list-name.lsp\")"), "error: CSETQ: первый аргумент - не атом");
}

TEST_F(Rds, BreakAndStop) {
  writeFile("three.lsp", "(SETQ A 1)\n(SETQ B 2)\n(SETQ C 3)\n");
  // The flag goes up at the second progress step, after A was set and before B is evaluated. The
  // load looks at it in between.
  box.onProgress = [this](std::size_t step) { m.brkFlag = step == 2; };
  m.echoFlag = false;
  EXPECT_EQ(run("(RDS \"three.lsp\")"), "T");
  EXPECT_FALSE(m.brkFlag);
  EXPECT_EQ(note(), "Файл " + path("three.lsp") + " загрузка прервана");
  EXPECT_EQ(run("A"), "1");
  EXPECT_EQ(run("B"), "error: Assoc: Символ B не имеет значения (не связан).");

  // The hook is removed so that no break can reach the next load.
  box.onProgress = nullptr;
  m.echoFlag = true;
  box.output.clear();
  writeFile("stop.lsp", "(STOP*)\n(SETQ D 4)\n");
  EXPECT_EQ(run("(RDS \"stop.lsp\")"), "T");
  EXPECT_FALSE(m.stopFlag);
  // STOP* does not end the load. The remaining expression is still read and echoed, but gives
  // STOPSTATE too, and the note reports success.
  EXPECT_EQ(output(), "(STOP*)\n\n\n==> STOPSTATE\n(SETQ D 4)\n\n\n==> STOPSTATE\n\n");
  EXPECT_EQ(note(), "Файл " + path("stop.lsp") + " успешно загружен");
}

TEST_F(Rds, StatisticsJournalAndEmptyFiles) {
  writeFile("s.lsp", "(CAR '(1))\n(CAR '(2))\n");
  m.echoFlag = false;
  m.statFlag = true;
  run("(RDS \"s.lsp\")");
  // The table counts the calls made during the load, with RDS itself among them, and is emptied
  // once printed.
  EXPECT_EQ(output(),
            "\n*** Статистика обращений ***\n"
            "RDS " +
                std::string(22, '.') +
                "  1\n"
                "CAR " +
                std::string(22, '.') + "  2\n\n");
  EXPECT_TRUE(m.statTable.empty());
  m.statFlag = false;

  ASSERT_TRUE(openJournal(m));
  writeFile("empty.lsp", "");
  box.output = u"box";
  EXPECT_EQ(run("(RDS \"empty.lsp\")"), "T");
  EXPECT_EQ(output(), "box\n");
  EXPECT_EQ(note(), "Файл " + path("empty.lsp") + " успешно загружен");
  // An empty file has no length to measure progress against, yet a step of 0 is still reported.
  EXPECT_EQ(box.progress.back(), 0);
  closeJournal(m);
  auto journal = lines(home_ / "quillane.log");
  ASSERT_EQ(journal.size(), 4u);
  // The call gave only the file name; the journal holds the full path.
  EXPECT_EQ(journal[2], "(RDS \"" + path("empty.lsp") + "\")");
}

}  // namespace
}  // namespace ql
