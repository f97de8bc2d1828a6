/*
 * Checks how ReadExpr turns text into atoms and pairs, and what it does with malformed, oversized
 * or random text. Most tests go through show, which reads, prints with ExprToStr and clears the
 * flags, so one table row pins reader and printer together. The machine carries state between
 * calls: the error flag and text until clearFlags, the lexeme table and ignored-tail note of the
 * last read, and the limits szLex and szOst. Tests that change a limit therefore set it before the
 * read it is meant for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "core/printer.h"
#include "core/reader.h"
#include "support/lisp_test.h"

namespace ql {
namespace {

struct ReaderTest : ::testing::Test {
  Machine m;

  Ref read(const char* utf8) { return ReadExpr(m, fromUtf8(utf8)); }
  // What the text reads as, printed, or "error: <message>".
  std::string show(const char* utf8) {
    Ref r = read(utf8);
    // Printing can fail as well and set the flag after this choice is made; r is then not
    // ERRSTATE, so the suffix below is added and the row fails.
    std::string out = m.errFlag ? "error: " + toUtf8(m.errText) : toUtf8(ExprToStr(m, r.get()));
    if (m.errFlag && r != m.errState) out += " (result is not ERRSTATE)";
    // Without this an error would carry over into the next row. The ignored-tail note outlives it,
    // which NotesTheIgnoredTail relies on.
    m.clearFlags();
    return out;
  }
  // A flat list text of n numbers.
  static std::string numbers(int n) {
    // Leaves a space before the closing parenthesis, as in "(1 2 )", which adds no lexeme.
    std::string s = "(";
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + " ";
    return s + ")";
  }
};

TEST_F(ReaderTest, ReadsAndPrintsInListNotation) {
  // A list after the dot is spliced in, and elements may still follow it: (A . (B) C) reads as (A
  // B C), while (A . B C) is an error. Tabs and newlines are dropped rather than separating, so
  // "A\nB" is the one atom AB. Numbers print normalized, as 6/4 does as 3/2.
  const char* cases[][2] = {
      {"(1 . (2 . 3))", "(1 2 . 3)"},
      {"(A . (B C))", "(A B C)"},
      {"(A . (B) C)", "(A B C)"},
      {"(A . B)", "(A . B)"},
      {"((A . NIL) . NIL)", "((A))"},
      {"(A (B) C)", "(A (B) C)"},
      {"((A . B) C)", "((A . B) C)"},
      {"( )", "NIL"},
      {"()", "NIL"},
      {"(())", "(NIL)"},
      {"", "NIL"},
      {" \t\n ", "NIL"},
      {"foo", "FOO"},
      {"(foo \"Bar\" &hff)", "(FOO \"Bar\" &HFF)"},
      {"A\nB", "AB"},
      {"(a\tb c)", "(AB C)"},
      {"\"a\"\"b\"", "\"a\"b\""},
      {"1D3", "1000.0"},
      {"2.0", "2.0"},
      {"0.5", "0.5"},
      {"1E20", "1E+20.0"},
      {"1E-5", "1E-05.0"},
      {"007", "7"},
      {"6/4", "3/2"},
  };
  for (auto& c : cases) EXPECT_EQ(show(c[0]), c[1]) << c[0];
}

TEST_F(ReaderTest, RewritesAbbreviations) {
  // A quoted number stays bare, but 5- is no number and gets its QUOTE. A comma becomes an element
  // of its own in front of what it marks, so `(A ,B) has three elements inside BACKQUOTE. In '(A .
  // (B . 'C)) the inner (QUOTE C) is a dotted tail, so its two elements are spliced into the list.
  const char* cases[][2] = {
      {"'X", "(QUOTE X)"},
      {"''X", "(QUOTE (QUOTE X))"},
      {"'5", "5"},
      {"'5-", "(QUOTE 5-)"},
      {"'(A B)", "(QUOTE (A B))"},
      {"(A 'B C)", "(A (QUOTE B) C)"},
      {"'.5", ".5"},
      {"`5", "5"},
      {"`X", "(BACKQUOTE X)"},
      {"`(A ,B ,@C)", "(BACKQUOTE (A , B ,@ C))"},
      {"`(A ,(F X))", "(BACKQUOTE (A , (F X)))"},
      {"'`(A)", "(QUOTE (BACKQUOTE (A)))"},
      {"`'X", "(BACKQUOTE (QUOTE X))"},
      // A quote before a comma takes the element after the comma along.
      {"`(A ',B)", "(BACKQUOTE (A (QUOTE , B)))"},
      {"`(A ',(F X) C)", "(BACKQUOTE (A (QUOTE , (F X)) C))"},
      {"#'F", "(FUNCTION F)"},
      {"#'(LAMBDA (X) X)", "(FUNCTION (LAMBDA (X) X))"},
      {"(MAPCAR #'CAR L)", "(MAPCAR (FUNCTION CAR) L)"},
      {"#'5", "5"},
      {"#C(1 2)", "#C(1 2)"},
      {"#c(1 2)", "#C(1 2)"},
      {"(A #C(1.5 -2) B)", "(A #C(1.5 -2) B)"},
      {"#C", "#C"},
      {"'(A '(B '(C)))", "(QUOTE (A (QUOTE (B (QUOTE (C))))))"},
      {"(A . ('B . (`(C ,D))))", "(A (QUOTE B) (BACKQUOTE (C , D)))"},
      {"'(A . (B . 'C))", "(QUOTE (A B QUOTE C))"},
      {"(`(A ',(B) ,@'C))", "((BACKQUOTE (A (QUOTE , (B)) ,@ (QUOTE C))))"},
      // A quote before ")" takes what a count of parentheses from that ")" ends at.
      {"((A ') (B))", "((A (QUOTE) NIL B))"},
  };
  for (auto& c : cases) EXPECT_EQ(show(c[0]), c[1]) << c[0];
}

// The rewrites take time linear in the text: a text eight times as long,
// read an eighth as often, takes about as long. When each rewrite moved
// the rest of the lexemes and each quoted list was walked to its end, the
// long text took eight times as long.
TEST_F(ReaderTest, RewritesOfLongTextsTakeLinearTime) {
  // One repetition takes 23 lexemes after rewriting, and each '(G with its closings 6 more, so
  // 3200 repetitions need about 92,800.
  m.settings.szLex = 100000;
  m.settings.szOst = 100000;
  auto text = [](int n) {
    std::string s = "(";
    for (int i = 0; i < n; ++i) s += " 'A `(B ,C) #'D (E . (F))";
    for (int i = 0; i < n; ++i) s += " '(G";
    return s + std::string(n, ')') + ")";
  };
  auto timeReads = [&](int n, int times) {
    const std::string t = text(n);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
      read(t.c_str());
      EXPECT_FALSE(m.errFlag) << toUtf8(m.errText);
    }
    return std::chrono::steady_clock::now() - start;
  };
  // Both sides read 3200 repetitions in total, 8 times 400 against once 3200, so linear work gives
  // a ratio near 1.
  const auto shortTexts = ql::testing::fastestOf(3, [&] { return timeReads(400, 8); });
  const auto longText = ql::testing::fastestOf(3, [&] { return timeReads(3200, 1); });
  // Quadratic work would come out near 8. The factor 3 leaves room for noise, and the 20 ms keep
  // very short timings from failing.
  EXPECT_LT(longText, 3 * shortTexts + std::chrono::milliseconds(20));
}

TEST_F(ReaderTest, ReportsMalformedTexts) {
  // Equal numbers of parentheses are not enough: ")(" fails because it closes before it opens. The
  // "Read: " prefix comes with elements left over after a dotted atom; a dot lacking something
  // before or after it gives the bare message.
  const char* cases[][2] = {
      {"(A . B C)", "Read: Неверная точечная запись"},
      {"(A . B (C))", "Read: Неверная точечная запись"},
      {"(. A)", "Неверная точечная запись"},
      {"(A .)", "Неверная точечная запись"},
      {". A", "Неверная точечная запись"},
      {"(A (. B))", "Неверная точечная запись"},
      {"(A", "Нарушен баланс скобок или неверна скобочная структура"},
      {"(A))", "Нарушен баланс скобок или неверна скобочная структура"},
      {")(", "Нарушен баланс скобок или неверна скобочная структура"},
      {"#C(1 2 3)", "Ошибка в изображении комплексного числа"},
      {"(A #C)", "Ошибка в изображении комплексного числа"},
      {"(A ')", "Нет закрывающей скобки для QUOTE(')"},
      {"(A `)", "Нет закрывающей скобки для BACKQUOTE(`)"},
      {"(#')", "Неверная запись #'"},
      {"(A 1/0)", "У рационального числа нулевой знаменатель"},
  };
  for (auto& c : cases) EXPECT_EQ(show(c[0]), std::string("error: ") + c[1]) << c[0];
}

TEST_F(ReaderTest, NotesTheIgnoredTail) {
  // The note is put together from the lexemes after rewriting, each followed by a space, so 'X
  // shows as "( QUOTE X ) ". It is no error, and the first expression is still returned. The last
  // row shows that a read without a tail empties the earlier note.
  const char* cases[][3] = {
      {"A B", "A", "Часть входного выражения \"B \" игнорируется!"},
      {"(A) B (C)", "(A)", "Часть входного выражения \"B ( C ) \" игнорируется!"},
      {"A 'X", "A", "Часть входного выражения \"( QUOTE X ) \" игнорируется!"},
      {"(A B)", "(A B)", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(show(c[0]), c[1]) << c[0];
    EXPECT_EQ(toUtf8(m.noteText), c[2]) << c[0];
  }
}

TEST_F(ReaderTest, StringsKeepTheirTextAndCase) {
  Ref s = read("\"Ab \"\"c\"\"\"");
  ASSERT_TRUE(s->isAtom());
  EXPECT_EQ(asAtom(s.get())->cls, Cls::String);
  // The stored name keeps the enclosing quotes and turns each doubled quote into one. An unclosed
  // string, as below, has only the opening quote.
  EXPECT_EQ(toUtf8(asAtom(s.get())->storedName()), "\"Ab \"c\"\"");
  EXPECT_NE(read("\"ab\"").get(), read("\"AB\"").get());
  EXPECT_EQ(read("(A \"x y)"), m.errState);  // the unclosed string swallows the ")"
  m.clearFlags();
  Ref unclosed = read("\"abc");
  EXPECT_EQ(toUtf8(asAtom(unclosed.get())->storedName()), "\"abc");
}

TEST_F(ReaderTest, CommaMarksStayAtoms) {
  Ref r = read("(,,X ,@Y ,@ ,)");
  ASSERT_FALSE(m.errFlag);
  // Only the first comma of ",,X" is split off; the rest stays the single atom ",X". The mark ",@"
  // is separated from Y.
  const char* names[] = {",", ",X", ",@", "Y", ",@", ","};
  Obj* p = r.get();
  for (const char* name : names) {
    ASSERT_TRUE(p && p->isPair());
    EXPECT_EQ(toUtf8(asAtom(asPair(p)->car)->storedName()), name);
    p = asPair(p)->cdr;
  }
}

TEST_F(ReaderTest, LexemeLimitCountsInsertedLexemes) {
  // Printing these would need more lexemes than the limit: show them with printDiag.
  auto readWithin = [&](int limit, const char* text) {
    m.settings.szLex = limit;
    Ref r = read(text);
    std::string out = m.errFlag ? "error: " + toUtf8(m.errText) : toUtf8(printDiag(m, r.get()));
    m.clearFlags();
    return out;
  };
  // (A B C) is exactly 5 lexemes, so the limit itself is allowed and a sixth fails.
  EXPECT_EQ(readWithin(5, "(A B C)"), "(A B C)");
  EXPECT_EQ(readWithin(5, "(A B C D)"), "error: Количество лексем превышает 5");
  // 'X grows to ( QUOTE X ), 4 lexemes. The failed read leaves the table empty.
  EXPECT_EQ(readWithin(3, "'X"), "error: Количество лексем превышает 3");
  EXPECT_EQ(m.lexemes.size(), 0u);
  EXPECT_EQ(readWithin(4, "'X"), "(QUOTE X)");
  EXPECT_EQ(m.lexemes.size(), 4u);
}

TEST_F(ReaderTest, ObjectStackBoundsNesting) {
  m.settings.szOst = 3;
  // With a limit of 3, four levels fit and five do not. Sublists side by side do not add up, as
  // the last check shows.
  EXPECT_EQ(show("((((A))))"), "((((A))))");
  EXPECT_EQ(show("(((((A)))))"), "error: Переполнение стека объектов");
  EXPECT_EQ(show("(A (B) (C) (D) (E))"), "(A (B) (C) (D) (E))");
}

// On a thread of the default stack size, where recursion this deep would overflow.
TEST_F(ReaderTest, DeepNestingReadsAndPrintsWithoutRecursion) {
  const int depth = 32000;
  // Exactly the lexemes of the text: 32000 opening, 32000 closing and the A.
  m.settings.szLex = 2 * depth + 1;
  m.settings.szOst = 32767;
  std::string text = std::string(depth, '(') + "A" + std::string(depth, ')');
  std::thread([&] {
    Ref r = read(text.c_str());
    // A failed ASSERT leaves only this lambda, so the thread still ends and is joined.
    ASSERT_FALSE(m.errFlag) << toUtf8(m.errText);
    int levels = 0;
    Obj* x = r.get();
    while (x && x->isPair()) {
      x = asPair(x)->car;
      ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(toUtf8(asAtom(x)->storedName()), "A");
    // Otherwise printing would stop after 3000 pairs.
    m.printUnlimited = true;
    // Printing goes by the dotted form, where each level takes "(", ".", NIL and ")", 4 lexemes,
    // plus one for the A.
    m.settings.szLex = 4 * depth + 1;
    EXPECT_EQ(toUtf8(ExprToStr(m, r.get())), text);
  }).join();
}

TEST_F(ReaderTest, FailedReadsLeaveNoPairs) {
  int before = m.cellCount();
  // Each text fails with lists already begun, the last one five levels deep, so the pairs built so
  // far must be given back.
  for (const char* text : {"(A . B C)", "(A (B (C 1/0)))", "(((((A . B C)))))"}) {
    Ref r = read(text);
    EXPECT_EQ(r, m.errState) << text;
    m.clearFlags();
  }
  EXPECT_EQ(m.cellCount(), before);
}

// Random texts, most made of the characters the tokenizer treats specially:
// the reader must neither crash nor keep pairs, and whatever it reads must print.
TEST_F(ReaderTest, SurvivesRandomTexts) {
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may differ between libraries.
  std::mt19937 rng(12345);
  const std::string special = "()'`,@#.\" \n\tCc12AB/-+E&H";
  std::uniform_int_distribution<int> length(0, 40), coin(0, 3), byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, special.size() - 1);
  // Low enough for texts of up to 40 bytes to run into the nesting limit.
  m.settings.szLex = 200;
  m.settings.szOst = 20;
  int before = m.cellCount();
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    // Three bytes in four come from the special set; the rest are arbitrary and need not form
    // valid UTF-8.
    for (int n = length(rng); n > 0; --n)
      bytes.push_back(coin(rng) ? special[pick(rng)] : char(byte(rng)));
    Ref r = ReadExpr(m, fromUtf8(bytes));
    if (!m.errFlag) {
      ASSERT_TRUE(r) << bytes;
      // The result is not compared: a printing error is allowed here and cleared below.
      ExprToStr(m, r.get());
      printDiag(m, r.get());
    }
    m.clearFlags();
  }
  EXPECT_EQ(m.cellCount(), before);
}

TEST_F(ReaderTest, PrintLengthFollowsTheLexemeLimit) {
  // A flat list of n atoms prints as 4n + 1 lexemes.
  Ref fits = read(numbers(2499).c_str());
  ASSERT_FALSE(m.errFlag);
  Text printed = ExprToStr(m, fits.get());
  EXPECT_FALSE(m.errFlag);
  EXPECT_TRUE(printed.ends_with(u" 2498 2499)"));
  // Reading takes only 2502 lexemes and succeeds, but printing needs 4 * 2500 + 1 = 10001, one
  // over the limit; 2499 numbers need 9997.
  Ref tooLong = read(numbers(2500).c_str());
  ASSERT_FALSE(m.errFlag);
  EXPECT_EQ(ExprToStr(m, tooLong.get()), u"");
  EXPECT_EQ(toUtf8(m.errText), "Количество лексем превышает 10000");
}

}  // namespace
}  // namespace ql
