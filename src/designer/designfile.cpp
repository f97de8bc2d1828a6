/*
 * Turns a design into the text of its file and back. Saving goes from the model through designText
 * to a whole-file write. Opening reads the file, has damagedLine test it, and only then lets
 * applyDesignText clear and rebuild the model. Fields are found by position alone, so
 * controlRecord, readControl and recordFields must agree on the layout of each kind: a field added
 * in one has to be added in all three.
 */
#include "designer/designfile.h"

#include <algorithm>
#include <filesystem>

#include "designer/numbers.h"
#include "platform/textfile.h"
#include "platform/twips.h"

namespace ql::design {

namespace {

// A record stops taking fields here; the rest of a longer line is dropped.
constexpr size_t MaxFields = 201;

Text inQuotes(TextView t) { return u'"' + Text(t) + u'"'; }
Text flag(bool b) { return b ? u"1" : u"0"; }

// Labels, buttons, check and option buttons keep the fraction of a size.
bool fractionalSize(int type) { return type == Label || type == Button || type == CheckBox || type == OptionButton; }

// Puts a second blank before the field with index wideBefore: a, b, c with 2 gives "a ; b ;  c".
// Index 0 has no separator before it, so the default 0 means none.
Text joined(const std::vector<Text>& fields, size_t wideBefore = 0) {
  Text line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += i == wideBefore ? u" ;  " : u" ; ";
    line += fields[i];
  }
  return line;
}

// The colour is written in hexadecimal after "&H" here, while controlRecord writes its colours in
// decimal.
Text dialogRecord(const DialogLook& d) {
  return joined({u"0", GetTagField(d.tag, 1), decimal(pixelsOf(d.width)), decimal(pixelsOf(d.height)),
                 inQuotes(d.caption), u"&H" + hexDigits(d.back)});
}

// Six common fields, the icon for a button, five font fields, then what the kind needs, with tag
// field 6 last. That makes 14 fields for a list, combo or button (a button has 6 + 1 + 5 + text +
// tag field), 17 for a check box and 16 for the others.
Text controlRecord(const Control& c) {
  std::vector<Text> f = {decimal(c.type),         c.name(),
                         decimal(pixelsOf(c.left)), decimal(pixelsOf(c.top)),
                         decimal(pixelsOf(c.width)), decimal(pixelsOf(c.height))};
  if (c.type == Button) f.push_back(GetTagField(c.tag, 3));
  f.push_back(inQuotes(c.font.name));
  f.push_back(fractionalSize(c.type) ? fractionSize(c.font.size) : wholeSize(c.font.size));
  f.insert(f.end(), {flag(c.font.bold), flag(c.font.italic), flag(c.font.underline)});
  size_t wideBefore = 0;
  switch (c.type) {
    case ListBox:
      // Eleven fields stand before this point, so the wide gap falls before the text colour, field
      // 11.
      wideBefore = f.size();
      [[fallthrough]];
    case ComboBox:
      f.insert(f.end(), {decimal(c.fore), decimal(c.back)});
      break;
    case Button:
      f.push_back(inQuotes(c.text));
      break;
    default:
      f.insert(f.end(), {inQuotes(c.text), decimal(c.alignment), decimal(c.fore), decimal(c.back)});
      if (c.type == CheckBox) f.push_back(decimal(c.value));
  }
  f.push_back(GetTagField(c.tag, 6));
  return joined(f, wideBefore);
}

Text codeBlock(const CodeEntry& e) { return u"-1 ; " + e.owner + u'\n' + e.code + u"\n-2 ; \n"; }

// The views point into text, which must outlive them. CR LF counts as one break and a final break
// adds no empty line: "a\r\nb\rc\n" gives a, b and c.
std::vector<TextView> splitLines(TextView text) {
  std::vector<TextView> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TextView trimmed(TextView t) {
  size_t b = t.find_first_not_of(u' ');
  if (b == TextView::npos) return {};
  return t.substr(b, t.find_last_not_of(u' ') - b + 1);
}

// A record's fields; those past the line's end read as empty.
class Record {
 public:
  // Cuts at each semicolon and trims blanks, so both separator widths read alike. Even an empty
  // line yields one field, and "-2 ; " yields two, the second empty.
  explicit Record(TextView line) {
    size_t start = 0;
    while (fields_.size() < MaxFields) {
      size_t semi = line.find(u';', start);
      fields_.emplace_back(trimmed(line.substr(start, semi == TextView::npos ? TextView::npos : semi - start)));
      if (semi == TextView::npos) break;
      start = semi + 1;
    }
  }
  size_t size() const { return fields_.size(); }
  TextView operator[](size_t i) const { return i < fields_.size() ? TextView(fields_[i]) : TextView(); }
  Text text(size_t i) const { return UnquoteField((*this)[i]); }
  double twips(size_t i) const { return leadingNumber((*this)[i]) * TwipsPerPixel; }
  // Any number but zero is true, so both 1 and -1 set a flag.
  bool flag(size_t i) const { return leadingNumber((*this)[i]) != 0; }

 private:
  std::vector<Text> fields_;
};

void readDialog(Model& model, const Record& r) {
  DialogLook& d = model.dialog;
  d.width = r.twips(2);
  d.height = r.twips(3);
  d.caption = r.text(4);
  // The colour is the one field a dialog record may lack; the dialog then keeps the colour it had.
  if (!r[5].empty()) d.back = colorField(r[5]);
  d.tag = r[1];
  if (!d.tag.empty()) model.dlgName = d.tag;
}

void readControl(Model& model, int type, const Record& r) {
  // Without a control from the model the record has nowhere to go and is passed over.
  Control* c = model.loadControl(type);
  if (!c) return;
  c->left = r.twips(2);
  c->top = r.twips(3);
  c->width = r.twips(4);
  c->height = r.twips(5);
  // The font takes five fields, so a button's text follows at 7 + 5 = 12 and the other kinds
  // continue at 6 + 5 = 11.
  size_t font = type == Button ? 7 : 6;  // a button's icon field stands before its font
  c->font = {r.text(font), leadingNumber(r[font + 1]), r.flag(font + 2), r.flag(font + 3), r.flag(font + 4)};
  size_t visible;
  switch (type) {
    case ListBox:
    case ComboBox:
      c->fore = colorField(r[11]);
      c->back = colorField(r[12]);
      if (type == ComboBox) c->text = r.text(1);
      visible = 13;
      break;
    case Button:
      c->text = r.text(12);
      SetTagField(c->tag, r[6], 3);
      visible = 13;
      break;
    default:
      c->text = r.text(11);
      c->alignment = wholeNumber(r[12]);
      c->fore = colorField(r[13]);
      c->back = colorField(r[14]);
      if (type == CheckBox) c->value = wholeNumber(r[15]);
      visible = type == CheckBox ? 16 : 15;
  }
  SetTagField(c->tag, r[1], 1);
  SetTagField(c->tag, decimal(type), 5);
  SetTagField(c->tag, r[visible], 6);
  // Called last, so the hook sees the control with its tag and all its fields filled.
  if (model.hooks) model.hooks->controlLoaded(*c);
}

// Looks at the first four characters only, so an end line that lost its trailing blank still
// closes the block.
bool endsBlock(TextView line) { return line.substr(0, 4) == u"-2 ;"; }

// The fields a record of the kind must have (0 for a kind that reads none).
size_t recordFields(int kind) {
  switch (kind) {
    case 0: return 5;
    case Label:
    case TextBox:
    case OptionButton: return 16;
    case CheckBox: return 17;
    case ListBox:
    case ComboBox:
    case Button: return 14;
    default: return 0;
  }
}

bool pixelField(TextView field, double least) {
  if (!hasLeadingNumber(field)) return false;
  double v = leadingNumber(field);
  return v >= least && v <= 32767;
}

// A record line the reader can take: a kind, the fields of that kind, and
// places and sizes that fit the surface's 16 bits (a dialog at least a
// pixel wide and high).
bool soundRecord(TextView line) {
  if (std::any_of(line.begin(), line.end(), [](char16_t c) { return c < u' ' && c != u'\t'; })) return false;
  Record r(line);
  if (!hasLeadingNumber(r[0])) return false;
  int kind = wholeNumber(r[0]);
  if (r.size() < recordFields(kind)) return false;
  if (kind == 0) return pixelField(r[2], 1) && pixelField(r[3], 1);
  // Other kinds, such as the -1 that opens a code block, have no places to test.
  if (!isControlType(kind)) return true;
  for (size_t i = 2; i <= 5; ++i)
    if (!pixelField(r[i], -32768)) return false;
  return true;
}

}  // namespace

// Walks the lines as applyDesignText will, but changes nothing. Lines inside a code block are the
// user's code and go untested up to the end line. Blank lines are allowed between records. An
// empty text has no lines and gives 1.
std::optional<size_t> damagedLine(TextView text) {
  std::vector<TextView> lines = splitLines(text);
  bool inBlock = false, dialogSeen = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (inBlock) {
      inBlock = !endsBlock(lines[i]);
      continue;
    }
    if (trimmed(lines[i]).empty()) continue;
    if (!soundRecord(lines[i])) return i + 1;
    int kind = wholeNumber(Record(lines[i])[0]);
    // The first record must be the dialog's; a control or code block before it makes the text
    // damaged at that line.
    if (!dialogSeen && kind != 0) return i + 1;
    dialogSeen = true;
    inBlock = kind == -1;
  }
  if (!dialogSeen) return lines.size() + 1;
  return std::nullopt;
}

// Controls with an empty tag and code entries without an owner are left out. The dialog's own code
// blocks go before those of other owners.
Text designText(const Model& model) {
  Text text = dialogRecord(model.dialog) + u'\n';
  for (const Control& c : model.controls)
    if (!c.tag.empty()) text += controlRecord(c) + u'\n';
  for (const CodeEntry& e : model.codes)
    if (!e.owner.empty() && equalsIgnoreCase(e.owner, model.dlgName)) text += codeBlock(e);
  for (const CodeEntry& e : model.codes)
    if (!e.owner.empty() && !equalsIgnoreCase(e.owner, model.dlgName)) text += codeBlock(e);
  return text;
}

// Clears the model first, then rebuilds it in the order of the lines. It tests little itself, so
// text from outside should pass damagedLine before it comes here.
void applyDesignText(Model& model, TextView text) {
  model.unloadControls();
  if (model.hooks) model.hooks->clearRowTables();
  model.resetCodeTable();
  model.counters = {};
  model.clearObjects();
  std::vector<Text> names;  // of the controls read so far
  std::vector<TextView> lines = splitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    Record r(lines[i]);
    if (!hasLeadingNumber(r[0])) continue;
    int kind = wholeNumber(r[0]);
    if (kind == -1) {
      Text owner(r[1]);
      bool taken = !owner.empty() && (std::find(names.begin(), names.end(), owner) != names.end() ||
                                      equalsIgnoreCase(owner, model.dlgName));
      Text code;
      size_t end = i + 1;
      for (; end < lines.size() && !endsBlock(lines[end]); ++end) {
        // Breaks go between lines only, because codeBlock adds one of its own before the end line.
        // Code "a\nb" comes back as "a\nb", and empty code, written as one blank line, comes back
        // empty.
        if (end > i + 1) code += u'\n';
        code += lines[end];
      }
      if (end == lines.size()) break;  // cut off by the end of the file
      // Moves to the end line; the loop's own step then goes past it.
      i = end;
      if (!taken) continue;
      // The block takes the first entry that has no owner; the table is not lengthened here.
      for (CodeEntry& e : model.codes) {
        if (!e.owner.empty()) continue;
        e = {owner, code};
        break;
      }
      continue;
    }
    if (kind == 0) readDialog(model, r);
    if (isControlType(kind)) {
      readControl(model, kind, r);
      names.emplace_back(r[1]);
    }
    if (kind >= 0) {
      model.addObject(r[1]);
      // Each record selects its own object, so the last one read stays selected.
      model.selectObject(r[1]);
    }
  }
  if (model.hooks) model.hooks->propertiesMode();
}

bool mayReplace(Host& host, TextView path) {
  std::error_code ignored;
  // With an error code, exists() answers false instead of throwing when the path cannot be
  // examined. The write then goes ahead, and writeOrReport tells the user if it fails.
  if (!std::filesystem::exists(std::filesystem::path(toUtf8(path)), ignored)) return true;
  return host.askYesNo(u"Файл: " + Text(path) + u" уже существует. Затереть?");
}

bool writeOrReport(Host& host, TextView path, TextView text) {
  if (replaceTextFile(std::filesystem::path(toUtf8(path)), text)) return true;
  host.message(u"Не удалось записать файл " + Text(path));
  return false;
}

void WriteDesignFile(const Model& model, Host& host, TextView path) {
  // When the user declines, nothing is written and no message follows.
  if (!mayReplace(host, path)) return;
  if (writeOrReport(host, path, designText(model))) host.message(u"Диалог сохранен!");
}

// Reading, testing and asking all come before applyDesignText, because that call discards the old
// design at once and cannot bring it back.
void ReadDesignFile(Model& model, Host& host, TextView path) {
  Text text;
  if (!readTextFile(std::filesystem::path(toUtf8(path)), text)) {
    host.message(u"Не удалось открыть файл " + Text(path));
    return;
  }
  if (std::optional<size_t> line = damagedLine(text)) {
    host.message(u"Файл " + Text(path) + u" не является файлом диалога или поврежден (строка " + decimal(*line) +
                 u"). Диалог не загружен.");
    return;
  }
  if (!model.controls.empty() &&
      !host.askYesNo(u"При загрузке существующие элементы управления будут уничтожены. Подтвердите (Да/Нет)"))
    return;
  applyDesignText(model, text);
}

}  // namespace ql::design
