/*
 * Checks the conversions between UTF-16 text, UTF-8 and Windows-1251, the guess at which of the
 * two a run of bytes holds, and letter case with the comparison and hash built on it. Most tests
 * walk a table of inputs and expected results, and a few sweep every byte or every 16-bit unit.
 * Text is counted in UTF-16 units, so a character above U+FFFF is a surrogate pair: conversion to
 * UTF-8 joins it, while the narrow encodings answer with one question mark per unit.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using ql::Text;

TEST(Utf8, RoundTripsValidText) {
  struct Case { std::string utf8; Text text; };
  // The encoding edges are U+FFFF, the last character of three bytes and one unit, and U+10000,
  // the first of four bytes and two units. A genuine U+FFFD has to pass as valid, so finding one
  // in the result does not prove bad input.
  const Case cases[] = {
      {"", u""},
      {"(SETQ X 1)", u"(SETQ X 1)"},
      {"Привет, Ёжик", u"Привет, Ёжик"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},                 // U+1F600, astral
      {"a\xF4\x8F\xBF\xBF" "b", u"a\xDBFF\xDFFF" "b"},       // U+10FFFF, the last code point
      {"\xEF\xBF\xBF\xF0\x90\x80\x80", u"\xFFFF\xD800\xDC00"},  // either side of the BMP edge
      {"\xEF\xBF\xBD", u"\xFFFD"},                           // a genuine U+FFFD is valid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_TRUE(ql::isValidUtf8(c.utf8));
    EXPECT_EQ(ql::fromUtf8(c.utf8), c.text);
    EXPECT_EQ(ql::toUtf8(c.text), c.utf8);
  }
}

// The number of replacements follows how far a sequence was well formed. E2 82 is a proper
// beginning that breaks off, so it gives one. C0 can start nothing, and E0 cannot be followed by
// 80, so there each byte gives its own.
TEST(Utf8, InvalidSequencesBecomeReplacementChars) {
  struct Case { std::string bytes; Text text; };
  const Case cases[] = {
      {"\xFF", u"\xFFFD"},
      {"a\x80" "b", u"a\xFFFD" "b"},                 // stray continuation byte
      {"\xD0", u"\xFFFD"},                           // cut off at the end
      {"\xE2\x82" "x", u"\xFFFD" "x"},               // cut-off sequence is one replacement
      {"\xF0\x9F\x98", u"\xFFFD"},
      {"\xC0\xAF", u"\xFFFD\xFFFD"},                 // overlong '/'
      {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},       // overlong, three bytes
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},       // encoded surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
      {"\xCF\xF0\xE8\xE2\xE5\xF2", u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD"},  // Windows-1251 text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_FALSE(ql::isValidUtf8(c.bytes));
    EXPECT_EQ(ql::fromUtf8(c.bytes), c.text);
  }
}

TEST(Utf8, LoneSurrogatesBecomeReplacementChars) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(ql::toUtf8(u"a\xD800" "b"), "a" + fffd + "b");
  EXPECT_EQ(ql::toUtf8(u"a\xDC00"), "a" + fffd);
  EXPECT_EQ(ql::toUtf8(u"\xD83D"), fffd);                  // high surrogate at the end
  EXPECT_EQ(ql::toUtf8(u"\xDE00\xD83D"), fffd + fffd);     // pair in the wrong order
  // The first high surrogate is alone, the second pairs with the low one after it. Skipping two
  // units at the first would lose the emoji.
  EXPECT_EQ(ql::toUtf8(u"\xD83D\xD83D\xDE00"), fffd + "\xF0\x9F\x98\x80");
}

TEST(Cp1251, DecodesRussianText) {
  EXPECT_EQ(ql::fromCp1251("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!"), u"Привет, мир!");
  EXPECT_EQ(ql::fromCp1251("\xC0\xDF\xE0\xFF"), u"АЯая");
}

TEST(Cp1251, EncodesEveryByteBackAndOthersAsQuestionMarks) {
  // The sweep includes 0x98, to which Windows-1251 gives no character; it maps to U+0098 so that
  // it can come back as the same byte.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, char(b));
    EXPECT_EQ(ql::toCp1251(ql::fromCp1251(byte)), byte) << b;
  }
  EXPECT_EQ(ql::toCp1251(u"Привет ё €"), "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8 \x88");
  // The emoji is two UTF-16 units, hence two question marks after "b".
  EXPECT_EQ(ql::toCp1251(u"a\u4E2Db\U0001F600"), "a?b??");
}

TEST(Cp1251, DecodesTheUpperHalfTable) {
  struct Case { unsigned char byte; char16_t unit; };
  const Case cases[] = {
      {0x80, u'Ђ'}, {0x82, u'‚'}, {0x88, u'€'}, {0x8F, u'Џ'}, {0x96, u'–'}, {0x97, u'—'},
      {0x98, u'\x0098'}, {0x99, u'™'}, {0x9F, u'џ'}, {0xA0, u'\x00A0'}, {0xA1, u'Ў'},
      {0xA2, u'ў'}, {0xA5, u'Ґ'}, {0xA8, u'Ё'}, {0xAA, u'Є'}, {0xAB, u'«'}, {0xAF, u'Ї'},
      {0xB2, u'І'}, {0xB4, u'ґ'}, {0xB8, u'ё'}, {0xB9, u'№'}, {0xBA, u'є'}, {0xBB, u'»'},
      {0xBF, u'ї'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(ql::fromCp1251(std::string(1, char(c.byte))), Text(1, c.unit));
  }
  // No two bytes decode alike, and ASCII stays ASCII.
  std::set<char16_t> seen;
  // 256 different results from 256 bytes are what makes the way back unambiguous; two bytes
  // sharing a character could not both be restored.
  for (int b = 0; b < 256; ++b) {
    const Text t = ql::fromCp1251(std::string(1, char(b)));
    ASSERT_EQ(t.size(), 1u);
    if (b < 0x80) {
      EXPECT_EQ(t[0], b);
    }
    seen.insert(t[0]);
  }
  EXPECT_EQ(seen.size(), 256u);
}

TEST(DecodeTextFile, ChoosesUtf8OrCp1251) {
  EXPECT_EQ(ql::decodeTextFile("(print \"Привет\")\n"), u"(print \"Привет\")\n");
  EXPECT_EQ(ql::decodeTextFile("\xEF\xBB\xBF(car x)"), u"(car x)");
  // These bytes are not valid UTF-8, so the text is read as Windows-1251, and the CR LF is left
  // alone.
  EXPECT_EQ(ql::decodeTextFile("(print \"\xCF\xF0\xE8\xE2\xE5\xF2\")\r\n"),
            u"(print \"Привет\")\r\n");
  // The mark is removed but does not settle the encoding: what follows it is still tested, and
  // here it turns out to be Windows-1251.
  EXPECT_EQ(ql::decodeTextFile("\xEF\xBB\xBF\xB8\xEB\xEA\xE0"), u"ёлка");  // mark before 1251
  EXPECT_EQ(ql::decodeTextFile(""), u"");
}

TEST(BytesToText, KeepsWholeUtf8LettersAndReadsOld1251) {
  const std::string privet = "Привет";  // 12 bytes of UTF-8
  struct Case {
    const char* what;
    std::string bytes;
    Text text;
  };
  // One whole UTF-8 letter anywhere makes the run UTF-8, and then a letter cut by either end is
  // dropped: 11 of the 12 bytes give "Приве". The first byte alone, D0, completes no letter and is
  // read as the Windows-1251 "Р". Stray bytes inside a UTF-8 run are read as Windows-1251 one by
  // one, so 97 becomes a dash.
  const Case cases[] = {
      {"whole UTF-8", privet + "\t\"", u"Привет\t\""},
      {"a letter cut by the end", privet.substr(0, 11), u"Приве"},
      {"a letter cut by the start", privet.substr(1), u"ривет"},
      {"an emoji cut after three bytes", "ё ok \xF0\x9F\x98", u"ё ok "},
      // without one whole UTF-8 letter the bytes are Windows-1251
      {"a lone 1251 letter", "\xEC", u"м"},
      {"a 1251 letter after ASCII", "ok \xEC", u"ok м"},
      {"a field inside one letter", privet.substr(0, 1), u"Р"},
      // "СЁ" and "ЩЁ" are byte pairs that UTF-8 could read
      {"pure 1251", "\xAB\xC2\xD1\xA8\xBB \xC5\xD9\xA8", u"«ВСЁ» ЕЩЁ"},
      {"1251 ending in a lead byte", "\xEC\xE8\xF0", u"мир"},
      {"UTF-8 with a stray 1251 word", privet + " \xEC\xE8\xF0 " + privet, u"Привет мир Привет"},
      {"a stray continuation byte", privet + "\x97" + privet, u"Привет—Привет"},
      {"empty", "", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ql::bytesToText(c.bytes), c.text) << c.what;
}

TEST(BytesToText, GivesEachCharactersBytes) {
  // "я" in UTF-8, a cut "я" at the end: the dump places characters by these lengths.
  ql::ByteChars chars("a\xD1\x8F\xD1");
  std::vector<std::pair<char32_t, std::size_t>> seen;
  // The cut letter is reported with a code of its own and not skipped, so the lengths 1 + 2 + 1
  // add up to the four bytes given.
  for (ql::ByteChar c; chars.next(c);) seen.emplace_back(c.code, c.length);
  const std::vector<std::pair<char32_t, std::size_t>> want = {{U'a', 1}, {U'я', 2}, {ql::ByteChars::CutLetter, 1}};
  EXPECT_EQ(seen, want);
}

TEST(Utf8Cut, EndsBetweenLetters) {
  const std::string s = "aя€😀";  // 1 + 2 + 3 + 4 bytes
  // want[n] is the longest cut of at most n bytes that splits no letter. For n = 2 the cut would
  // fall inside "я", so it drops back to 1; for n = 6 to 9 it stays before the emoji. The last
  // entry asks for 11 of 10 bytes and gets the whole length.
  const std::size_t want[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
  for (std::size_t n = 0; n < std::size(want); ++n) EXPECT_EQ(ql::utf8Cut(s, n), want[n]) << n;
}

TEST(Ascii, WidensAndNarrows) {
  EXPECT_EQ(ql::ascii("-12.5E+03"), u"-12.5E+03");
  // The two directions mark foreign input differently: a byte above 0x7F widens to U+FFFD, a unit
  // above it narrows to "?".
  EXPECT_EQ(ql::ascii("a\xD0" "b"), u"a\xFFFD" "b");
  EXPECT_EQ(ql::narrowAscii(u"1.5E+15"), "1.5E+15");
  EXPECT_EQ(ql::narrowAscii(u"1Ж2\xD83D\xDE00"), "1?2??");
}

TEST(CaseMapping, MapsLetterPairs) {
  struct Case { char16_t upper, lower; };
  const Case cases[] = {
      {u'A', u'a'}, {u'Z', u'z'}, {u'À', u'à'}, {u'Ö', u'ö'}, {u'Ø', u'ø'}, {u'Þ', u'þ'},
      {u'Ā', u'ā'}, {u'Ł', u'ł'}, {u'Ŋ', u'ŋ'}, {u'Ÿ', u'ÿ'}, {u'Ž', u'ž'}, {u'Α', u'α'},
      {u'Ω', u'ω'}, {u'Ά', u'ά'}, {u'Ώ', u'ώ'}, {u'Ϣ', u'ϣ'}, {u'А', u'а'}, {u'Я', u'я'},
      {u'Ё', u'ё'}, {u'Ђ', u'ђ'}, {u'Џ', u'џ'}, {u'Ў', u'ў'}, {u'Ї', u'ї'}, {u'Є', u'є'},
      {u'Ґ', u'ґ'}, {u'Ѣ', u'ѣ'}, {u'Ѳ', u'ѳ'}, {u'Ӏ', u'ӏ'}, {u'Ӂ', u'ӂ'}, {u'Ӎ', u'ӎ'},
      {u'Ӑ', u'ӑ'}, {u'Ӿ', u'ӿ'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.upper));
    EXPECT_EQ(ql::toUpperChar(c.lower), c.upper);
    EXPECT_EQ(ql::toLowerChar(c.upper), c.lower);
    // Mapping a letter to the case it already has must change nothing, otherwise a repeated
    // conversion would drift.
    EXPECT_EQ(ql::toUpperChar(c.upper), c.upper);
    EXPECT_EQ(ql::toLowerChar(c.lower), c.lower);
  }
}

// These have a partner in one direction that does not lead back: "ς" gives "Σ", but "Σ"
// lower-cases to "σ".
TEST(CaseMapping, OneWayAndUnchangedCharacters) {
  EXPECT_EQ(ql::toUpperChar(u'ς'), u'Σ');
  EXPECT_EQ(ql::toUpperChar(u'µ'), u'Μ');
  EXPECT_EQ(ql::toUpperChar(u'ı'), u'I');
  EXPECT_EQ(ql::toLowerChar(u'İ'), u'i');
  EXPECT_EQ(ql::toUpperChar(u'ſ'), u'S');
  // One unit maps to one unit, so "ß" stays and is not widened to "SS". A lone surrogate passes
  // through untouched.
  for (const char16_t c : Text(u"19_ß×÷ĸŉ҂€中ǅ\xD83D")) {
    SCOPED_TRACE(int(c));
    EXPECT_EQ(ql::toUpperChar(c), c);
    EXPECT_EQ(ql::toLowerChar(c), c);
  }
}

TEST(CaseMapping, IsIdempotentAndReversibleOverAllUnits) {
  // The counter is wider than the 16-bit unit; a char16_t would wrap to 0 after 0xFFFF and the
  // loop would not end.
  for (char32_t i = 0; i < 0x10000; ++i) {
    const auto c = char16_t(i);
    const char16_t up = ql::toUpperChar(c), low = ql::toLowerChar(c);
    ASSERT_EQ(ql::toUpperChar(up), up) << int(c);
    ASSERT_EQ(ql::toLowerChar(low), low) << int(c);
    // Only İ and ϴ lower-case to a letter whose capital is another one.
    if (low != c && c != u'İ' && c != u'ϴ') {
      ASSERT_EQ(ql::toUpperChar(low), c) << int(c);
    }
  }
}

// The lower-case text avoids letters such as "ς" that do not survive the round trip. "ß" stays
// small inside the capitals, so the length does not change.
TEST(CaseMapping, MapsWholeTexts) {
  const Text lower = u"съешь же ещё этих мягких французских булок, quillane ÿ straße";
  const Text upper = u"СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, QUILLANE Ÿ STRAßE";
  EXPECT_EQ(ql::toUpper(lower), upper);
  EXPECT_EQ(ql::toLower(upper), lower);
  EXPECT_EQ(ql::toUpper(u""), u"");
}

TEST(IgnoreCase, EqualityAndHashAgree) {
  struct Case { Text a, b; bool equal; };
  // The "σοφος" pair ends in "ς" against "Σ" and still counts as equal, which a comparison of
  // lower-case forms would miss; it has to go by the capitals. "Straße" and "STRASSE" differ
  // because no letter is expanded, and "е" and "ё" stay separate letters.
  const std::vector<Case> cases = {
      {u"", u"", true},
      {u"car", u"CAR", true},
      {u"MyFunc", u"myfUNC", true},
      {u"ёлка", u"ЁЛКА", true},
      {u"Ґанок", u"ґАНОК", true},
      {u"ΣΟΦΙΑ", u"σοφιας", false},
      {u"σοφος", u"ΣΟΦΟΣ", true},
      {u"Straße", u"STRASSE", false},
      {u"car", u"cars", false},
      {u"ел", u"ёл", false},
      {u"AB", u"BA", false},
      {u"x1", u"x2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ql::toUtf8(c.a) + " / " + ql::toUtf8(c.b));
    EXPECT_EQ(ql::equalsIgnoreCase(c.a, c.b), c.equal);
    EXPECT_EQ(ql::equalsIgnoreCase(c.b, c.a), c.equal);
    // Equal names must share a hash; these unequal ones must spread.
    EXPECT_EQ(ql::hashIgnoreCase(c.a) == ql::hashIgnoreCase(c.b), c.equal);
    // The hash may not depend on the case a name was written in, or a lookup in a hash table would
    // miss a name that compares equal.
    EXPECT_EQ(ql::hashIgnoreCase(c.a), ql::hashIgnoreCase(ql::toUpper(c.a)));
  }
}

TEST(KeyboardLetter, IsExactlyTheKeyboardRows) {
  const Text upper = u"QWERTYUIOPASDFGHJKLZXCVBNMЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ";
  const Text lower = u"qwertyuiopasdfghjklzxcvbnmйцукенгшщзхъфывапролджэячсмитьбю";
  std::set<char16_t> expected(upper.begin(), upper.end());
  expected.insert(lower.begin(), lower.end());
  // 26 Latin and 32 Russian letters in two cases make 116; "Ё" is not in the rows and is rejected
  // below. The count also guards the strings themselves: a Latin "A" typed for the Cyrillic one
  // would be a duplicate and shrink the set.
  ASSERT_EQ(expected.size(), 116u);
  for (char32_t i = 0; i < 0x10000; ++i) {
    const auto c = char16_t(i);
    ASSERT_EQ(ql::isKeyboardLetter(c), expected.count(c) == 1) << int(c);
  }
}

}  // namespace
