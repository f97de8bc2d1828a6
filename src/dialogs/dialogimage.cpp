// The run-time dialogs in a workspace image: a record per open dialog (its
// place, size, colour and caption), then a record per control (name, owner,
// type, handler, face and the fields of its type). Controls refer to the
// dialogs of the same image, so both kinds are read, checked and restored
// together: the dialogs section carries the controls after its own records.
// Restored dialogs are hidden; their controls raise no events meanwhile.
#include <QSignalBlocker>
#include <QWidget>
#include <cmath>

#include "core/convert.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/units.h"
#include "startup/image.h"

namespace ql {

namespace {

// Upper limit readDialog accepts for a dialog's width or height: 32767 pixels, expressed in twips.
constexpr int32_t MaxSideTwips = 32767 * TwipsPerPixel;

// ---- writing ----

void writeDialog(ImageOut& out, int slot, const DialogSlot& d) {
  const DialogForm& form = *d.form;
  out.i2(int16_t(slot));
  out.text(d.name);
  out.i4(toTwips(form.outerSize().width()));
  out.i4(toTwips(form.outerSize().height()));
  out.i4(toTwips(form.x()));
  out.i4(toTwips(form.y()));
  out.i4(form.backValue());
  out.text(txt(form.windowTitle()));
}

// The count goes ahead of the texts, so a reader knows how many to take. When fits refuses the
// number of items, nothing is written here, not even a count.
void writeItems(ImageOut& out, const QWidget* control, int type) {
  QStringList items = controlItems(control, type);
  if (!out.fits(std::size_t(items.size()), 16)) return;
  out.i2(int16_t(items.size()));
  for (const QString& item : items) out.text(txt(item));
}

// The fields follow each other without names or lengths, so their order and the type tests must
// match readControl step for step. A ComboBox, for example, has no height but carries its current
// item, while a Button has a text but no alignment, value or fore colour, and ends with its icon.
void writeControl(ImageOut& out, int slot, const ControlSlot& c, const QWidget* control) {
  const int type = c.type;
  out.i2(int16_t(slot));
  out.text(c.name);
  out.i2(c.owner);
  out.i2(c.type);
  // The handler goes out as an id number. readControl takes 0 as no handler, and restoreControl
  // turns any other id back into an object.
  out.i4(out.id(c.handler.get()));
  out.text(txt(control->property("Tag").toString()));
  // A control's place is stored in pixels just as Qt gives it, unlike the dialog's own, which is
  // stored in twips.
  QRect place = control->geometry();
  out.i4(place.x());
  out.i4(place.y());
  out.i4(place.width());
  if (type != ComboBox) out.i4(place.height());
  const QFont& font = control->font();
  out.text(txt(font.family()));
  out.text(txt(QString::number(font.pointSizeF())));
  // One bit per style: 1 bold, 2 italic, 4 underline. A bold underlined font gives 1 | 4 = 5, and
  // restoreControl tests the same bits.
  out.u1(uint8_t(font.bold() | font.italic() << 1 | font.underline() << 2));
  if (type == ListBox || type == ComboBox) {
    writeItems(out, control, type);
    if (type == ComboBox) out.i2(int16_t(currentItem(control, type)));
  } else {
    out.text(txt(controlText(control, type)));
    if (type != Button) out.i4(alignmentOf(control, type));
    if (type == CheckBox || type == OptionButton) out.i4(controlValue(control, type));
  }
  if (type != Button) out.i4(foreColor(control));
  out.i4(backColor(control));
  // The slot's own flag is written because Qt reports a child of a hidden dialog as not visible,
  // whatever was set for it.
  out.u1(c.visible ? 255 : 0);
  if (type == Button) out.i2(c.icon);
}

// The dialogs, then the controls.
void writeDialogs(Machine& m, ImageOut& out) {
  Dialogs& d = dialogsOf(m);
  int16_t n = 0;
  // The count precedes the records, so this test and the one in the writing loop must select the
  // same slots. Free slots may lie between used ones, which is why a record carries its slot
  // number.
  for (std::size_t k = 1; k < d.dialogs.size(); ++k) n += d.dialogs[k].form != nullptr;
  out.i2(n);
  for (std::size_t k = 1; k < d.dialogs.size(); ++k)
    if (d.dialogs[k].form) writeDialog(out, int(k), d.dialogs[k]);
  // Gathered first so that the count and the records agree. Retiring a dialog leaves the control
  // table alone, so a slot can still have a name while its widget is gone; such a control is left
  // out.
  std::vector<int> controls;
  for (std::size_t k = 1; k < d.controls.size(); ++k)
    if (!d.controls[k].name.empty() && d.widget(int(k))) controls.push_back(int(k));
  out.i2(int16_t(controls.size()));
  for (int k : controls) writeControl(out, k, d.controls[std::size_t(k)], d.widget(k));
}

// ---- reading ----

struct DialogRecord {
  int16_t slot = 0;
  Text name;
  // Sides and position in twips; restoreDialog converts them.
  int32_t width = 0, height = 0, left = 0, top = 0, back = 0;
  Text caption;
};

struct ControlRecord {
  // owner is a dialog slot, while slot is the control's own place in the control table.
  int16_t slot = 0, owner = 0, type = 0;
  Text name;
  int32_t handler = 0;
  // In pixels; height stays 0 for a ComboBox, whose record has none.
  int32_t left = 0, top = 0, width = 0, height = 0;
  Text fontName;
  double fontSize = 0;
  uint8_t style = 0;
  Text text;
  std::vector<Text> items;
  int16_t selected = -1;
  int32_t align = 0, value = 0, fore = 0, back = 0;
  bool visible = false;
  int16_t icon = 0;
};

// Reads in the order of writeDialog and tests the damage flag once at the end, so the fields mean
// nothing unless the result is true. A side of 0 passes; the position may be negative and is not
// checked.
bool readDialog(ImageIn& in, DialogRecord& r) {
  r.slot = in.i2();
  r.name = in.text();
  r.width = in.i4();
  r.height = in.i4();
  r.left = in.i4();
  r.top = in.i4();
  r.back = in.i4();
  r.caption = in.text();
  auto side = [](int32_t v) { return v >= 0 && v <= MaxSideTwips; };
  return !in.damaged && side(r.width) && side(r.height);
}

// A font size as text, "," or "." before its fraction.
bool readSize(TextView text, double& size) {
  QString s = qs(text);
  s.replace(u',', u'.');
  bool ok = false;
  size = s.toDouble(&ok);
  return ok && std::isfinite(size) && size >= 0;
}

bool readControl(ImageIn& in, const ImageIds& ids, ControlRecord& r) {
  r.slot = in.i2();
  r.name = in.text();
  r.owner = in.i2();
  r.type = in.i2();
  r.handler = in.i4();
  // The type must be known to be good before going on, since it decides which fields follow. The
  // range test relies on the control types being consecutive from Label to OptionButton.
  if (in.damaged || r.type < Label || r.type > OptionButton || r.name.empty()) return false;
  // A handler is a function's atom, so an id that is unknown or belongs to a pair is refused here,
  // before restoreControl looks it up.
  if (r.handler != 0 && (!ids.known(r.handler) || ids.isPair(r.handler))) return false;
  const int type = r.type;
  if (in.text() != decimalText(r.slot)) return false;  // the Tag is the slot
  r.left = in.i4();
  r.top = in.i4();
  r.width = in.i4();
  if (type != ComboBox) r.height = in.i4();
  r.fontName = in.text();
  if (!readSize(in.text(), r.fontSize)) return false;
  r.style = in.u1();
  if (type == ListBox || type == ComboBox) {
    r.items.resize(std::size_t(in.count(in.i2(), 4)));
    for (Text& item : r.items) item = in.text();
    if (type == ComboBox) r.selected = in.i2();
  } else {
    r.text = in.text();
    if (type != Button) r.align = in.i4();
    if (type == CheckBox || type == OptionButton) r.value = in.i4();
  }
  if (type != Button) r.fore = in.i4();
  r.back = in.i4();
  r.visible = in.u1() != 0;
  if (type == Button) r.icon = in.i2();
  return !in.damaged;
}

// ---- restoring ----

void restoreDialog(Machine& m, Dialogs& d, const DialogRecord& r) {
  auto* form = newDialogForm(m);
  d.dialogs[std::size_t(r.slot)].form = form;
  d.dialogs[std::size_t(r.slot)].name = r.name;
  // The lookups by name and by form stop at this count, so it must reach the highest restored
  // slot. With dialogs in slots 2 and 5 it becomes at least 5.
  d.dialogCount = std::max(d.dialogCount, r.slot);
  // Dividing as double keeps the fraction of a pixel at this step.
  form->setOuterSize(r.width / double(TwipsPerPixel), r.height / double(TwipsPerPixel));
  form->move(toPixels(r.left), toPixels(r.top));
  form->setBackValue(r.back);
  form->setWindowTitle(qs(r.caption));
}

// Needs the owner's form to exist already: it is used without a null test, which holds because
// parseDialogs refuses a control whose owner is not among the dialogs read and the dialogs are
// restored first.
void restoreControl(Dialogs& d, const ImageIds& ids, const ControlRecord& r) {
  ControlSlot& entry = d.controls[std::size_t(r.slot)];
  entry.name = r.name;
  entry.owner = r.owner;
  entry.type = r.type;
  entry.handler = r.handler ? ids.object(r.handler) : nullptr;
  d.controlCount = std::max(d.controlCount, r.slot);
  DialogForm* form = d.form(r.owner);
  const QSignalBlocker quiet(form);  // no handler runs while the dialog is rebuilt
  const int type = r.type;
  QWidget* control = form->loadControl(type, r.slot);
  // The index is not in the image. It is taken from the family's size after loadControl, and
  // Dialogs::widget later passes it to the form to find this control again.
  entry.index = int16_t(form->family(type).size());
  placeControl(control, type, r.left, r.top, r.width, r.height);
  setControlFont(control, qs(r.fontName), r.fontSize, r.style & 1, r.style & 2, r.style & 4);
  if (type == ListBox || type == ComboBox) {
    for (const Text& item : r.items) addItem(control, type, qs(item));
    if (type == ComboBox) setCurrentItem(control, type, r.selected);
  } else {
    setControlText(control, type, qs(r.text));
    setAlignment(control, type, r.align);
  }
  if (type == CheckBox) setCheckValue(control, r.value);
  if (type == OptionButton) setOptionValue(control, r.value != 0);
  if (hasForeColor(type)) setForeColor(control, r.fore);
  setBackColor(control, r.back);
  control->setVisible(r.visible);
  entry.visible = r.visible;
  // An icon number outside 1 to the number of icons does not spoil the image: the button simply
  // gets no icon and the slot's icon field is left as it was.
  if (type == Button && r.icon >= 1 && r.icon <= int(controlIcons().size())) {
    setButtonIcon(control, r.icon);
    entry.icon = r.icon;
  }
}

// Works in two stages. Everything is read and checked into records first, and the machine's
// dialogs are changed only when apply runs, so a damaged section leaves them untouched.
void parseDialogs(Machine& m, ImageIn& in, const ImageIds& ids, ImageApply& apply) {
  const int size = std::max(0, m.settings.nDlg);
  std::vector<bool> dialogSeen(std::size_t(size) + 1), controlSeen(std::size_t(size) + 1);
  auto fresh = [&](std::vector<bool>& seen, int slot) {
    // With NDLG 10 the slots 1 to 10 are accepted once each; 0, 11 or a second 3 marks the image
    // as damaged. The range is tested before seen is indexed.
    if (slot < 1 || slot > size || seen[std::size_t(slot)]) return false;
    seen[std::size_t(slot)] = true;
    return true;
  };
  // The sum follows readDialog's fields: 2 for the slot, 4 for the name, five numbers of 4 and 4
  // for the caption, 30 in all.
  std::vector<DialogRecord> dialogs(std::size_t(in.count(in.i2(), 2 + 4 + 5 * 4 + 4)));
  for (DialogRecord& r : dialogs)
    if (!readDialog(in, r) || !fresh(dialogSeen, r.slot)) {
      in.damaged = true;
      return;
    }
  // Counts just the leading fields shared by the control types, from the slot to the Tag: 18 in
  // all.
  std::vector<ControlRecord> controls(std::size_t(in.count(in.i2(), 2 + 4 + 2 + 2 + 4 + 4)));
  for (ControlRecord& r : controls)
    if (!readControl(in, ids, r) || !fresh(controlSeen, r.slot) || r.owner < 1 || r.owner > size ||
        !dialogSeen[std::size_t(r.owner)]) {
      in.damaged = true;
      return;
    }
  // Without dialogs there can be no controls either, as each needs an owner from this image, so
  // apply stays unset.
  if (dialogs.empty()) return;
  // The records move into the function because it outlives this call. It takes the machine and ids
  // afresh when it runs.
  apply = [dialogs = std::move(dialogs), controls = std::move(controls)](Machine& m, const ImageIds& ids) {
    Dialogs& d = dialogsOf(m);
    for (const DialogRecord& r : dialogs) restoreDialog(m, d, r);
    for (const ControlRecord& r : controls) restoreControl(d, ids, r);
  };
}

// The controls are written and read with their dialogs.
void writeNothing(Machine&, ImageOut&) {}
void parseNothing(Machine&, ImageIn&, const ImageIds&, ImageApply&) {}

}  // namespace

extern const ImageSection dialogImageSection = {writeDialogs, parseDialogs};
extern const ImageSection controlImageSection = {writeNothing, parseNothing};

}  // namespace ql
