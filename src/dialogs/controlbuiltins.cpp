// The builtins of single controls: DLGGETTEXT, DLGPUTTEXT, DLGPUTPICTURE,
// DLGCNTHIDESHOW and DLGGETCHKOPT. They work on the widget itself; only
// DLGPUTPICTURE writes the property list (IMAGE).
#include "core/atoms.h"
#include "core/handlers.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/units.h"

namespace ql {

namespace {

// A control's slot, widget and type; type 0 when it is in no table.
struct Found {
  int slot = 0;
  QWidget* widget = nullptr;
  int type = NoType;
};

// An unknown control gives type NoType and a null widget, so the type test in each builtin also
// keeps it from using a null widget.
Found findControl(Machine& m, Obj* ctl) {
  Dialogs& d = dialogsOf(m);
  int slot = controlSlotOf(m, ctl);
  QWidget* widget = d.widget(slot);
  return widget ? Found{slot, widget, d.controls[slot].type} : Found{};
}

// Reads text boxes only, although controlText could answer for other types; a control without a
// widget fails the same test.
Ref dlgGetText(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgGetText: аргумент - не контрол");
  Found c = findControl(m, ctl);
  if (c.type != TextBox) return m.fail(u"dlgGetText: контрол - не TEXTBOX");
  return MakeString(m, txt(controlText(c.widget, c.type)));
}

// Takes any atom, not just a string, and sets its text. In a text box this raises the form's
// textChanged signal, so a handler may run before T is returned.
Ref dlgPutText(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgPutText: первый аргумент - не контрол");
  Obj* text = argAt(args, 1);
  if (m.isNil(text)) return m.fail(u"dlgPutText: опущен второй аргумент");
  if (!text->isAtom()) return m.fail(u"dlgPutText: второй аргумент - не атом");
  Found c = findControl(m, ctl);
  if (c.type == NoType || c.type == ListBox || c.type == ComboBox)
    return m.fail(u"dlgPutText: неподходящий тип контрола");
  setControlText(c.widget, c.type, qs(atomText(m, text)));
  return m.t;
}

// The number must be FIXED and lie in 1..size of controlIcons(): with 20 icons loaded, 0 and 21
// are refused. With none loaded, every number is.
Ref dlgPutPicture(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgPutPicture: первый аргумент - не контрол");
  Obj* n = argAt(args, 1);
  if (m.isNil(n)) return m.fail(u"dlgPutPicture: опущен второй аргумент");
  if (!n->isAtom()) return m.fail(u"dlgPutPicture: второй аргумент - не атом");
  if (!hasClass(n, Cls::Fixed)) return m.fail(u"dlgPutPicture: второй аргумент - не число FIXED");
  Found c = findControl(m, ctl);
  if (c.type != Button) return m.fail(u"dlgPutPicture: первый аргумент - не _BUTTON");
  double icon = numberOf(m, n);
  if (icon < 1 || icon > double(controlIcons().size()))
    return m.fail(u"dlgPutPicture: неверный номер иконки");
  // The icon is kept in three places, the widget, the control table and the IMAGE property, which
  // have to change together.
  setButtonIcon(c.widget, int(icon));
  dialogsOf(m).controls[c.slot].icon = int16_t(icon);
  setValueOf(m, asAtom(ctl)->plist, u"IMAGE", MakeFixed(m, int64_t(icon)));
  return m.t;
}

Ref dlgCntHideShow(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgCntHideShow: аргумент - не контрол");
  Found c = findControl(m, ctl);
  if (c.type == NoType) return m.fail(u"dlgCntHideShow: неподходящий тип контрола");
  // isHidden() tells the control's own state. isVisible() would also be false for a shown control
  // on a form not yet shown, and the toggle would go wrong. The result is the new state: T when
  // the control now shows.
  bool visible = c.widget->isHidden();
  c.widget->setVisible(visible);
  c.widget->parentWidget()->update();
  return truth(m, visible);
}

Ref dlgGetChkOpt(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgGetChkOpt: аргумент - не контрол");
  Found c = findControl(m, ctl);
  if (c.type != CheckBox && c.type != OptionButton)
    return m.fail(u"dlgGetChkOpt: контрол - не Check/Option");
  // A selected option button reads -1 and is returned as 1; a check box gives 0, 1 or 2 unchanged.
  return MakeFixed(m, std::abs(controlValue(c.widget, c.type)));
}

const Binding controlBindings[] = {
    {u"DLGGETTEXT", dlgGetText, u"dlgGetText"},
    {u"DLGPUTTEXT", dlgPutText, u"dlgPutText"},
    {u"DLGPUTPICTURE", dlgPutPicture, u"dlgPutPicture"},
    {u"DLGCNTHIDESHOW", dlgCntHideShow, u"dlgCntHideShow"},
    {u"DLGGETCHKOPT", dlgGetChkOpt, u"dlgGetChkOpt"},
};

}  // namespace

// A const at namespace scope is local to its source by default; extern lets other sources link to
// the table.
extern const std::span<const Binding> dialogControlTable = controlBindings;

}  // namespace ql
