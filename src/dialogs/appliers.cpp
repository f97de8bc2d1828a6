/*
 * Carries a property list, read by position, over to an existing dialog's form or control's
 * widget. Both entry points look up the slot and check the list first, returning false while
 * nothing has changed; then they set the properties one by one and let the host pump its events.
 * Positions count from 1, the class atom being the first, so values stand at the odd places behind
 * their names.
 */
#include "dialogs/appliers.h"

#include <QPointer>

#include "core/numtext.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/units.h"

namespace ql {

namespace {

// A value the colour rule can read: an atom whose text is a number.
bool isNumber(const Machine& m, Obj* x) {
  return x && x->isAtom() && NumKind(atomText(m, x), u'.') != 0;
}

// Clearing and adding are silent, so the handler sees one click at most, raised when the first
// item becomes current. An empty list raises none.
void applyItems(Machine& m, QWidget* control, int type, Obj* items) {
  clearItems(control, type);
  addItems(m, control, type, items);
  if (!controlItems(control, type).isEmpty()) setCurrentItem(control, type, 0);
}

}  // namespace

bool dlgApplyProps(Machine& m, Obj* list) {
  if (m.isNil(list) || m.isNil(first(list)) || first(list) != m.objList.find(u"DIALOG"))
    return false;
  int slot = shortOf(m, nth(list, 11));
  DialogForm* form = dialogsOf(m).form(slot);
  if (!form) return false;
  form->setOuterSize(numberOf(m, nth(list, 3)), numberOf(m, nth(list, 5)));
  form->setWindowTitle(qs(atomText(m, nth(list, 7))));
  if (isNumber(m, nth(list, 9))) form->setBackValue(colorValue(m, nth(list, 9)));
  m.host->pump();
  return true;
}

// Refusals come before the first change. Setting a text, value or current
// item may run the control's handler, which may destroy its dialog: the
// widget is watched.
bool cntApplyProps(Machine& m, Obj* list, Atom* ctl) {
  if (m.isNil(list) || m.isNil(first(list))) return false;
  Dialogs& d = dialogsOf(m);
  Obj* owner = nth(list, 3);
  if (!owner || !owner->isAtom() || d.dialogNamed(asAtom(owner)->storedName()) == 0) return false;
  int slot = d.controlNamed(ctl->storedName());
  QPointer<QWidget> control = d.widget(slot);
  if (!control) return false;
  int type = shortOf(m, nth(list, 5));
  if (type != d.controls[slot].type) return false;
  // A check box or option button has its value at 25, which moves the visible flag to 27. The
  // others have the flag at 25, and a button its icon number at 27.
  bool valued = type == CheckBox || type == OptionButton;
  Obj* text = nth(list, 21);
  bool visible = !m.isNil(nth(list, valued ? 27 : 25));
  int align = shortOf(m, nth(list, 23));
  // Stored before the text is set, because a handler run by the text may destroy the dialog and
  // its slots.
  d.controls[slot].visible = visible;

  placeControl(control, type, shortOf(m, nth(list, 7)), shortOf(m, nth(list, 9)),
               shortOf(m, nth(list, 11)), shortOf(m, nth(list, 13)));
  QString caption = text && text->isAtom() && !m.isNil(text) ? qs(atomText(m, text)) : QString();
  if (type != ListBox && type != ComboBox) setControlText(control, type, caption);
  // The geometry has already changed, so this is no refusal.
  if (!control) return true;
  if (type == Label || type == TextBox) setAlignment(control, type, align);
  control->setVisible(visible);
  if ((type == ListBox || type == ComboBox) && text && text->isPair()) applyItems(m, control, type, text);
  if (type == Button) {
    int icon = shortOf(m, nth(list, 27));
    if (icon >= 1 && icon <= int(controlIcons().size())) {
      setButtonIcon(control, icon);
      d.controls[slot].icon = int16_t(icon);
    }
  }
  if (valued && control) {
    setAlignment(control, type, align);
    int value = shortOf(m, nth(list, 25));
    if (type == CheckBox) setCheckValue(control, value);
    else setOptionValue(control, value != 0);
  }
  if (!control) return true;
  applyFontList(m, control, nth(list, 15));
  Obj* fore = nth(list, 17);
  // A fore colour of -1 keeps the present one.
  if (hasForeColor(type) && isNumber(m, fore) && colorNumber(m, fore) != -1)
    setForeColor(control, colorValue(m, fore));
  if (isNumber(m, nth(list, 19))) setBackColor(control, colorValue(m, nth(list, 19)));
  m.host->pump();
  m.host->pump();
  return true;
}

}  // namespace ql
