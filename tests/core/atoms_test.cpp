#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/floattext.h"
#include "core/numtext.h"

namespace ql {
namespace {

struct AtomsTest : ::testing::Test {
  Machine m;
  Atom* make(const char* utf8) { return MakeAtom(m, fromUtf8(utf8)); }
  std::string name(const char* utf8) {
    Atom* a = make(utf8);
    return a ? toUtf8(a->storedName()) : "<none>";
  }
};

TEST_F(AtomsTest, CanonicalNamesAndClasses) {
  struct Case {
    const char* text;
    const char* name;
    uint32_t cls;
  } cases[] = {
      {"007", "7", Cls::Fixed},         {"+7", "7", Cls::Fixed},
      {"-007", "-7", Cls::Fixed},       {"-0", "0", Cls::Fixed},
      {"+0", "0", Cls::Fixed},          {"6/4", "3/2", Cls::Rational},
      {"-6/-4", "3/2", Cls::Rational},  {"6/-4", "-3/2", Cls::Rational},
      {"06/04", "3/2", Cls::Rational},  {"4/2", "2", Cls::Fixed},
      {"0/5", "0", Cls::Fixed},         {"-/5", "0", Cls::Fixed},
      {"1.5", "1.5000000000000000E+0", Cls::Float},
      {"15E-1", "1.5000000000000000E+0", Cls::Float},
      {"1D3", "1.0000000000000000E+3", Cls::Float},
      {"0.001", "1.0000000000000000E-3", Cls::Float},
      {"-2.", "-2.0000000000000000E+0", Cls::Float},
      {"-.5", "-5.0000000000000000E-1", Cls::Float},
      {"0.0", "0.0000000000000000E+0", Cls::Float},
      {"1E5E5", "1.0000000000000000E+5", Cls::Float},
      {"&HFF", "&HFF", Cls::Bits},      {"&H0FF", "&H0FF", Cls::Bits},
      {"#C(1 2)", "#C(1 2)", Cls::Complex}, {"#C(1.0 2)", "#C(1.0 2)", Cls::Complex},
      {"#C(1/2 3)", "#C(1/2 3)", Cls::Complex},
      {"#C(1 x)", "#C(1 x)", 0},        {".5", ".5", 0},
      {"E5", "E5", 0},                  {"1E", "1E", 0},
      {"5-", "5-", 0},                  {"--5", "--5", 0},
      {"1.2.3", "1.2.3", 0},            {"&H", "&H", 0},
      {"&H123456789", "&H123456789", 0}, {"1/2/3", "1/2/3", 0},
  };
  for (const Case& c : cases) {
    Atom* a = make(c.text);
    ASSERT_NE(a, nullptr) << c.text;
    EXPECT_EQ(toUtf8(a->storedName()), c.name) << c.text;
    EXPECT_EQ(a->cls, c.cls) << c.text;
  }
  EXPECT_FALSE(m.errFlag);
}

TEST_F(AtomsTest, EqualValuesAreOneAtom) {
  EXPECT_EQ(make("007"), make("7"));
  EXPECT_EQ(make("+7"), make("7"));
  EXPECT_EQ(make("1.50"), make("15E-1"));
  EXPECT_EQ(make("1D3"), make("1000.0"));
  EXPECT_EQ(make("6/4"), make("3/2"));
  EXPECT_EQ(make("&HFF"), make("&hff"));
  EXPECT_EQ(make("#C(1 2)"), make("#c(1 2)"));
  EXPECT_NE(make("&HFF"), make("&H0FF"));
  EXPECT_NE(make("#C(1 2)"), make("#C(1.0 2)"));
  // Two texts that agree in 15 significant digits are one FLOAT.
  EXPECT_EQ(make("0.1234567890123451"), make("0.1234567890123449"));
}

// Arithmetic finds its atoms by value, the reader by name: both meet in one
// atom on each side of the small table, of 18 digits and of int64's ends.
TEST_F(AtomsTest, ValuesAndNamesMeetInOneAtom) {
  const int64_t values[] = {0, -1, 8191, 8192, -1024, -1025, 5000050000, -5000050000,
                            999999999999999999, -999999999999999999, 1000000000000000000,
                            INT64_MAX, INT64_MIN};
  for (int64_t v : values) {
    const std::size_t count = m.objList.count();
    Atom* byValue = MakeFixed(m, v);
    const std::string text = std::to_string(v);
    EXPECT_EQ(make(text.c_str()), byValue) << v;
    EXPECT_EQ(m.objList.find(fromUtf8(text)), byValue) << v;
    EXPECT_EQ(MakeFixed(m, v), byValue) << v;
    EXPECT_EQ(toUtf8(byValue->storedName()), text);
    EXPECT_EQ(byValue->cls, Cls::Fixed);
    EXPECT_EQ(m.objList.count(), count + 1) << v;
    EXPECT_EQ(m.objList.item(m.objList.count()), byValue) << v;
  }
  // A removed value makes a new atom, found again by name and by value.
  Ref kept = MakeFixed(m, 5000050000);
  const std::size_t count = m.objList.count();
  m.objList.remove(u"5000050000");
  EXPECT_EQ(m.objList.count(), count - 1);
  EXPECT_EQ(m.objList.find(u"5000050000"), nullptr);
  Atom* again = MakeFixed(m, 5000050000);
  EXPECT_NE(again, kept.get());
  EXPECT_EQ(make("5000050000"), again);
  // Names that are no canonical integer stay apart from the values.
  Atom* padded = m.objList.add(u"0012", 0);
  EXPECT_NE(padded, MakeFixed(m, 12));
  EXPECT_EQ(m.objList.find(u"0012"), padded);
  EXPECT_NE(m.objList.add(u"-0", 0), MakeFixed(m, 0));
  // An atom already under a value's name is the one arithmetic gets, class and all.
  Atom* symbol = m.objList.add(u"777777777", 0);
  EXPECT_EQ(MakeFixed(m, 777777777), symbol);
  EXPECT_EQ(symbol->cls, 0u);
}

// A long integer computed as text (a product, a sum) is the atom its
// name reads as, whichever comes first; lengths around the name hash's
// words of four and steps of sixteen characters.
TEST_F(AtomsTest, ComputedLongIntegersMeetTheirNames) {
  const char* digits[] = {"100000000000000000", "1000000000000000000", "12345678901234567890", "123456789012345678901234567890123",
                          "1234567890123456789012345678901234567890123456789012345678901234"};
  for (const char* d : digits) {
    const std::string positive = d, negative = "-" + positive;
    const std::size_t count = m.objList.count();
    Atom* computed = MakeFixedText(m, fromUtf8(positive));  // computed first
    EXPECT_EQ(make(positive.c_str()), computed) << d;
    EXPECT_EQ(m.objList.find(fromUtf8(positive)), computed) << d;
    Atom* read = make(negative.c_str());  // read first
    EXPECT_EQ(MakeFixedText(m, fromUtf8(negative)), read) << d;
    EXPECT_EQ(read->cls, Cls::Fixed);
    EXPECT_EQ(toUtf8(read->storedName()), negative);
    EXPECT_EQ(m.objList.count(), count + 2) << d;
    EXPECT_EQ(m.objList.item(count + 1), computed) << d;
  }
  // An atom already under the name is the one the computation gets, class and all.
  Atom* symbol = m.objList.add(u"55555555555555555555", 0);
  EXPECT_EQ(MakeFixedText(m, u"55555555555555555555"), symbol);
  EXPECT_EQ(symbol->cls, 0u);
}

TEST_F(AtomsTest, SymbolsKeepTheirFirstSpelling) {
  Atom* a = make("foo");
  EXPECT_EQ(make("Foo"), a);
  EXPECT_EQ(make("FOO"), a);
  EXPECT_EQ(toUtf8(a->storedName()), "foo");
  EXPECT_EQ(make("ёж"), make("ЁЖ"));  // symbols are case-blind in Cyrillic too
  // An existing name keeps its class.
  EXPECT_EQ(m.objList.add(u"foo", Cls::Subr)->cls, 0u);
}

TEST_F(AtomsTest, StringsKeepTheirExactText) {
  EXPECT_NE(make("\"abc\""), make("\"ABC\""));
  EXPECT_NE(make("\"Ёж\""), make("\"ёж\""));
  EXPECT_EQ(toUtf8(make("\"Aé\"")->storedName()), "\"Aé\"");
  EXPECT_EQ(make("\"x\"")->cls, Cls::String);
  EXPECT_EQ(MakeString(m, u"x"), make("\"x\""));
}

TEST_F(AtomsTest, ZeroDenominator) {
  for (const char* text : {"5/0", "5/", "5/-0"}) {
    m.clearFlags();
    EXPECT_EQ(make(text), nullptr) << text;
    EXPECT_TRUE(m.errFlag);
    EXPECT_EQ(toUtf8(m.errText), "У рационального числа нулевой знаменатель");
  }
  // A complex text with a zero denominator is still made, with the flag set.
  m.clearFlags();
  EXPECT_NE(make("#C(1/0 2)"), nullptr);
  EXPECT_TRUE(m.errFlag);
}

TEST_F(AtomsTest, RationalRefusedWhileErrorFlagIsSet) {
  m.fail(u"x");
  EXPECT_EQ(make("1/3"), nullptr);
  EXPECT_NE(make("12"), nullptr);
  EXPECT_NE(make("abc"), nullptr);
}

TEST_F(AtomsTest, FloatOutOfRangeIsAnError) {
  EXPECT_EQ(make("1E999"), nullptr);
  EXPECT_TRUE(m.errFlag);
  m.clearFlags();
  EXPECT_EQ(toUtf8(make("1E-999")->storedName()), "0.0000000000000000E+0");
}

// A computed double's atom is the one its text reads as, made either way
// first: over every range of magnitudes, at the ends of the normal range
// and of 15-digit rounding, and for values that leave the range.
TEST_F(AtomsTest, FloatResultsAreTheAtomsOfTheirTexts) {
  std::mt19937_64 random(12345);
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1e15, 1e16, 1e17,
                                999999999999999.0, 9999999999999999.0, 123456789012345678.0, 1e20, 1e-5, 1e-300,
                                DBL_MIN, -DBL_MIN, DBL_MIN * 0.5, 5e-324, DBL_MAX, -DBL_MAX, 1.7976931348623e308,
                                9.99999999999999e307, 0.5, 2.5, 0.049999999999999996};
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    values.push_back(std::ldexp(double(random() % 1000000) - 500000, int(random() % 200) - 100));
    values.push_back(double(int64_t(random() % 2000001) - 1000000) / 1000);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    const bool resultFirst = i % 2 == 0;
    Atom* first = resultFirst ? makeFloatResult(m, v) : MakeAtom(m, floatResultText(v));
    const bool failed = m.errFlag;
    m.clearFlags();
    Atom* second = resultFirst ? MakeAtom(m, floatResultText(v)) : makeFloatResult(m, v);
    ASSERT_EQ(m.errFlag, failed) << v;
    m.clearFlags();
    ASSERT_EQ(first, second) << v;
    if (!first) continue;
    ASSERT_EQ(first->cls, Cls::Float) << v;
    ASSERT_EQ(first->num.d, ValText(first->storedName())) << v;
  }
}

TEST_F(AtomsTest, NumericCaches) {
  Atom* big = make("-123456789012345678901234567890");
  ASSERT_EQ(big->numCache, NumCache::Big);
  EXPECT_EQ(bigText(big->num.big->v), u"-123456789012345678901234567890");
  Atom* small = make("-42");
  ASSERT_EQ(small->numCache, NumCache::Int);
  EXPECT_EQ(small->num.i, -42);
  ASSERT_EQ(make("2.5")->numCache, NumCache::Double);
  EXPECT_EQ(make("2.5")->num.d, 2.5);
  EXPECT_DOUBLE_EQ(make("1/3")->num.d, 1.0 / 3);
}

TEST_F(AtomsTest, NumKindAndNumericText) {
  struct Case {
    const char* text;
    uint32_t kind;
  } kinds[] = {{"12", 32},   {"+12", 32},  {"-007", 32}, {"1.", 256}, {"-.5", 256},
               {"+.5", 256}, {"1E5", 256}, {"1D5", 256}, {"1E+5", 256}, {"1e-5", 256},
               {"1E5.5", 256}, {".5", 0},  {"E5", 0},    {"1E", 0},   {"5-", 0},
               {"1E5-", 0},  {"--5", 0},   {"1.2.3", 0}, {"+", 0},    {"", 0},
               {"&HFF", 64}, {"&HFG", 0}};
  for (const auto& c : kinds) EXPECT_EQ(NumKind(fromUtf8(c.text), u'.'), c.kind) << c.text;
  EXPECT_TRUE(IsNumericText(u" 1.5 ", u'.'));
  EXPECT_FALSE(IsNumericText(u"1,5", u'.'));
  EXPECT_TRUE(IsNumericText(u"1,5", u','));
  EXPECT_TRUE(IsNumericText(u"&O17", u'.'));
  EXPECT_FALSE(IsNumericText(u"&O18", u'.'));
}

// The digit scan reads four characters a word: a non-digit just below '0',
// just above '9' or far above either ends the run wherever it stands.
TEST(DigitRun, EndsAtTheFirstNonDigitInAnyLane) {
  const Text digits = u"12345678901234567";
  for (char16_t stop : {u'/', u':', u' ', u'\0', char16_t(0x8039), char16_t(0xFF10), char16_t(0xFFFF)})
    for (std::size_t at = 0; at < digits.size(); ++at) {
      Text t = digits;
      t[at] = stop;
      EXPECT_EQ(digitRunEnd(t, 0), at) << int(stop) << " at " << at;
      EXPECT_EQ(digitRunEnd(t, at), at);
    }
  EXPECT_EQ(digitRunEnd(digits, 3), digits.size());
  EXPECT_EQ(NumKind(Text(2000, u'7') + u"E5", u'.'), 256u);
  EXPECT_EQ(NumKind(Text(2000, u'7') + u":", u'.'), 0u);
}

TEST_F(AtomsTest, ValText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12abc", 12},  {" 1 000 ", 1000}, {"1,5", 1},     {"-2.5E2", -250},
               {"1D2", 100},   {"abc", 0},        {"&HFFFF", -1}, {"&HFFFF&", 65535},
               {"&H10", 16},   {"&O17", 15},      {"1E", 1},      {"1E5E5", 100000},
               {".5", 0.5},    {"\t-\n3", -3},
               // plain integers, read directly up to fifteen digits
               {"-42", -42}, {"007", 7}, {"123456789012345", 123456789012345.0},
               {"1234567890123456789", 1234567890123456789.0}, {"-12-3", -12}};
  for (const auto& c : cases) EXPECT_EQ(ValText(fromUtf8(c.text)), c.value) << c.text;
  EXPECT_TRUE(std::signbit(ValText(u"-0")));
}

TEST_F(AtomsTest, BytePackers) {
  EXPECT_EQ(IntToBytes(-1), (Text{0xFF, 0xFF}));
  EXPECT_EQ(IntToBytes(0x1234), (Text{0x34, 0x12}));
  EXPECT_EQ(BytesToInt(IntToBytes(-2)), -2);
  EXPECT_EQ(LongToBytes(0x01020304), (Text{4, 3, 2, 1}));
  EXPECT_EQ(DblToBytes(1, 2), (Text{1, 0, 0, 0, 2, 0, 0, 0}));
}

}  // namespace
}  // namespace ql
