/*
 * Checks the text work of the launchers without an engine: comments are cut, input is split into
 * lines, lines are gathered until their parentheses balance, and the protocol and error report are
 * written. The early groups call plain functions on small tables. The later ones write real files
 * in a ScratchFolder and compare them byte for byte. Their Protocol objects live in inner blocks,
 * so that they are destroyed before the file is read back.
 */
#include <gtest/gtest.h>

#include "launchers/protocol.h"
#include "launchers/scratch.h"
#include "launchers/statements.h"

namespace ql::launchers {
namespace {

// Two marks cut a line, ";;" and "//", and just outside quotes; a single ";" is ordinary text. The
// blank before the mark stays, so "(A) ;; x" gives "(A) ".
TEST(LauncherLines, CommentCuts) {
  const struct {
    const char* line;
    const char* cut;
  } cases[] = {
      {"(A) ;; x", "(A) "},         {";; x", ""},           {"// x", ""},
      {"(A) // x", "(A) "},         {"\"a;;b\"", "\"a;;b\""}, {"(P \"a//b\") ;; c", "(P \"a//b\") "},
      {"(A ; b)", "(A ; b)"},       {"(A) ;", "(A) ;"},     {"\"x\" \";;\" ;;y", "\"x\" \";;\" "},
  };
  for (const auto& c : cases) EXPECT_EQ(cutComment(c.line), c.cut) << c.line;
  EXPECT_EQ(trimBlanks("  (A)\t "), "(A)");
}

// A final line end opens no empty last line, while an empty line in the middle is kept. A run of
// "\r" before "\n" goes as a whole: "x\r\r\n" gives "x".
TEST(LauncherLines, SplitsLinesAsTheDosModeReaderDoes) {
  EXPECT_EQ(splitLines("a\r\nb\n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitLines("a\n\nlast"), (std::vector<std::string>{"a", "", "last"}));
  EXPECT_EQ(splitLines("x\r\r\n"), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(splitLines("").empty());
}

// add() answers true once the statement is complete, and puts a blank after the line. An empty
// line leaves the balance at zero and still completes nothing. The "(" inside quotes is not
// counted.
TEST(StatementAssembly, JoinsLinesUntilTheBalanceIsZero) {
  StatementAssembly s;
  EXPECT_FALSE(s.add("(PLUS 1"));
  EXPECT_TRUE(s.add("2)"));
  EXPECT_EQ(s.text(), "(PLUS 1 2) ");
  s.clear();
  // A comment line yields nothing but one blank.
  EXPECT_FALSE(s.add(""));
  EXPECT_EQ(s.text(), " ");
  EXPECT_TRUE(s.add("(A \"(\")"));
  EXPECT_EQ(s.text(), " (A \"(\") ");
}

TEST(StatementAssembly, AStringEndingALineJoinsTheNextWithoutABlank) {
  StatementAssembly s;
  EXPECT_FALSE(s.add("(PRINTS \"ab"));
  // The next line starts outside a string again: its quote opens one, and
  // the ")" after it does not count.
  EXPECT_FALSE(s.add("cd\")"));
  EXPECT_EQ(s.text(), "(PRINTS \"abcd\")");
  EXPECT_EQ(s.balance(), 1);
}

TEST(StatementAssembly, ASurplusClosingParenthesisKeepsCollecting) {
  StatementAssembly s;
  // One surplus ")" leaves the balance at -1, and complete lists such as "(B)" cannot mend it. The
  // lone "(" brings it to 0, which ends a statement made of all three lines. discard() does reset
  // it: "(D" leaves 1, yet "(E)" then completes at once.
  EXPECT_FALSE(s.add("(A))"));
  EXPECT_EQ(s.balance(), -1);
  s.clear();  // never resets the balance
  EXPECT_FALSE(s.add("(B)"));
  EXPECT_FALSE(s.add("(C)"));
  EXPECT_TRUE(s.add("("));
  EXPECT_EQ(s.text(), "(B) (C) ( ");
  s.clear();
  EXPECT_FALSE(s.add("(D"));
  s.discard();
  EXPECT_TRUE(s.blank());
  EXPECT_TRUE(s.add("(E)"));
}

// Line ends at the start are dropped and later runs shrink to one, so a text of one line end
// becomes empty.
TEST(LauncherText, CollapseBlankLines) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"\n\n\nA\n\nB\n", "A\nB\n"}, {"", ""}, {"A", "A"}, {"\n", ""}, {"A\n\n", "A\n"},
               {"A\n\n\n\nB\n\n\nC", "A\nB\nC"}};
  for (const auto& c : cases) EXPECT_EQ(collapseBlankLines(c.in), c.out) << c.in;
}

// The longest numeric start of the word counts, so "12ms" gives 12 and "abc" gives 0. Halves go to
// the even neighbour: 2.5 gives 2, but 3.5 gives 4. Values too large stop at INT32_MAX.
TEST(LauncherText, OptionWordsAndTimeLimits) {
  EXPECT_EQ(lowerWord("-S"), "-s");
  EXPECT_EQ(lowerWord("-IAnsi"), "-iansi");
  const struct {
    const char* word;
    int32_t ms;
  } cases[] = {{"1500", 1500}, {"abc", 0}, {"", 0},     {"12ms", 12}, {"2.5", 2},  {"3.5", 4},
               {"1.5", 2},     {".5", 0},  {"1e3", 1000}, {"-5", -5}, {"7e", 7},  {"99999999999", INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(timeLimitOf(c.word), c.ms) << c.word;
  EXPECT_EQ(argumentString({"-o", "p.txt", "a"}), "-o p.txt a");
}

TEST(LauncherProtocol, PiecesOf79Characters) {
  testing::ScratchFolder folder;
  // The letter takes two bytes in UTF-8, so 79 of them are 158 bytes: a split that counted bytes
  // would fail here.
  const std::string line79 = [] {
    std::string s;
    for (int k = 0; k < 79; ++k) s += "ж";
    return s;
  }();
  {
    Protocol p;
    ASSERT_TRUE(p.open("c.txt"));
    p.consoleText(line79);
    p.consoleText(line79 + "z");
    p.consoleText("");
    p.consoleText("a\nb");
  }
  EXPECT_EQ(folder.read("c.txt"), " " + line79 + "\n\n " + line79 + "\n z\n\n \n\n a\nb\n\n");
  {
    Protocol p;
    ASSERT_TRUE(p.open("s.txt"));
    // Unlike consoleText, scriptText starts a new indented line at each line end within the text,
    // and closes with a line of one blank instead of an empty one.
    p.scriptText(line79);
    p.scriptText(line79 + "z\r\nb");
    p.numbered("(A)");
    p.numbered("");
  }
  EXPECT_EQ(folder.read("s.txt"), " " + line79 + "\n \n " + line79 + "\n z\n b\n \n000001 (A)\n000002 \n");
}

TEST(LauncherProtocol, WritesWindows1251WhenAsked) {
  testing::ScratchFolder folder;
  {
    Protocol p;
    ASSERT_TRUE(p.open("p.txt"));
    p.writeAnsi(true);
    p.line("Привет");
  }
  EXPECT_EQ(folder.read("p.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2\n");
  EXPECT_FALSE(Protocol().open("no/such/folder/p.txt"));
}

TEST(LauncherProtocol, StampLinesAndErrorReport) {
  testing::ScratchFolder folder;
  const std::string start = startLine(), end = endLine();
  EXPECT_EQ(start.rfind("<<<<<< ", 0), 0u);
  EXPECT_NE(start.find(" Начало " + std::string(44, '>')), std::string::npos);
  EXPECT_TRUE(start.ends_with(" Начало " + std::string(44, '>')));
  EXPECT_TRUE(end.ends_with(" Завершение " + std::string(40, '>')));
  const ErrorReport r = writeErrorReport(462, "Сервер недоступен", "NIL");
  // The second report is added after the first in the same file, so the final check expects both.
  writeErrorReport(91, "Неожиданный конец списка", "ERRSTATE");
  EXPECT_EQ(r.file, (folder.path() / "ERRORS.TXT").string());
  EXPECT_EQ(r.description, "Код: 462\nОписание: Сервер недоступен");
  EXPECT_EQ(folder.read("ERRORS.TXT"),
            "\n462\nСервер недоступен\nNIL\n\n\n91\nНеожиданный конец списка\nERRSTATE\n\n");
}

}  // namespace
}  // namespace ql::launchers
