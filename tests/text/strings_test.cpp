/*
 * Runs the string builtins through their handlers and compares what they give, as printed text,
 * with what is expected. Most cases are table rows: the arguments become a Lisp list, the handler
 * is found by name in stringsTable, and a failure comes back as its message with the flags
 * cleared, so the next row can use the same machine. Where printed text is not enough, the tests
 * call a handler themselves and look at the atom, since equal strings must be one and the same
 * atom. The dump lines are taken through callBuiltin instead.
 */
#include "core/dispatch.h"
#include "core/reader.h"
#include "core/stringatoms.h"
#include "support/lisp_test.h"
#include "text/builtin_call.h"

namespace ql {

// The word extern is needed: a const at namespace scope is otherwise local to its own source file
// and would not link to the table.
extern const std::span<const Binding> stringsTable;

namespace {

// This run hides the one in BuiltinCall, so the call inside has to name the base class.
struct StringsTest : BuiltinCall {
  std::string run(const std::string& name, const std::vector<std::string>& args) {
    return BuiltinCall::run(stringsTable, name, args);
  }
};

// The outcome is compared as printed: a string keeps its quotes, so "\"\"" is the empty string,
// while NIL, T and numbers stand bare.
struct Case {
  const char* name;
  std::vector<std::string> args;
  const char* outcome;
};

// A mismatch does not stop the loop, so one run reports every wrong row. The label repeats the
// whole call, because many rows share a builtin's name.
void expectOutcomes(StringsTest& t, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string shown = c.name;
    for (const std::string& a : c.args) shown += " " + a;
    EXPECT_EQ(t.run(c.name, c.args), c.outcome) << shown;
  }
}

// Positions count from 1, and 0 from STRIND means not found. STRDEL and STRMID cut a length that
// runs past the end: "abc" from 2 with length 2147483647 loses "bc", though start plus length
// exceeds 32 bits. STRINJ accepts the place just after the last character, 4 for "abc". STRUPD
// keeps the length: "XYZ" put at 5 of "abcdef" leaves room for just "XY".
TEST_F(StringsTest, Results) {
  // STRCAT joins the printed forms, so "E+03/2" is the end of 1.5000000000000000E+0 followed by
  // 3/2, the reduced 6/4. STRREP goes on after each replacement: "aaaa" with "aa" to "b" gives
  // "bb", and the "bb" put in for "b" is not searched again.
  expectOutcomes(*this, {
      {"STRLEN", {"\"\""}, "0"},
      {"STRLEN", {"\"ab\"", "\"cde\""}, "2"},
      {"STRLEN", {"\"a\"b\""}, "3"},  // an inner quote is a character
      {"STRCAT", {}, "\"\""},
      {"STRCAT", {"\"a\"", "NIL", "12"}, "\"aNIL12\""},
      {"STRCAT", {"\"x\"", "Foo", "1.5", "6/4"}, "\"xFoo1.5000000000000000E+03/2\""},
      {"STRCMP", {"\"a\"", "\"b\""}, "-1"},
      {"STRCMP", {"\"b\"", "\"a\""}, "1"},
      {"STRCMP", {"\"ab\"", "\"ab\""}, "0"},
      {"STRCMP", {"\"a\"", "\"A\""}, "1"},
      {"STRCMP", {"\"ab\"", "\"abc\""}, "-1"},
      {"STRIND", {"\"abcabc\"", "\"ca\""}, "3"},
      {"STRIND", {"\"abc\"", "\"\""}, "1"},
      {"STRIND", {"\"\"", "\"\""}, "0"},
      {"STRIND", {"\"abc\"", "\"x\""}, "0"},
      {"STRDEL", {"\"abcdef\"", "2", "3"}, "\"aef\""},
      {"STRDEL", {"\"abc\"", "3", "10"}, "\"ab\""},
      {"STRDEL", {"\"abc\"", "2", "2147483647"}, "\"a\""},
      {"STRINJ", {"\"abc\"", "4", "\"x\""}, "\"abcx\""},
      {"STRINJ", {"\"abc\"", "1", "\"x\""}, "\"xabc\""},
      {"STRMID", {"\"abcdef\"", "3"}, "\"cdef\""},
      {"STRMID", {"\"abc\"", "5"}, "\"\""},
      {"STRMID", {"\"abcdef\"", "2", "3"}, "\"bcd\""},
      {"STRMID", {"\"abcdef\"", "5", "9"}, "\"ef\""},
      {"STRUPD", {"\"abcdef\"", "5", "\"XYZ\""}, "\"abcdXY\""},
      {"STRUPD", {"\"abcdef\"", "2", "\"XY\""}, "\"aXYdef\""},
      {"STRUPD", {"\"abc\"", "1", "\"\""}, "\"abc\""},
      {"STRREP", {"\"aaaa\"", "\"aa\"", "\"b\""}, "\"bb\""},
      {"STRREP", {"\"abc\"", "\"\"", "\"x\""}, "\"abc\""},
      {"STRREP", {"\"abab\"", "\"b\"", "\"bb\""}, "\"abbabb\""},
      {"STRATRIM", {"\"  a b  \""}, "\"a b\""},
      {"STRLTRIM", {"\"  a b  \""}, "\"a b  \""},
      {"STRRTRIM", {"\"  a b  \""}, "\"  a b\""},
      {"STRATRIM", {"\"\ta \""}, "\"\ta\""},  // only blanks are trimmed
      {"STRPRESS", {"\" a b\tc \""}, "\"ab\tc\""},
      {"STRREV", {"\"abc\""}, "\"cba\""},
      {"STRUCASE", {"\"abc Привет ёж\""}, "\"ABC ПРИВЕТ ЁЖ\""},
      {"STRLCASE", {"\"ABC ПРИВЕТ ЁЖ\""}, "\"abc привет ёж\""},
      {"STRASC", {"\"A\""}, "65"},
      {"STRASC", {"\"Яблоко\""}, "1071"},
      {"STRCHR", {"65"}, "\"A\""},
      {"STRCHR", {"1040"}, "\"А\""},
      {"STRSPACE", {"0"}, "\"\""},
      {"STRSPACE", {"3"}, "\"   \""},
      {"STRSTRING", {"3", "65"}, "\"AAA\""},
      {"STRSTRING", {"2", "1046"}, "\"ЖЖ\""},
      {"STRISFIX", {"\"-12\""}, "T"},
      {"STRISFIX", {"\"+\""}, "NIL"},
      {"STRISFIX", {"\"\""}, "NIL"},
      {"STRISFIX", {"\"1.0\""}, "NIL"},
      {"STRISFIX", {"\"+-5\""}, "NIL"},
      {"STRISFLO", {"\"-1.5E3\""}, "T"},
      {"STRISFLO", {"\"+-5\""}, "T"},
      {"STRISFLO", {"\"&H10\""}, "NIL"},
      {"STRISFLO", {"\"1e5\""}, "T"},
      {"STRISFLO", {"\"1D5\""}, "T"},
      {"STRISFLO", {"\"5.\""}, "T"},
      {"STRISFLO", {"\".5\""}, "NIL"},
      {"STRISFLO", {"\"1,5\""}, "NIL"},
      {"STRISFLO", {"\" 1\""}, "NIL"},
      {"STRISFLO", {"\"12\""}, "T"},
  });
}

// Rows with two faults fix which check comes first. STRDEL with x and (1) complains of the third
// argument not being an atom before it looks at the type of x; STRSTRING with 2000 and x reports
// the type of the second before the range of the first.
TEST_F(StringsTest, FailedChecksInTheirOrder) {
  // A NIL argument is not handled alike everywhere: STRLEN takes it as omitted, but STRMID refuses
  // a written NIL as a wrong type, though leaving the third argument out is allowed.
  expectOutcomes(*this, {
      {"STRLEN", {}, "error: STRLEN: опущен параметр"},
      {"STRLEN", {"NIL"}, "error: STRLEN: опущен параметр"},
      {"STRLEN", {"(1)"}, "error: STRLEN: параметр - не атом"},
      {"STRLEN", {"5"}, "error: STRLEN: параметр - не строка"},
      {"STRASC", {"\"\""}, "error: STRASC: аргумент - пустая строка"},
      {"STRASC", {"(1)"}, "error: STRASC: аргумент должен быть атом"},
      {"STRREV", {"x"}, "error: STRREV: аргумент должен иметь тип STRING"},
      {"STRRTRIM", {"5"}, "error: STRRTRIM: параметр - не строка"},
      {"STRRTRIM", {"(1)"}, "error: STRLRTRIM: параметр - не атом"},
      {"STRISFLO", {}, "error: strIsFlo: опущен параметр"},
      {"STRCAT", {"\"a\"", "(1)"}, "error: STRCAT: один из аргументов - не атом"},
      {"STRCMP", {"\"a\""}, "error: STRCMP: неверно количество аргументов"},
      {"STRCMP", {"\"a\"", "\"b\"", "\"c\""}, "error: STRCMP: неверно количество аргументов"},
      {"STRCMP", {"\"a\"", "(1)"}, "error: STRCMP: один из аргументов - не строка"},
      {"STRIND", {"\"abc\"", "NIL"}, "error: STRIND: один или оба параметра - не строки"},
      {"STRIND", {"\"abc\""}, "error: STRIND: опущен второй параметр"},
      {"STRIND", {"(1)"}, "error: STRIND: первый параметр - не атом"},
      {"STRIND", {"\"abc\"", "(1)"}, "error: STRIND: второй параметр - не атом"},
      {"STRDEL", {"\"abc\"", "4", "1"}, "error: STRDEL: начальная позиция за пределами строки"},
      {"STRDEL", {"\"abc\"", "0", "1"}, "error: STRDEL: один из числовых аргументов неположителен"},
      {"STRDEL", {"\"abc\"", "1", "99999999999"},
       "error: STRDEL: один из числовых аргументов неположителен"},
      {"STRDEL", {"\"abc\""}, "error: STRDEL: опущены второй и третий параметры"},
      {"STRDEL", {"\"abc\"", "1"}, "error: STRDEL: опущен третий параметр"},
      {"STRDEL", {"x", "1", "(1)"}, "error: STRDEL: третий параметр - не атом"},
      {"STRDEL", {"x", "1", "1"}, "error: STRDEL: неверен тип одного или более параметров"},
      {"STRINJ", {"\"abc\"", "5", "\"x\""}, "error: STRINJ: начальная позиция за пределами строки"},
      {"STRINJ", {"\"abc\"", "0", "\"x\""}, "error: STRINJ: начальная позиция за пределами строки"},
      {"STRINJ", {"\"abc\"", "1", "1"}, "error: STRINJ: неверен тип одного или более параметров"},
      {"STRMID", {"\"abc\"", "2", "NIL"}, "error: STRMID: неверен тип одного или более параметров"},
      {"STRMID", {"\"abc\"", "0"}, "error: STRMID: второй параметр неположителен"},
      {"STRMID", {"\"abc\"", "99999999999"}, "error: STRMID: второй параметр неположителен"},
      {"STRMID", {"\"abc\"", "1", "0"}, "error: STRMID: второй и/или третий параметр неположителен"},
      {"STRMID", {"x", "1", "(1)"}, "error: STRMID: третий параметр - не атом"},
      {"STRUPD", {"\"\"", "1", "\"x\""}, "error: STRUPD: позиция замены за пределами строки"},
      {"STRUPD", {"\"abc\"", "1"}, "error: STRUPD: опущен один или более обязательных параметров"},
      {"STRUPD", {"\"abc\"", "NIL", "(1)"}, "error: STRUPD: второй параметр = Nil"},
      {"STRUPD", {"\"abc\"", "1", "(1)"}, "error: STRUPD: третий параметр - не атом"},
      {"STRUPD", {"\"abc\"", "\"1\"", "\"x\""},
       "error: STRUPD: один или более параметров имеют недопустимый тип"},
      {"STRREP", {"\"abc\"", "\"b\"", "NIL"}, "error: STRREP: опущен третий параметр"},
      {"STRREP", {"\"abc\""}, "error: STRREP: опущен второй и третий параметры"},
      {"STRREP", {"\"abc\"", "\"b\"", "b"}, "error: STRREP: один или более параметров - не строка"},
      {"STRCHR", {"70000"}, "error: STRCHR: значение параметра вне диапазона [0,65535]"},
      {"STRCHR", {"-1"}, "error: STRCHR: значение параметра вне диапазона [0,65535]"},
      {"STRCHR", {"99999999999999999999999"},
       "error: STRCHR: значение параметра вне диапазона [0,65535]"},
      {"STRCHR", {"1.5"}, "error: STRCHR: параметр должен иметь тип FIXED"},
      {"STRSPACE", {"1001"}, "error: strSpace: значение параметра вне диапазона [0,1000]"},
      {"STRSTRING", {"0", "65"}, "error: strString: значение первого параметра вне диапазона [1,1000]"},
      {"STRSTRING", {"1", "65536"},
       "error: strString: значение второго параметра вне диапазона [0,65535]"},
      {"STRSTRING", {"2000", "x"}, "error: strString: второй параметр должен иметь тип FIXED"},
      {"STRSTRING", {"2"}, "error: strString: опущен второй параметр"},
  });
}

TEST_F(StringsTest, CodesAreUtf16Units) {
  EXPECT_EQ(toUtf8(stringText(call(stringsTable, "STRCHR", {"256"}).get())), "Ā");
  // A character outside the basic plane is two units.
  EXPECT_EQ(run("STRLEN", {"\"😀\""}), "2");
  // 55357 is 0xD83D, the first half of the surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
  // upper ten bits, 0x3D, are added to 0xD800.
  EXPECT_EQ(run("STRASC", {"\"😀\""}), "55357");
  // BLO2STR keeps a double quote as character 3.
  Ref three = m.cons(MakeString(m, u"\x03x"), nullptr);
  // The stored 3 must read back as 34, the code of the double quote.
  EXPECT_EQ(printed(handler(stringsTable, "STRASC")(m, three.get()).get()), "34");
  Ref zero = call(stringsTable, "STRCHR", {"0"});
  // The expected text is built by count, since a literal holding just a zero character would be
  // taken as empty.
  EXPECT_EQ(stringText(zero.get()), Text(1, u'\0'));
}

// Three builtins write their dump lines under names of their own spelling.
TEST_F(StringsTest, DumpNames) {
  const struct {
    const char16_t* name;
    const char* args;
    const char* lines;
  } cases[] = {
      {u"STRISFLO", "\"1\"", "strIsFlo вход: A=(\"1\")\nstrIsFlo выход: Рез=T\n"},
      {u"STRSPACE", "2", "strSpace вход: A=(2)\nstrSpace выход: Рез=\"  \"\n"},
      {u"STRSTRING", "2 65", "strString вход: A=(2 65)\nstrString выход: Рез=\"AA\"\n"},
  };
  // Arguments are read as Lisp source, so "2 65" becomes the list (2 65). Each recorded line gets
  // a line break before the comparison, which makes a missing or extra line show up.
  for (const auto& c : cases) {
    Ref args = ReadExpr(m, u"(" + fromUtf8(c.args) + u")");
    std::string lines;
    for (const std::string& line : testing::dumpLines(m, [&] { callBuiltin(m, c.name, args.get()); }))
      lines += line + "\n";
    EXPECT_EQ(lines, c.lines) << toUtf8(c.name);
  }
}

// "ab" joined to "c" and the part of "xabc" from position 2 are both "abc", reached by different
// builtins; both must give the same atom.
TEST_F(StringsTest, EqualTextsAreOneAtom) {
  Ref a = call(stringsTable, "STRCAT", {"\"ab\"", "\"c\""});
  Ref b = call(stringsTable, "STRMID", {"\"xabc\"", "2"});
  EXPECT_EQ(a, b);
  EXPECT_NE(a, call(stringsTable, "STRUCASE", {"\"abc\""}));
}

// STRCAT hashes only what it adds to its first string and matches a found
// name piece by piece: every split of a text, in two or three pieces,
// across the word boundaries of its hash meets the text made whole,
// whichever of the two is made first, and so does a text grown step by step.
TEST_F(StringsTest, ConcatenationsMeetTheWholeText) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  // With x the whole text is made first and STRCAT must find it; with y STRCAT goes first and
  // MakeString must find its atom. The letter also starts the text, so the second pass does not
  // meet atoms from the first.
  for (char order : {'x', 'y'})
    for (std::size_t lead = 0; lead <= 12; ++lead)
      for (std::size_t piece = 0; piece <= 12; ++piece) {
        // With lead 2 and piece 3, "xab" and "cde" must meet "xabcde". The head has 1 to 13
        // characters and the tail 0 to 12, so the join falls at many offsets within a hash word.
        const std::string head = order + letters.substr(0, lead);
        const std::string tail = letters.substr(lead, piece);
        const Text whole = fromUtf8(head + tail);
        Atom* made = order == 'x' ? MakeString(m, whole) : nullptr;
        Ref joined = call(stringsTable, "STRCAT", {"\"" + head + "\"", "\"" + tail + "\""});
        if (!made) made = MakeString(m, whole);
        // Pointers are compared, not texts: a second atom with the same spelling would fail here.
        EXPECT_EQ(joined.get(), made) << order << " " << lead << "+" << piece;
      }
  // Three pieces: a word of the hash may span all of them.
  const std::string three = "q" + letters.substr(0, 13);
  // The cuts i and j run over all places in the 14 characters, ends included, so the middle or
  // last piece may be empty. With i = 1 and j = 3 the pieces are "xq", "ab" and "cdefghijklm".
  for (char order : {'x', 'y'})
    for (std::size_t i = 0; i <= three.size(); ++i)
      for (std::size_t j = i; j <= three.size(); ++j) {
        const Text whole = fromUtf8(order + three);
        Atom* made = order == 'x' ? MakeString(m, whole) : nullptr;
        // The inner parentheses matter: without them a string literal plus a char would be pointer
        // arithmetic, not joining.
        Ref joined = call(stringsTable, "STRCAT",
                          {"\"" + (order + three.substr(0, i)) + "\"", "\"" + three.substr(i, j - i) + "\"",
                           "\"" + three.substr(j) + "\""});
        if (!made) made = MakeString(m, whole);
        EXPECT_EQ(joined.get(), made) << order << " " << i << "," << j;
      }
  std::string grown = "\"\"";
  Text text;
  for (int step = 0; step < 40; ++step) {
    Ref next = call(stringsTable, "STRCAT", {grown, "\"ab-\""});
    // The stored name includes its quotes, so it can serve as the next argument unchanged; text
    // holds the same characters without them.
    grown = toUtf8(asAtom(next.get())->storedName());
    text += u"ab-";
    EXPECT_EQ(next.get(), MakeString(m, text)) << step;
  }
}

TEST_F(StringsTest, TextsStopAtTheStringLimit) {
  // Twice 16382 is 32764, exactly the limit, so the first join succeeds and one more character
  // fails. STRINJ below would give 16382 + 16383 = 32765, one too many.
  std::string half = "\"" + std::string(16382, 'a') + "\"";
  Ref full = call(stringsTable, "STRCAT", {half, half});
  EXPECT_EQ(stringText(full.get()).size(), MaxStringLength);
  EXPECT_EQ(run("STRCAT", {half, half, "\"b\""}), "error: STRCAT: длина строки превышает 32764 символа");
  EXPECT_EQ(run("STRINJ", {half, "1", "\"" + std::string(16383, 'b') + "\""}),
            "error: STRINJ: длина строки превышает 32764 символа");
  // The subject itself fits; doubling each of its 16383 letters would give 32766.
  std::string over = "\"" + std::string(16383, 'a') + "\"";
  EXPECT_EQ(run("STRREP", {over, "\"a\"", "\"bb\""}), "error: STRREP: длина строки превышает 32764 символа");
}

}  // namespace
}  // namespace ql
