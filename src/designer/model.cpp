/*
 * Holds the state of the dialog being designed and the operations that keep its parts in step. A
 * control carries a semicolon-separated Tag whose first field is its name, and that name ties it
 * to its object-list entry and its event code. ShowEventCode follows the tie: it stores the
 * editor's text under the old owner, then loads the code of the current entry's control, or else
 * of the dialog. Saving and loading share currentOwner and codeDirty, so saving has to come before
 * the owner changes.
 */
#include "designer/model.h"

#include <algorithm>
#include <limits>

namespace ql::design {

Font surfaceFont() { return {u"Tahoma", 8.25, true}; }
Font comboFont() { return {u"MS Sans Serif", 8.25}; }
Font comboPartnerFont() { return {u"Tahoma", 9.75, true}; }

Font templateFont(int type) { return type == ComboBox ? comboFont() : surfaceFont(); }

static bool isTextFamily(int type) { return type == TextBox || type == ListBox || type == ComboBox; }
int32_t templateFore(int type) { return isTextFamily(type) ? WindowText : ButtonText; }
int32_t templateBack(int type) { return isTextFamily(type) ? WindowBack : ButtonFace; }

Text namePrefix(int type) {
  static const char16_t* const prefixes[] = {u"",      u"_LBL_", u"_TXT_", u"_LST_",
                                             u"_CMB_", u"_BUT_", u"_CHK_", u"_OPT_"};
  return type >= 0 && type <= OptionButton ? prefixes[type] : u"";
}

Text Control::name() const { return GetTagField(tag, 1); }

// ---- the Tag ----

static std::array<Text, 11> splitTag(TextView tag) {
  std::array<Text, 11> fields;
  size_t n = 0;
  for (char16_t c : tag) {
    if (c == u';') {
      // Stops at the eleventh semicolon, so what follows it is dropped and n never indexes past
      // the array. Text after the last semicolon still counts as a field: "a;b" gives "a", "b" and
      // nine empty ones.
      if (++n == fields.size()) break;
    } else {
      fields[n] += c;
    }
  }
  return fields;
}

Text GetTagField(TextView tag, int n) {
  if (n < 1 || n > 11) return {};
  return splitTag(tag)[n - 1];
}

// Rebuilds the whole tag even when n is out of range, so a short tag is padded and an eleventh
// field is dropped. Setting field 5 of "A;" to "2" gives "A;;;;2;;;;;;".
void SetTagField(Text& tag, TextView value, int n) {
  std::array<Text, 11> fields = splitTag(tag);
  if (n >= 1 && n <= 10) fields[n - 1] = value;
  tag.clear();
  for (int i = 0; i < 10; ++i) tag += fields[i] + u';';
}

// ---- code templates ----

static bool isTemplateType(TextView type) {
  return type.size() == 1 && type[0] >= u'0' && type[0] <= u'7';
}

Text EventCodeTemplate(TextView owner, TextView type) {
  static const char16_t* const comments[] = {
      u"// Пролог загрузки диалога ",
      u"// Обработчик события CLICK для метки ",
      u"// Обработчик события KEYPRESSED для области ввода ",
      u"// Обработчик события CLICK для списка ",
      u"// Обработчик события CLICK для вып. списка ",
      u"// Обработчик события CLICK для кнопки ",
      u"// Обработчик события CLICK для галочки ",
      u"// Обработчик события CLICK для радиокнопки "};
  if (!isTemplateType(type)) return {};
  int t = type[0] - u'0';
  Text head = t == 0         ? Text(u"(Prog () ")
              : t == TextBox ? u"(defun " + Text(owner) + u"_KeyPress  (KeyAscii) "
                             : u"(defun " + Text(owner) + u"_Click  Nil ";
  return u"//\n" + (comments[t] + Text(owner)) + u"\n//\n\n" + head + u"\n\n\n\n)";
}

// ---- controls ----

Control* Model::loadControl(int type) {
  // The type is tested first because it indexes counters. The limit test keeps the 16-bit counter
  // from overflowing at 32767.
  if (!isControlType(type) || counters[type] == std::numeric_limits<int16_t>::max()) return nullptr;
  Control c;
  c.type = type;
  c.index = ++counters[type];
  c.font = templateFont(type);
  c.fore = templateFore(type);
  c.back = templateBack(type);
  controls.push_back(std::move(c));
  // Points into the vector, so it holds only until the next control is added or removed.
  return &controls.back();
}

Control* Model::findControl(int type, int index) {
  for (Control& c : controls)
    if (c.type == type && c.index == index) return &c;
  return nullptr;
}

Control* Model::controlNamed(TextView name) {
  for (Control& c : controls)
    if (!c.tag.empty() && equalsIgnoreCase(c.name(), name)) return &c;
  return nullptr;
}

void Model::unloadControls() {
  controls.clear();
  // A selected control is gone now, but a selected dialog (type 0) stays selected.
  if (selected.type > 0) selected = {};
  if (hooks) hooks->controlsUnloaded();
}

// ---- the object list ----

std::optional<Text> Model::currentEntry() const {
  if (current_ < 0) return std::nullopt;
  return objects_[size_t(current_)];
}

void Model::addObject(TextView name) {
  Text key = toUpper(name);
  auto at = std::upper_bound(objects_.begin(), objects_.end(), key,
                             [](const Text& k, const Text& entry) { return k < toUpper(entry); });
  int position = int(at - objects_.begin());
  objects_.insert(at, Text(name));
  // An entry put at or before the current one pushes it down: with C current at 1 in A, C, adding
  // B at 1 makes current_ 2. Without a current entry, -1 stays -1.
  if (current_ >= position) ++current_;
}

void Model::removeObject(TextView name) {
  auto at = std::find(objects_.begin(), objects_.end(), name);
  if (at == objects_.end()) return;
  int position = int(at - objects_.begin());
  objects_.erase(at);
  if (current_ == position) current_ = -1;
  else if (current_ > position) --current_;
}

void Model::clearObjects() {
  objects_.clear();
  current_ = -1;
}

bool Model::selectObject(TextView name) {
  auto at = std::find(objects_.begin(), objects_.end(), name);
  if (at == objects_.end()) return false;
  int position = int(at - objects_.begin());
  if (position == current_) return true;
  // Set before the hook runs, so that the hook already sees the new entry through currentEntry.
  current_ = position;
  if (hooks) hooks->currentEntryChanged();
  return true;
}

// ---- the event-code table ----

void Model::resetCodeTable() {
  codes = {};
  codeDirty = false;
  currentOwner.clear();
}

CodeEntry* Model::codeOf(TextView owner) {
  for (CodeEntry& e : codes)
    if (!e.owner.empty() && equalsIgnoreCase(e.owner, owner)) return &e;
  return nullptr;
}

CodeEntry* Model::freeEntry() {
  for (CodeEntry& e : codes)
    if (e.owner.empty()) return &e;
  return nullptr;
}

void Model::SaveCode() {
  if (!codeDirty || !editor) return;
  if (CodeEntry* e = codeOf(currentOwner)) {
    e->code = editor->text();
  } else if (CodeEntry* e = freeEntry()) {
    e->owner = currentOwner;
    e->code = editor->text();
  }
}

void Model::LoadCode(TextView owner, TextView type) {
  currentOwner = owner;
  if (!editor) return;
  if (CodeEntry* e = codeOf(owner)) {
    editor->setText(e->code);
    return;
  }
  if (!isTemplateType(type)) return;
  editor->setText(EventCodeTemplate(owner, type));
  // setText has just reported a change through codeChanged. Clearing the flag afterwards keeps an
  // untouched template out of the code table.
  codeDirty = false;
}

void Model::ShowEventCode() {
  Text current = currentEntry().value_or(Text());
  // SaveCode files the editor's text under currentOwner, so it must run before a new owner is set
  // below.
  if (!currentOwner.empty()) SaveCode();
  for (const Control& c : controls) {
    if (c.tag.empty() || !equalsIgnoreCase(c.name(), current)) continue;
    Text name = c.name();
    currentOwner = name;
    LoadCode(name, GetTagField(c.tag, 5));
    return;
  }
  currentOwner = dlgName;
  LoadCode(dlgName, u"0");
}

}  // namespace ql::design
