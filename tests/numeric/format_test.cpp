/*
 * Checks the formatting engine at two levels. The FormatPatternTest cases call FormatPattern
 * directly and compare its text, with the decimal comma, for number, exponent, date and named
 * patterns. The FormatTest cases go through the FORMAT builtin, which turns the first comma into a
 * point, fits the text to a field width and reports bad arguments. A pattern row that changes can
 * therefore also change what the builtin shows.
 */
#include "numeric/format.h"

#include "numeric/numeric_call.h"

namespace ql {
namespace {

struct FormatTest : NumericCall {};

// Turns a false return into the word "refused", so a table row can expect a refusal in the same
// way as a text.
std::string formatted(double v, const char16_t* pattern) {
  Text out;
  if (!FormatPattern(v, pattern, out)) return "refused";
  return toUtf8(out);
}

// The engine writes as the Russian locale does: "," before the decimals.
TEST(FormatPatternTest, NumberPatterns) {
  // The double nearest 1.005 lies slightly below it, yet the row expects 1,01, so rounding has to
  // follow the decimal digits. Digits beyond the pattern's places go in at the first place: 123456
  // in 00-00 gives 1234-56. A value that rounds to zero loses its minus, and an empty negative
  // section falls back to the first one.
  const struct {
    double v;
    const char16_t* pattern;
    const char* text;
  } cases[] = {
      {1234567, u"0", "1234567"},
      {5, u"000", "005"},
      {5, u"0##", "005"},
      {1234.5, u"0.00", "1234,50"},
      {0.5, u"#.##", ",5"},
      {0, u"#", ""},
      {0, u"0.0#", "0,0"},
      {1.005, u"0.00", "1,01"},
      {0.125, u"0.00", "0,13"},  // halves go up
      {2.5, u"0", "3"},
      {9.996, u"0.00", "10,00"},
      {1234.5, u"#,##0.00", "1 234,50"},
      {1234567.891, u"#,##0", "1 234 568"},
      {123, u"#,##0", "123"},
      {1234567, u"#,##0,", "1 235"},  // a comma after the last place scales by 1000
      {1234567, u"0,,", "1"},
      {0.256, u"0%", "26%"},
      {0.5, u"0.0 %", "50,0 %"},
      {12.5, u".00", "12,50"},
      {42, u"\"№\"0", "№42"},
      {42, u"0\\%", "42%"},
      {42, u"0 шт.", "42 шт,"},  // the first "." is the decimal point
      {42, u"0\" шт.\"", "42 шт."},
      {1234, u"00-00", "12-34"},
      {123456, u"00-00", "1234-56"},
      {-5, u"0", "-5"},
      {-0.001, u"0.00", "0,00"},
      {-5, u"0;(0)", "(5)"},
      {0, u"0;(0);\"ноль\"", "ноль"},
      {5, u"0;(0);\"ноль\"", "5"},
      {-5, u"0;;", "-5"},
      {1.5, u"", "1,5"},
      {1e20, u"0", "100000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatted(c.v, c.pattern), c.text) << c.v << " " << toUtf8(c.pattern);
}

TEST(FormatPatternTest, ExponentPatterns) {
  // The places before the point set the exponent: 00.0 keeps two digits, so 12345 is 12,3E+3, and
  // a pattern starting with the point gives ,12345E+3 for 123.45. E- writes a sign for negative
  // exponents alone, and rounding may carry into the exponent, as 99999 becoming 1,00E+05 shows.
  const struct {
    double v;
    const char16_t* pattern;
    const char* text;
  } cases[] = {
      {12345, u"0.00E+00", "1,23E+04"},
      {12345, u"0.00E-00", "1,23E04"},
      {0.00012345, u"0.00E-00", "1,23E-04"},
      {0.00012345, u"0.00E+0", "1,23E-4"},
      {12345, u"00.0E+0", "12,3E+3"},
      {99999, u"0.00E+00", "1,00E+05"},
      {0, u"0.0E+0", "0,0E+0"},
      {123.45, u".###############E+", ",12345E+3"},
      {0.5, u".###############E+", ",5E+0"},
      {0.001, u".###############E+", ",1E-2"},
      {1e100, u"0E+", "1E+100"},
      {1.5, u"0.0e+00", "1,5e+00"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatted(c.v, c.pattern), c.text) << c.v << " " << toUtf8(c.pattern);
}

// Day 0 is 30 December 1899; weeks begin on Sunday and week 1 holds 1 January.
TEST(FormatPatternTest, DatePatterns) {
  const double newYear2024 = 45292;  // Monday, 1 January 2024; +45 is Thursday, 15 February
  // For 15 February "y q w ww" gives 46 1 5 7: the 46th day, first quarter, fifth weekday counting
  // Sunday as 1, and seventh week, since week 2 began on 7 January. In -1.5 the day is -1 and the
  // fraction still runs forward, hence noon on 29 December. 0.9999999 of a day is 86399.99
  // seconds, which rounds over into the next day, and 3e6 lies beyond the year 9999.
  const struct {
    double v;
    const char16_t* pattern;
    const char* text;
  } cases[] = {
      {newYear2024, u"dd.mm.yyyy", "01.01.2024"},
      {newYear2024, u"d/m/yy", "1.1.24"},
      {newYear2024 + 0.75, u"hh:mm:ss", "18:00:00"},
      {newYear2024 + 0.75, u"h:nn AM/PM", "6:00 PM"},
      {newYear2024 + 0.25, u"hh:mm a/p", "06:00 a"},
      {newYear2024 + 45, u"dddd, d mmmm yyyy", "четверг, 15 Февраль 2024"},
      {newYear2024 + 45, u"ddd mmm", "Чт фев"},
      {newYear2024 + 45, u"ddddd", "15.02.2024"},
      {newYear2024 + 45, u"dddddd", "15 февраля 2024 г."},
      {newYear2024 + 45, u"y q w ww", "46 1 5 7"},
      {newYear2024 + 6, u"ww", "2"},  // Sunday 7 January starts week 2
      {newYear2024 + 0.5, u"c", "01.01.2024 12:00:00"},
      {newYear2024, u"c", "01.01.2024"},
      {0.5, u"c", "12:00:00"},
      {0, u"dd.mm.yyyy", "30.12.1899"},
      {-1.5, u"dd.mm.yyyy hh:nn", "29.12.1899 12:00"},
      {newYear2024, u"\"Дата: \"dd", "Дата: 01"},
      {newYear2024 + 0.99998, u"dd hh:nn:ss", "01 23:59:58"},
      {newYear2024 + 0.9999999, u"dd hh:nn:ss", "02 00:00:00"},
      {3e6, u"dd.mm.yyyy", "refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatted(c.v, c.pattern), c.text) << c.v << " " << toUtf8(c.pattern);
}

// Named formats, their names in any letter case.
TEST(FormatPatternTest, NamedFormats) {
  // 0.7512 of a day is 64903.68 seconds, or 18:01:43.68, which rounds up to 18:01:44.
  const double day = 46005 + 0.7512;  // Sunday, 14 December 2025, 18:01:44
  const struct {
    double v;
    const char16_t* name;
    const char* text;
  } cases[] = {
      {1234.567, u"General Number", "1234,567"},
      {-1234.567, u"Currency", "-1 234,57р."},
      {1234.567, u"Fixed", "1234,57"},
      {0.004, u"FIXED", "0,00"},
      {1234567.891, u"Standard", "1 234 567,89"},
      {0.1234, u"Percent", "12,34%"},
      {1234.567, u"Scientific", "1,23E+03"},
      {-2, u"Yes/No", "Да"},
      {0, u"yes/no", "Нет"},
      {1, u"True/False", "Истина"},
      {0, u"True/False", "Ложь"},
      {0.5, u"On/Off", "Вкл"},
      {0, u"On/Off", "Выкл"},
      {day, u"General Date", "14.12.2025 18:01:44"},
      {46005, u"General Date", "14.12.2025"},
      {day, u"Long Date", "14 декабря 2025 г."},
      {day, u"Medium Date", "14-дек-25"},
      {day, u"Short Date", "14.12.2025"},
      {day, u"Long Time", "18:01:44"},
      {day, u"Medium Time", "06:01"},
      {day, u"Short Time", "18:01"},
      {1234.567, u"Fixed ", "Fixe18 "},  // no name: a date pattern, "d" the day
  };
  for (const auto& c : cases) EXPECT_EQ(formatted(c.v, c.name), c.text) << c.v << " " << toUtf8(c.name);
}

TEST_F(FormatTest, BuiltinAppliesThePointAndTheField) {
  // The third argument is a field width: positive aligns right, negative aligns left, and a text
  // that doesn't fit is replaced by asterisks, as 1234567 in three places is. Width 8 puts one
  // space before the seven characters of 1234.57. Percent multiplies by 100, so 1.0E307 would pass
  // the largest double and is refused, and 300 nines are refused although a double could hold
  // their magnitude.
  expectOutcomes({
      {"FORMAT", {"1234567", "\"0\"", "3"}, "\"***\""},
      {"FORMAT", {"5", "\"0\"", "-3"}, "\"5  \""},
      {"FORMAT", {"5", "\"0\"", "3"}, "\"  5\""},
      {"FORMAT", {"123", "\"0\"", "3"}, "\"123\""},
      {"FORMAT", {"1234.5", "\"#,##0.00\""}, "\"1 234.50\""},
      {"FORMAT", {"1.5", "\"0.0\\,0\""}, "\"1.5,0\""},  // only the first "," becomes "."
      {"FORMAT", {"12345", "\"0.00E+00\""}, "\"1.23E+04\""},
      {"FORMAT", {"1.5", "\"\""}, "\"1.5\""},
      {"FORMAT", {"1234.567", "\"Fixed\"", "8"}, "\" 1234.57\""},
      {"FORMAT", {"1234.567", "\"Standard\""}, "\"1 234.57\""},
      {"FORMAT", {"5", "\"0\"", "0"}, "error: FORMAT: Третий аргумент - нуль"},
      {"FORMAT", {"5", "\"0\"", "1.0"}, "error: FORMAT: Третий аргумент - не число FIXED"},
      {"FORMAT", {"5", "\"0\"", "40000"}, "error: FORMAT: недопустимое числовое значение"},
      {"FORMAT", {"1/2", "\"0\""}, "error: FORMAT: Первый аргумент - не число"},
      {"FORMAT", {"(1)", "\"0\""}, "error: FORMAT: Первый аргумент - не атом"},
      {"FORMAT", {"5"}, "error: FORMAT: Опущен второй аргумент"},
      {"FORMAT", {"5", "0"}, "error: FORMAT: Второй аргумент - не строка"},
      {"FORMAT", {"5", "(\"0\")"}, "error: FORMAT: Второй аргумент - не строка"},
      {"FORMAT", {std::string(300, '9'), "\"0\""}, "error: FORMAT: недопустимое числовое значение"},
      {"FORMAT", {"3000000", "\"dd.mm.yyyy\""}, "error: FORMAT: недопустимый аргумент"},
      {"FORMAT", {"1.0E307", "\"0%\""}, "error: FORMAT: недопустимый аргумент"},
  });
}

}  // namespace
}  // namespace ql
