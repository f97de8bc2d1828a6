#include "numeric/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/convert.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

constexpr char16_t kDecimalSep = u',', kGroupSep = u' ', kDateSep = u'.', kTimeSep = u':';

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The index after a quoted text or an escaped character that starts at i,
// with the literal text in `literal`; i itself when none starts there.
std::size_t literalAt(TextView s, std::size_t i, Text& literal) {
  if (s[i] == u'\\') {
    literal = i + 1 < s.size() ? Text(1, s[i + 1]) : Text();
    return std::min(i + 2, s.size());
  }
  if (s[i] == u'"') {
    const std::size_t close = std::min(s.find(u'"', i + 1), s.size());
    literal = s.substr(i + 1, close - i - 1);
    return std::min(close + 1, s.size());
  }
  return i;
}

std::vector<Text> splitSections(TextView pattern) {
  std::vector<Text> sections(1);
  Text literal;
  for (std::size_t i = 0; i < pattern.size();) {
    const std::size_t next = literalAt(pattern, i, literal);
    if (next != i) {
      sections.back() += pattern.substr(i, next - i);
      i = next;
    } else if (pattern[i] == u';') {
      sections.emplace_back();
      ++i;
    } else {
      sections.back() += pattern[i++];
    }
  }
  return sections;
}

// A count of date or exponent digits, with leading zeros up to `minDigits`.
Text digitsText(long v, std::size_t minDigits = 1) {
  Text s = decimalText(v);
  if (s.size() < minDigits) s.insert(0, minDigits - s.size(), u'0');
  return s;
}

// ---- number patterns ----

// A value as 0.digits * 10^point, rounded to 15 significant digits, without
// leading or trailing zeros; zero has no digits.
struct Decimal {
  std::string digits;
  int point = 0;

  explicit Decimal(double v) {
    if (v == 0) return;
    char buf[64];
    const char* end =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14).ptr;
    const std::string s(buf, std::size_t(end - buf));
    const std::size_t e = s.find('e');
    digits = s.substr(0, 1) + s.substr(2, e - 2);
    point = std::stoi(s.substr(e + 1)) + 1;
    trim();
  }

  char at(int i) const { return i >= 0 && i < int(digits.size()) ? digits[std::size_t(i)] : '0'; }

  // Keeps `count` leading digits, rounding half up.
  void round(int count) {
    if (count >= int(digits.size())) return;
    const bool up = count >= 0 && digits[std::size_t(count)] >= '5';
    digits.resize(std::size_t(std::max(count, 0)));
    if (up) {
      while (!digits.empty() && digits.back() == '9') digits.pop_back();
      if (digits.empty()) {
        digits = "1";
        ++point;
      } else {
        ++digits.back();
      }
    }
    trim();
  }

  void trim() {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) point = 0;
  }
};

enum class Item { Zero, Hash, Point, Comma, Percent, Exponent, Literal };

struct Token {
  Item item;
  Text text;  // a literal, or the exponent mark as typed ("E+", "e-")
  bool isPlace() const { return item == Item::Zero || item == Item::Hash; }
};

std::vector<Token> numberTokens(TextView section) {
  std::vector<Token> tokens;
  bool point = false, exponent = false;
  Text literal;
  for (std::size_t i = 0; i < section.size();) {
    if (const std::size_t next = literalAt(section, i, literal); next != i) {
      tokens.push_back({Item::Literal, literal});
      i = next;
      continue;
    }
    const char16_t c = section[i];
    const bool mark = (c == u'E' || c == u'e') && i + 1 < section.size() &&
                      (section[i + 1] == u'+' || section[i + 1] == u'-');
    if (mark && !exponent) {
      tokens.push_back({Item::Exponent, Text(section.substr(i, 2))});
      exponent = true;
      i += 2;
      continue;
    }
    // Only the first "." before the exponent is the decimal point.
    const bool isPoint = c == u'.' && !point && !exponent;
    point = point || isPoint;
    if (c == u'0')
      tokens.push_back({Item::Zero, {}});
    else if (c == u'#')
      tokens.push_back({Item::Hash, {}});
    else if (isPoint)
      tokens.push_back({Item::Point, {}});
    else if (c == u',')
      tokens.push_back({Item::Comma, {}});
    else if (c == u'%')
      tokens.push_back({Item::Percent, {}});
    else
      tokens.push_back({Item::Literal, Text(1, c)});
    ++i;
  }
  return tokens;
}

// A number section cut into its integer part [0, intEnd), its fraction part
// (intEnd, fracEnd) after the point and its exponent part after fracEnd.
struct NumberLayout {
  std::vector<Token> tokens;
  std::size_t intEnd, fracEnd;
  bool point = false, scientific = false, grouping = false;
  int intPlaces = 0, fracPlaces = 0, minIntDigits = 0, scaleCommas = 0, percents = 0;

  explicit NumberLayout(TextView section) : tokens(numberTokens(section)) {
    auto find = [this](Item item) {
      return std::size_t(
          std::find_if(tokens.begin(), tokens.end(), [item](const Token& t) { return t.item == item; }) -
          tokens.begin());
    };
    const std::size_t pointAt = find(Item::Point), expAt = find(Item::Exponent);
    point = pointAt < tokens.size();
    scientific = expAt < tokens.size();
    fracEnd = expAt;
    intEnd = std::min(pointAt, expAt);
    bool zeroSeen = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.item == Item::Percent) ++percents;
      if (i >= intEnd) {
        if (t.isPlace() && i < fracEnd) ++fracPlaces;
        continue;
      }
      if (t.isPlace()) {
        ++intPlaces;
        zeroSeen = zeroSeen || t.item == Item::Zero;
        if (zeroSeen) ++minIntDigits;
      } else if (t.item == Item::Comma) {
        // A comma before a later digit place groups; one after the last scales.
        const bool placeAfter = std::any_of(tokens.begin() + long(i), tokens.begin() + long(intEnd),
                                            [](const Token& u) { return u.isPlace(); });
        if (placeAfter)
          grouping = true;
        else
          ++scaleCommas;
      }
    }
  }

  std::size_t firstPlace(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i)
      if (tokens[i].isPlace()) return i;
    return to;
  }
};

void appendLiteral(Text& out, const Token& t) {
  if (t.item == Item::Literal) out += t.text;
  if (t.item == Item::Percent) out += u'%';
}

// The integer digits into the integer part's places, from the right; the
// leftmost place takes all digits left over, and without any place they
// stand at the part's end when a point or exponent follows.
void writeIntegerPart(Text& out, const NumberLayout& layout, const std::string& digits) {
  Text reversed;
  std::size_t remaining = digits.size(), written = 0;
  auto digit = [&] {
    if (layout.grouping && written > 0 && written % 3 == 0) reversed += kGroupSep;
    reversed += char16_t(digits[--remaining]);
    ++written;
  };
  const std::size_t first = layout.firstPlace(0, layout.intEnd);
  if (first == layout.intEnd && (layout.point || layout.scientific))
    while (remaining) digit();
  for (std::size_t i = layout.intEnd; i-- > 0;) {
    const Token& t = layout.tokens[i];
    if (t.isPlace()) {
      if (i == first)
        while (remaining) digit();
      else if (remaining)
        digit();
      continue;
    }
    Text literal;
    appendLiteral(literal, t);
    reversed.append(literal.rbegin(), literal.rend());
  }
  out.append(reversed.rbegin(), reversed.rend());
}

// "#" shows its digit only when some digit from it on is not 0.
void writeFractionPart(Text& out, const NumberLayout& layout, const std::string& digits) {
  std::size_t k = 0;
  for (std::size_t i = layout.intEnd + 1; i < layout.fracEnd; ++i) {
    const Token& t = layout.tokens[i];
    if (!t.isPlace()) {
      appendLiteral(out, t);
      continue;
    }
    if (t.item == Item::Zero || digits.find_first_not_of('0', k) != std::string::npos)
      out += char16_t(digits[k]);
    ++k;
  }
}

// The mark, the sign ("E+" always writes one, "E-" only a minus), then the
// exponent's digits at its first digit place, as many as its "0" places at
// least and as many as it needs.
void writeExponentPart(Text& out, const NumberLayout& layout, int exponent) {
  const Text& mark = layout.tokens[layout.fracEnd].text;
  out += mark[0];
  if (exponent < 0)
    out += u'-';
  else if (mark[1] == u'+')
    out += u'+';
  std::size_t zeros = 0;
  for (std::size_t i = layout.fracEnd + 1; i < layout.tokens.size(); ++i)
    zeros += layout.tokens[i].item == Item::Zero;
  const Text digits = digitsText(std::abs(exponent), std::max<std::size_t>(zeros, 1));
  const std::size_t first = layout.firstPlace(layout.fracEnd + 1, layout.tokens.size());
  if (first == layout.tokens.size()) out += digits;
  for (std::size_t i = layout.fracEnd + 1; i < layout.tokens.size(); ++i) {
    if (i == first) out += digits;
    appendLiteral(out, layout.tokens[i]);
  }
}

bool formatNumber(double magnitude, bool negative, TextView section, Text& out) {
  const NumberLayout layout(section);
  magnitude *= std::pow(100.0, layout.percents) / std::pow(1000.0, layout.scaleCommas);
  if (!std::isfinite(magnitude)) return false;
  Decimal d(magnitude);
  if (layout.scientific)
    d.round(std::max(layout.intPlaces + layout.fracPlaces, 1));
  else
    d.round(d.point + layout.fracPlaces);
  // The digits before the point: the integer digits, or as many as the
  // mantissa has places.
  const int split = layout.scientific ? layout.intPlaces : d.point;
  std::string intDigits, fracDigits;
  for (int i = 0; i < split; ++i) intDigits += d.at(i);
  intDigits.erase(0, std::min(intDigits.find_first_not_of('0'), intDigits.size()));
  if (int(intDigits.size()) < layout.minIntDigits)
    intDigits.insert(0, std::size_t(layout.minIntDigits) - intDigits.size(), '0');
  for (int k = 0; k < layout.fracPlaces; ++k) fracDigits += d.at(split + k);

  out.clear();
  if (negative && !d.digits.empty()) out += u'-';
  writeIntegerPart(out, layout, intDigits);
  if (layout.point) out += kDecimalSep;
  writeFractionPart(out, layout, fracDigits);
  if (layout.scientific) writeExponentPart(out, layout, d.digits.empty() ? 0 : d.point - layout.intPlaces);
  return true;
}

// ---- date patterns ----

constexpr const char16_t* kMonths[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                       u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
constexpr const char16_t* kMonthsOf[] = {u"января",   u"февраля", u"марта",  u"апреля",
                                         u"мая",      u"июня",    u"июля",   u"августа",
                                         u"сентября", u"октября", u"ноября", u"декабря"};
constexpr const char16_t* kMonthsShort[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                            u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
constexpr const char16_t* kDays[] = {u"воскресенье", u"понедельник", u"вторник", u"среда",
                                     u"четверг",     u"пятница",     u"суббота"};
constexpr const char16_t* kDaysShort[] = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};

// Days from 1 January 1970 of a date of the proleptic Gregorian calendar.
long daysFromCivil(long y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

struct DateParts {
  long serialDays = 0;  // whole days from 30 December 1899
  long seconds = 0;     // of the day
  long year = 0;
  int month = 0, day = 0, weekday = 0;  // weekday 0 is Sunday
  int dayOfYear = 0, week = 0;
  int hour() const { return int(seconds / 3600); }
  int minute() const { return int(seconds / 60 % 60); }
  int second() const { return int(seconds % 60); }
};

// Negative values count days back from day 0 while their fraction still
// counts the time forward, as serial dates have always done.
bool toDate(double v, DateParts& p) {
  if (!(v >= -657434.0 && v < 2958466.0)) return false;
  p.serialDays = long(v);
  p.seconds = std::lround(std::fabs(v - double(p.serialDays)) * 86400);
  if (p.seconds >= 86400) {
    p.seconds -= 86400;
    p.serialDays += v < 0 ? -1 : 1;
  }
  const long z = p.serialDays - 25569 + 719468;  // day 0 is 1970-01-01 - 25569
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  p.day = int(doy - (153 * mp + 2) / 5 + 1);
  p.month = int(mp < 10 ? mp + 3 : mp - 9);
  p.year = yoe + era * 400 + (p.month <= 2);
  const long unixDays = p.serialDays - 25569;
  p.weekday = int(((unixDays + 4) % 7 + 7) % 7);
  const long jan1 = daysFromCivil(p.year, 1, 1);
  p.dayOfYear = int(unixDays - jan1 + 1);
  const int jan1Weekday = int(((jan1 + 4) % 7 + 7) % 7);
  // Weeks begin on Sunday; the first one holds 1 January.
  p.week = (p.dayOfYear - 1 + jan1Weekday) / 7 + 1;
  return true;
}

Text shortDate(const DateParts& p) {
  return digitsText(p.day, 2) + kDateSep + digitsText(p.month, 2) + kDateSep + digitsText(p.year, 4);
}
Text longDate(const DateParts& p) {
  return digitsText(p.day) + u" " + kMonthsOf[p.month - 1] + u" " + digitsText(p.year) + u" г.";
}
Text longTime(const DateParts& p) {
  return digitsText(p.hour()) + kTimeSep + digitsText(p.minute(), 2) + kTimeSep + digitsText(p.second(), 2);
}

bool startsWithNoCase(TextView s, std::size_t i, TextView word) {
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (lower(s[i + k]) != word[k]) return false;
  return true;
}

}  // namespace

std::size_t hourMarker(TextView s, std::size_t i, bool afternoon, Text& text) {
  if (startsWithNoCase(s, i, u"am/pm")) {
    text = afternoon ? s.substr(i + 3, 2) : s.substr(i, 2);
    return 5;
  }
  if (startsWithNoCase(s, i, u"a/p")) {
    text = afternoon ? s.substr(i + 2, 1) : s.substr(i, 1);
    return 3;
  }
  if (startsWithNoCase(s, i, u"ampm")) {
    text.clear();
    return 4;
  }
  return 0;
}

namespace {

bool isDateLetter(char16_t c) { return Text(u"dmyhnswqc").find(lower(c)) != Text::npos; }

bool isDateSection(TextView section) {
  bool dateLetter = false;
  Text literal, marker;
  for (std::size_t i = 0; i < section.size();) {
    if (const std::size_t next = literalAt(section, i, literal); next != i) {
      i = next;
      continue;
    }
    if (section[i] == u'0' || section[i] == u'#') return false;
    dateLetter = dateLetter || isDateLetter(section[i]) || hourMarker(section, i, false, marker) > 0 ||
                 startsWithNoCase(section, i, u"ttttt");
    ++i;
  }
  return dateLetter;
}

bool hasHourMarker(TextView section) {
  Text literal, marker;
  for (std::size_t i = 0; i < section.size(); ++i) {
    if (const std::size_t next = literalAt(section, i, literal); next != i)
      i = next - 1;
    else if (hourMarker(section, i, false, marker))
      return true;
  }
  return false;
}

// General date: the short date unless the day is 0, the time unless it is
// midnight of another day.
Text generalDate(const DateParts& p) {
  Text text;
  if (p.serialDays != 0) text = shortDate(p);
  if (p.serialDays != 0 && p.seconds != 0) text += u' ';
  if (p.seconds != 0 || p.serialDays == 0) text += longTime(p);
  return text;
}

struct DateField {
  Text text;
  std::size_t taken;  // 0: the letter is no date letter
};

// The text of a run of `run` equal date letters (lower case) and how many of
// them it takes: "dd" the day in two digits, "mmm" the month's short name.
DateField dateField(char16_t c, std::size_t run, const DateParts& p, int hour, bool minute) {
  const std::size_t upToTwo = std::min<std::size_t>(run, 2);
  switch (c) {
    case u'd': {
      const std::size_t n = std::min<std::size_t>(run, 6);
      if (n <= 2) return {digitsText(p.day, n), n};
      if (n == 3) return {kDaysShort[p.weekday], n};
      if (n == 4) return {kDays[p.weekday], n};
      return {n == 5 ? shortDate(p) : longDate(p), n};
    }
    case u'm':
      if (run <= 2) return {digitsText(minute ? p.minute() : p.month, run), run};
      return {run == 3 ? kMonthsShort[p.month - 1] : kMonths[p.month - 1], run};
    case u'y':
      if (run == 1) return {digitsText(p.dayOfYear), run};
      return {run <= 3 ? digitsText(p.year % 100, 2) : digitsText(p.year), run};
    case u'h':
      return {digitsText(hour, upToTwo), upToTwo};
    case u'n':
      return {digitsText(p.minute(), upToTwo), upToTwo};
    case u's':
      return {digitsText(p.second(), upToTwo), upToTwo};
    case u'w':
      return {run >= 2 ? digitsText(p.week) : digitsText(p.weekday + 1), upToTwo};
    case u'q':
      return {digitsText((p.month - 1) / 3 + 1), 1};
    case u'c':
      return {generalDate(p), 1};
    case u'/':
      return {Text(1, kDateSep), 1};
    case u':':
      return {Text(1, kTimeSep), 1};
    default:
      return {{}, 0};
  }
}

bool formatDate(double v, TextView section, Text& out) {
  DateParts p;
  if (!toDate(v, p)) return false;
  const int hour = hasHourMarker(section) ? (p.hour() + 11) % 12 + 1 : p.hour();
  bool afterHour = false;  // "m" right after an hour is the minute
  Text literal, marker;
  out.clear();
  for (std::size_t i = 0; i < section.size();) {
    if (const std::size_t next = literalAt(section, i, literal); next != i) {
      out += literal;
      i = next;
      continue;
    }
    if (const std::size_t taken = hourMarker(section, i, p.hour() >= 12, marker)) {
      out += marker;
      i += taken;
      continue;
    }
    if (startsWithNoCase(section, i, u"ttttt")) {
      out += longTime(p);
      i += 5;
      continue;
    }
    const char16_t c = lower(section[i]);
    std::size_t run = 1;
    while (i + run < section.size() && lower(section[i + run]) == c) ++run;
    const DateField field = dateField(c, run, p, hour, afterHour);
    if (field.taken == 0) {
      out += section[i++];
      continue;
    }
    out += field.text;
    i += field.taken;
    if (c == u'h')
      afterHour = true;
    else if (isDateLetter(c))
      afterHour = false;
  }
  return true;
}

// The named formats, as the Russian locale shows them, in the pattern
// language above; "General Number" is the general text form.
struct NamedFormat {
  const char16_t* name;  // lower case
  const char16_t* pattern;
};
constexpr NamedFormat kNamedFormats[] = {
    {u"general number", u""},
    {u"currency", u"#,##0.00\"р.\""},
    {u"fixed", u"0.00"},
    {u"standard", u"#,##0.00"},
    {u"percent", u"0.00%"},
    {u"scientific", u"0.00E+00"},
    {u"yes/no", u"\"Да\";\"Да\";\"Нет\""},
    {u"true/false", u"\"Истина\";\"Истина\";\"Ложь\""},
    {u"on/off", u"\"Вкл\";\"Вкл\";\"Выкл\""},
    {u"general date", u"c"},
    {u"long date", u"dddddd"},
    {u"medium date", u"dd-mmm-yy"},
    {u"short date", u"ddddd"},
    {u"long time", u"ttttt"},
    {u"medium time", u"hh:nnAMPM"},  // 12-hour; the Russian markers are empty
    {u"short time", u"hh:nn"},
};

TextView namedOrGiven(TextView pattern) {
  for (const NamedFormat& f : kNamedFormats)
    if (pattern.size() == std::char_traits<char16_t>::length(f.name) && startsWithNoCase(pattern, 0, f.name))
      return f.pattern;
  return pattern;
}

}  // namespace

bool FormatPattern(double v, TextView pattern, Text& out) {
  const std::vector<Text> sections = splitSections(namedOrGiven(pattern));
  TextView section = sections[0];
  bool negative = v < 0;
  if (v < 0 && sections.size() >= 2 && !sections[1].empty()) {
    section = sections[1];
    negative = false;
  } else if (v == 0 && sections.size() >= 3 && !sections[2].empty()) {
    section = sections[2];
  }
  if (section.empty()) {
    out = DblText(v, kDecimalSep);
    return true;
  }
  if (isDateSection(section)) return formatDate(v, section, out);
  return formatNumber(std::fabs(v), negative, section, out);
}

}  // namespace ql
