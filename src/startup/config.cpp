/*
 * Turns the configuration file into a Settings object and writes such a file back. On reading,
 * loadConfig decodes the bytes, ConfigText flattens the lines into one comma-separated text, and
 * readConfig walks the keys table, where readKey looks up, checks and stores one value at a time.
 * The table drives everything: an entry names the target field, the programs that read it, its
 * range and its messages. On writing, configFileText lays out the lines from Settings by its own
 * list, so a new key has to be added there as well as in the table.
 */
#include "startup/config.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>

#include "core/convert.h"
#include "core/numtext.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "startup/version.h"

namespace fs = std::filesystem;

namespace ql {

namespace {

// Makes a lambda without captures, which converts to the plain function pointer in ConfigKey. The
// variant alternative follows from the field's type, so changing a field from int16_t to int32_t
// also changes how its value is clamped.
#define AT(field) [](Settings& s) -> SettingSlot { return &s.field; }

// The programs are combined as bits, which readConfig tests with "&".
constexpr uint8_t All = Desktop | Server | Web;

// Reading order. TGC and LIB stand twice: the server reports a bad TGC in
// its own words and leaves LIB to be checked when the library is loaded.
const ConfigKey keys[] = {
    {u"SZAST", KeyKind::Number, AT(szAst), All, KeyCheck::Range, 1, 100000, false, 10000,
     u"В ini-файле отсутствует параметр szAst!", u"В ini-файле неверен параметр szAst!"},
    {u"SZOST", KeyKind::Number, AT(szOst), All, KeyCheck::Range, 1, 100000, false, 10000,
     u"В ini-файле отсутствует параметр szOst!", u"В ini-файле неверен параметр szOst!"},
    {u"SZHASH", KeyKind::Number, AT(szHash), All, KeyCheck::Range, 1, 10000, false, 100,
     u"В ini-файле отсутствует параметр szHash!", u"В ini-файле неверен параметр szHash!"},
    {u"SZLEX", KeyKind::Number, AT(szLex), All, KeyCheck::Range, 1, 100000, false, 10000,
     u"В ini-файле отсутствует параметр szLex!", u"В ini-файле неверен параметр szLex!"},
    {u"SZOUT", KeyKind::Number, AT(szOut), Desktop, KeyCheck::Range, 1, 100, false, 10,
     u"В ini-файле отсутствует параметр szOut!", u"В ini-файле неверен параметр szOut!"},
    {u"SZSAV", KeyKind::Switch, AT(szSav), Desktop, KeyCheck::None, 0, 0, false, 0,
     u"В ini-файле отсутствует параметр szSav!"},
    {u"LOG", KeyKind::Switch, AT(log), Desktop, KeyCheck::None, 0, 0, false, 0,
     u"В ini-файле отсутствует параметр LOG!"},
    {u"NEST", KeyKind::Number, AT(nest), All, KeyCheck::None, 0, 0, false, 0,
     u"В ini-файле отсутствует параметр NEST!"},
    {u"LIB", KeyKind::Text, AT(lib), Desktop | Web, KeyCheck::LibFile, 0, 0, false, 0,
     u"В ini-файле отсутствует параметр LIB!"},
    {u"LIB", KeyKind::Text, AT(lib), Server, KeyCheck::None, 0, 0, false, 0,
     u"В ini-файле отсутствует параметр LIB!"},
    {u"CMDLINE", KeyKind::Text, AT(cmdLine), Desktop},
    {u"EXTEDITOR", KeyKind::Text, AT(extEditor), Desktop, KeyCheck::EditorFile},
    {u"TGC", KeyKind::Number, AT(tgc), Desktop | Web, KeyCheck::Range, 1, 10000, false, 50,
     u"В ini-файле отсутствует параметр TGC!", u"В ini-файле неверен параметр TGC!"},
    {u"TGC", KeyKind::Number, AT(tgc), Server, KeyCheck::Range, 1, 10000, false, 50,
     u"В ini-файле отсутствует параметр TGC!", u"В ini-файле неверен параметр szGc!"},
    {u"MGC", KeyKind::Number, AT(mgc), All, KeyCheck::Range, 0, 1, false, 0,
     u"В ini-файле отсутствует параметр MGC!", u"В ini-файле неверен параметр mGC!"},
    {u"NWIN", KeyKind::Number, AT(nWin), Desktop | Server, KeyCheck::Range, 0, 200, false, 20,
     u"В ini-файле отсутствует параметр NWIN!", u"В ini-файле неверен параметр nWin!"},
    {u"NFIL", KeyKind::Number, AT(nFil), Desktop | Server, KeyCheck::Range, 0, 40, false, 20,
     u"В ini-файле отсутствует параметр NFIL!", u"В ini-файле неверен параметр nFil!"},
    {u"NBLO", KeyKind::Number, AT(nBlo), Desktop | Server, KeyCheck::Range, 0, 100, false, 20,
     u"В ini-файле отсутствует параметр NBLO!", u"В ini-файле неверен параметр nBlo!"},
    {u"NCOM", KeyKind::Number, AT(nCom), Desktop | Server, KeyCheck::Range, 0, 1000, false, 20,
     u"В ini-файле отсутствует параметр NCOM!", u"В ini-файле неверен параметр nCom!"},
    {u"NDLG", KeyKind::Number, AT(nDlg), Desktop | Server, KeyCheck::Range, 0, 100, false, 10,
     u"В ini-файле отсутствует параметр NDLG!", u"В ini-файле неверен параметр nDlg!"},
    {u"NSTA", KeyKind::Number, AT(nSta), All, KeyCheck::Range, 0, 1000, false, 300,
     u"В ini-файле отсутствует параметр NSTA!", u"В ini-файле неверен параметр nSta!"},
    {u"TINT", KeyKind::Number, AT(tInt), All, KeyCheck::Range, 3000,
     std::numeric_limits<int32_t>::max(), true, 3000, u"В ini-файле отсутствует параметр TINT!",
     u"В ini-файле неверен параметр tInt!"},
    {u"INST", KeyKind::Number, AT(inst), Web, KeyCheck::Range, 1, 100, false, 1,
     u"В ini-файле отсутствует параметр INST!", u"В ini-файле неверен параметр INST!"},
    {u"IBACKCOLOR", KeyKind::Number, AT(inputStyle.backColor), Desktop},
    {u"OBACKCOLOR", KeyKind::Number, AT(outputStyle.backColor), Desktop},
    {u"IFORECOLOR", KeyKind::Number, AT(inputStyle.foreColor), Desktop},
    {u"OFORECOLOR", KeyKind::Number, AT(outputStyle.foreColor), Desktop},
    {u"IFONTNAME", KeyKind::Text, AT(inputStyle.fontName), Desktop},
    {u"IFONTSIZE", KeyKind::Number, AT(inputStyle.fontSize), Desktop},
    {u"IFONTBOLD", KeyKind::Switch, AT(inputStyle.bold), Desktop},
    {u"IFONTITALIC", KeyKind::Switch, AT(inputStyle.italic), Desktop},
    {u"OFONTNAME", KeyKind::Text, AT(outputStyle.fontName), Desktop},
    {u"OFONTSIZE", KeyKind::Number, AT(outputStyle.fontSize), Desktop},
    {u"OFONTBOLD", KeyKind::Switch, AT(outputStyle.bold), Desktop},
    {u"OFONTITALIC", KeyKind::Switch, AT(outputStyle.italic), Desktop},
};

#undef AT

// Letters are accepted up to F whatever the radix, and the final comparison rejects those too
// large: "9" gives digit 9, which is refused for radix 8.
bool isDigitOf(char16_t c, int radix, int& digit) {
  if (c >= u'0' && c <= u'9') digit = c - u'0';
  else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
  else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
  else return false;
  return digit < radix;
}

// "&H" and "&O" numbers: a 16-bit value when short (four hex digits, or an
// octal value within 16 bits), else a 32-bit one.
double radixNumber(TextView digits, int radix) {
  // Reading stops at the first character that is not a digit of the radix. The mask keeps the low
  // 32 bits, so longer numbers wrap instead of overflowing.
  uint64_t v = 0;
  std::size_t count = 0;
  for (int d = 0; count < digits.size() && isDigitOf(digits[count], radix, d); ++count)
    v = (v * uint64_t(radix) + uint64_t(d)) & 0xFFFFFFFFu;
  // For hexadecimal the digits written decide, leading zeros included: "&HFFFF" is -1, but
  // "&H0FFFF" has five digits and is 65535. For octal the value decides: "&O177777" (65535)
  // becomes -1, while "&O200000" stays 65536.
  bool wide = radix == 16 ? count > 4 : v > 0xFFFF;
  return wide ? double(int32_t(uint32_t(v))) : double(int16_t(uint16_t(v)));
}

// Limits the value before the conversion, because converting a double outside the range of the
// integer type is undefined behaviour. For int16_t, 40000 becomes 32767.
template <class T>
T clampTo(double v) {
  constexpr double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  return T(v < lo ? lo : v > hi ? hi : v);
}

// Stores a number in the field's own type. A Text target matches no branch and is left alone;
// readKey sends text keys to readText before it gets here.
void storeNumber(SettingSlot slot, double v) {
  std::visit(
      [v](auto* target) {
        using T = std::remove_pointer_t<decltype(target)>;
        // bool must be tested first because it also counts as an integral type. Clamping would
        // turn -1 into 0, that is false, whereas here any nonzero number is true.
        if constexpr (std::is_same_v<T, bool>) *target = v != 0;
        else if constexpr (std::is_integral_v<T>) *target = clampTo<T>(v);
        else if constexpr (std::is_floating_point_v<T>) *target = v;
      },
      slot);
}

// Applies the key's slot function to a fresh Settings and to s, then copies between them. Both
// slots hold the same pointer type, so the std::get cannot fail.
void storeDefault(const ConfigKey& k, Settings& s) {
  Settings defaults;
  SettingSlot from = k.slot(defaults);
  std::visit([&from](auto* target) { *target = *std::get<decltype(target)>(from); }, k.slot(s));
}

// With zeroToo, 0 is valid though it lies below lo: TINT accepts 0 or 3000 and more, but not 1 to
// 2999.
bool inRange(const ConfigKey& k, double v) { return (k.zeroToo && v == 0) || (v >= k.lo && v <= k.hi); }

// The error_code overload makes a file that cannot be examined count as absent instead of
// throwing.
bool fileExists(TextView name) {
  std::error_code ignored;
  return fs::is_regular_file(programPath(name), ignored);
}

// The two file checks end differently: a library that is not found is stored as an empty text,
// while the name of a missing editor is reported but kept.
void readText(const ConfigKey& k, Text value, Settings& s, const std::function<void(TextView)>& say) {
  if (k.check == KeyCheck::LibFile) {
    // Expanded before the check, so the message and the stored setting both carry the full path,
    // not the "./" form.
    value = libraryPath(value);
    if (!fileExists(value)) {
      say(u"Файл библиотеки " + value + u" не найден!");
      value.clear();
    }
  } else if (k.check == KeyCheck::EditorFile && !fileExists(value)) {
    say(u"Внешний редактор " + value + u" не найден!");
  }
  *std::get<Text*>(k.slot(s)) = std::move(value);
}

// A bad value can end in two ways. A missing or empty one takes the default of Settings, with a
// message if the entry has one; a number outside its range takes the entry's fallback. SZAST=0,
// for example, is reported and becomes 10000.
void readKey(const ConfigKey& k, TextView configText, Settings& s,
             const std::function<void(TextView)>& say) {
  Text value = GetIniValue(configText, k.key);
  // "KEY=" with nothing after it looks the same as no key at all, since GetIniValue returns an
  // empty text for both.
  if (value.empty()) {
    if (k.missing) say(k.missing);
    storeDefault(k, s);
    return;
  }
  if (k.kind == KeyKind::Text) return readText(k, std::move(value), s, say);
  double v = iniNumber(value);
  if (k.check == KeyCheck::Range && !inRange(k, v)) {
    say(k.invalid);
    v = k.fallback;
  }
  storeNumber(k.slot(s), v);
}


}  // namespace

std::span<const ConfigKey> configKeys() { return keys; }

// Blanks are trimmed before the comment is cut, so those in front of "//" survive: "Lib=a  // x"
// becomes "Lib=a  ,". Because "//" starts a comment anywhere in a line, no value can contain it.
Text ConfigText(TextView fileText) {
  Text out;
  while (!fileText.empty()) {
    std::size_t end = fileText.find_first_of(u"\r\n");
    TextView line = fileText.substr(0, end);
    // "\r\n" is consumed as one line end, a lone "\r" or "\n" as one too. The last line needs no
    // line end and still gets its comma.
    if (end == TextView::npos) fileText = {};
    else fileText.remove_prefix(end + (fileText.substr(end, 2) == u"\r\n" ? 2 : 1));
    while (!line.empty() && line.back() == u' ') line.remove_suffix(1);
    out.append(line.substr(0, line.find(u"//")));
    out.push_back(u',');
  }
  return out;
}

// Since a comma ends the value, "LIB=a,b" yields "a". When a key occurs more than once, the first
// occurrence wins.
Text GetIniValue(TextView configText, TextView key) {
  Text wanted = toUpper(key) + u"=";
  // The position found in the upper-case copy is used in the original text, so toUpper must keep
  // the length unchanged.
  std::size_t at = toUpper(configText).find(wanted);
  if (at == Text::npos) return {};
  std::size_t start = at + wanted.size();
  std::size_t comma = configText.find(u',', start);
  return Text(configText.substr(start, comma == TextView::npos ? TextView::npos : comma - start));
}

// Blanks are removed everywhere, not just at the ends, so "1 000" reads as 1000.
double iniNumber(TextView value) {
  Text t;
  for (char16_t c : value)
    if (c != u' ' && c != u'\t' && c != u'\n') t.push_back(c);
  if (t.size() >= 2 && t[0] == u'&') {
    if (t[1] == u'H' || t[1] == u'h') return radixNumber(TextView(t).substr(2), 16);
    if (t[1] == u'O' || t[1] == u'o') return radixNumber(TextView(t).substr(2), 8);
  }
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return std::nearbyint(ValText(t));  // the default rounding mode goes to even
}

void readConfig(TextView configText, Program program, Settings& s,
                const std::function<void(TextView)>& say) {
  // Starting from defaults ensures that nothing from an earlier load remains in keys this program
  // does not read.
  s = Settings();
  for (const ConfigKey& k : keys)
    if (k.programs & program) readKey(k, configText, s, say);
}

bool loadConfig(const fs::path& file, Program program, Settings& s,
                const std::function<void(TextView)>& say) {
  // Binary mode passes the bytes on unaltered; decodeTextFile and ConfigText deal with encoding
  // and line ends.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    s = Settings();
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  readConfig(ConfigText(decodeTextFile(bytes)), program, s, say);
  return true;
}

Text libraryPath(TextView lib) {
  if (!lib.starts_with(u"./")) return Text(lib);
  return fromUtf8((homeFolder() / toUtf8(lib.substr(2))).string());
}

fs::path configFilePath() {
  const char* own = std::getenv("QUILLANE_INI");
  // A variable that is set but empty counts as not set.
  if (own && *own) return own;
  return homeFolder() / "quillane.ini";
}

// Points with at most four fraction digits and no trailing zeros, "." in
// any locale: 9.75, 12.
Text pointsText(double points) {
  char digits[64];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, points, std::chars_format::fixed, 4);
  std::string text(digits, error == std::errc() ? end : digits);
  // Without this test, trimming could damage a text that has no point. With one, 9.7500 becomes
  // 9.75, and 12.0000 becomes "12." and then "12". A failed conversion leaves the text empty,
  // which also skips the trimming.
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return fromUtf8(text);
}

Text configFileText(const Settings& s, Program program) {
  bool desktop = program == Desktop;
  // These heading lines start with "//", so ConfigText reduces them to bare commas when the file
  // is read again.
  Text t = u"//\n//  Quillane " + Text(desktop ? u"ver " : u"Lib ver ") + versionNumber() + u"\n//\n";
  auto line = [&t](TextView key, TextView value) { t += Text(key) + u"=" + Text(value) + u"\n"; };
  auto number = [&line](TextView key, int64_t v) { line(key, decimalText(v)); };
  number(u"szLex", s.szLex);
  number(u"szHash", s.szHash);
  number(u"szOst", s.szOst);
  number(u"szAst", s.szAst);
  number(u"szOut", desktop ? s.szOut : 0);
  // Written as a constant; no entry of the keys table reads it.
  number(u"tWait", 0);
  number(u"szSav", desktop && s.szSav);
  line(u"Lib", s.lib);
  number(u"tGc", s.tgc);
  // Any value other than 1 is written as 0, so the file holds a value within the key's range.
  number(u"mGc", s.mgc == 1);
  number(u"log", desktop && s.log);
  // Values other than 1 and 2 are written as 0.
  number(u"nest", s.nest == 1 || s.nest == 2 ? s.nest : 0);
  number(u"nWin", s.nWin);
  number(u"nFil", s.nFil);
  number(u"nBlo", s.nBlo);
  number(u"nCom", s.nCom);
  number(u"nSta", s.nSta);
  number(u"nDlg", s.nDlg);
  number(u"tInt", s.tInt);
  // The shorter layout ends here; editor, command line, colours and fonts belong to the desktop.
  if (!desktop) return t;
  line(u"extEditor", s.extEditor);
  line(u"cmdLine", s.cmdLine);
  number(u"iBackColor", s.inputStyle.backColor);
  number(u"oBackColor", s.outputStyle.backColor);
  number(u"iForeColor", s.inputStyle.foreColor);
  number(u"oForeColor", s.outputStyle.foreColor);
  // Both styles share one loop; the prefix "i" or "o" gives iFontName or oFontName, matching the
  // table's keys once upper-cased.
  for (auto [prefix, style] : {std::pair{u"i", &s.inputStyle}, std::pair{u"o", &s.outputStyle}}) {
    Text p = prefix;
    line(p + u"FontName", style->fontName);
    line(p + u"FontSize", pointsText(style->fontSize));
    number(p + u"FontBold", style->bold);
    number(p + u"FontItalic", style->italic);
  }
  return t;
}

bool writeConfigFile(const fs::path& file, TextView text) {
  return replaceTextFile(file, text, true);
}

}  // namespace ql
