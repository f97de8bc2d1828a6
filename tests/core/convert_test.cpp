/*
 * Feeds literal texts and numbers to the conversion functions and compares the results exactly.
 * Conversions that can fail take a Machine and report through its errFlag, which stays set until
 * clearFlags, so a check of the flag covers the calls made before it as well. The plain text
 * helpers need no machine.
 */
#include <gtest/gtest.h>

#include "core/convert.h"
#include "core/machine.h"

namespace ql {
namespace {

TEST(Convert, StrToDbl) {
  Machine m;
  EXPECT_EQ(StrToDbl(m, u"1,5"), 1.5);
  EXPECT_EQ(StrToDbl(m, u"12%"), 12);
  EXPECT_EQ(StrToDbl(m, u"1,5,7"), 1.5);
  EXPECT_EQ(StrToDbl(m, u" 1 000 "), 1000);
  EXPECT_EQ(StrToDbl(m, u"abc"), 0);
  // One check covers the five calls above, so text without a number, such as abc, reads as 0 and
  // raises no error.
  EXPECT_FALSE(m.errFlag);
  EXPECT_EQ(StrToDbl(m, Text(300, u'1')), 0);
  EXPECT_TRUE(m.errFlag);
  EXPECT_TRUE(m.errText.empty());  // the caller writes the message
}

// Ties go to the even neighbour: 1.5 and 2.5 both give 2. The comma that StrToDbl reads as a
// decimal point ends the number here, so "1,5" gives 1.
TEST(Convert, IntegerReadersRoundHalfToEvenWithinRange) {
  struct Case {
    const char16_t* text;
    int32_t lng;
    bool lngFails;
    bool intFails;
  } cases[] = {
      {u"2147483647", 2147483647, false, true}, {u"2147483648", 0, true, true},
      {u"-2147483648", INT32_MIN, false, true}, {u"1.5", 2, false, false},
      {u"0.5", 0, false, false},                {u"2.5", 2, false, false},
      {u"-2.5", -2, false, false},              {u"3.5", 4, false, false},
      {u"1,5", 1, false, false},                {u"-32768", -32768, false, true},
      {u"-32767", -32767, false, false},        {u"32767.4", 32767, false, false},
      {u"32767.6", 32768, false, true},
  };
  for (const auto& c : cases) {
    Machine m;
    EXPECT_EQ(StrToLng(m, c.text), c.lng) << toUtf8(c.text);
    EXPECT_EQ(m.errFlag, c.lngFails) << toUtf8(c.text);
    // StrToLng may have left the flag set, as for 2147483648, and StrToInt must be judged on its
    // own.
    m.clearFlags();
    int16_t i = StrToInt(m, c.text);
    EXPECT_EQ(m.errFlag, c.intFails) << toUtf8(c.text);
    // The 16-bit reader refuses -32768 although int16_t could hold it; where it succeeds it agrees
    // with the 32-bit reader.
    if (!c.intFails) {
      EXPECT_EQ(i, c.lng) << toUtf8(c.text);
    }
  }
}

TEST(Convert, DblTextIsTheGeneralForm) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.5, "1.5"},       {100, "100"},     {1234.5, "1234.5"},
               {0.0001, "0.0001"}, {1e-5, "1E-05"},  {1e15, "1E+15"},
               {1.23456789012346e15, "1.23456789012346E+15"},
               {1.0 / 3, "0.333333333333333"}, {-2, "-2"}, {1e14, "100000000000000"}};
  for (const auto& c : cases) EXPECT_EQ(toUtf8(DblText(c.v)), c.text);
  EXPECT_EQ(toUtf8(DblText(1.5, u',')), "1,5");
}

TEST(Convert, SmallTextHelpers) {
  EXPECT_EQ(NestPrefix(0, 5), u"");
  EXPECT_EQ(NestPrefix(1, 0), u"[00000] ");
  EXPECT_EQ(NestPrefix(1, 12), u"[00012] ");
  EXPECT_EQ(NestPrefix(2, 3), u"...");
  EXPECT_EQ(NestPrefix(2, 0), u"");
  EXPECT_EQ(Unquote(u"\"abc\""), u"abc");
  EXPECT_EQ(Unquote(u"\"\""), u"");
  EXPECT_EQ(Unquote(u"abc\""), u"abc");
  EXPECT_EQ(Unquote(u"abc"), u"abc");
  EXPECT_EQ(StripCtl(u"a\tb\nc"), u"abc");
  EXPECT_EQ(decimalText(0), u"0");
  EXPECT_EQ(decimalText(-7), u"-7");
  EXPECT_EQ(decimalText(1234567890), u"1234567890");
  EXPECT_EQ(decimalText(INT64_MAX), u"9223372036854775807");
  EXPECT_EQ(decimalText(INT64_MIN), u"-9223372036854775808");
}

TEST(Convert, HexToRGB) {
  Machine m;
  EXPECT_EQ(HexToRGB(m, u"&HFF0000"), 0xFFu);
  EXPECT_EQ(HexToRGB(m, u"&H0000FF"), 0xFF0000u);
  // Short input is filled with zeros on the left: 123 is 00 01 23, and red takes the lowest byte
  // of the result.
  EXPECT_EQ(HexToRGB(m, u"&H123"), 0x01u * 256 + 0x23u * 65536);
  // Beyond six digits only the last six count, in the plain form as in others.
  EXPECT_EQ(HexToRGB(m, u"&h7a1b2c3d"), 0x1Bu + 0x2Cu * 256 + 0x3Du * 65536);
  EXPECT_EQ(HexToRGB(m, u" &HA1B2C3D4"), 0xB2u + 0xC3u * 256 + 0xD4u * 65536);
  EXPECT_EQ(HexToRGB(m, u"&H"), 0u);
  EXPECT_EQ(HexToRGB(m, u"&H12 AB"), 0x12u * 256 + 0xABu * 65536);
  EXPECT_FALSE(m.errFlag);
  EXPECT_EQ(HexToRGB(m, u"99999999999"), 0u);
  EXPECT_TRUE(m.errFlag);
}

TEST(Convert, SplitCells) {
  std::vector<Text> cells(100, u"old");
  // 70 characters in cells of 31 make 31 + 31 + 8, the last filled up with 23 blanks; the old text
  // after it is emptied.
  SplitCells(Text(70, u'x'), cells, 31);
  EXPECT_EQ(cells[0], Text(31, u'x'));
  EXPECT_EQ(cells[2], Text(8, u'x') + Text(23, u' '));
  EXPECT_EQ(cells[3], u"");
  SplitCells(u"", cells, 5);
  EXPECT_EQ(cells[0], u"     ");
}

}  // namespace
}  // namespace ql
