// DLGADDCONTROL: a new control on an open dialog, recorded in the control
// table, and its atom's property list:
//   OWNER Type Left Top Width Height Font ForeColor BackColor TEXT ALIGN
//   [VALUE] VISIBLE [IMAGE]
// read by position by every other dialog builtin.
#include "core/atoms.h"
#include "core/dispatch.h"
#include "core/handlers.h"
#include "core/structure.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/units.h"

namespace ql {

namespace {

// The arguments after the first eight, by the type's positions; nullptr
// where the call left them off.
struct Extras {
  Obj *text = nullptr, *align = nullptr, *fore = nullptr, *back = nullptr, *value = nullptr,
      *visible = nullptr, *icon = nullptr;
};

Extras extrasOf(Obj* args, int type) {
  auto at = [&](int n) { return hasArg(args, n) ? argAt(args, n) : nullptr; };
  Extras e;
  if (type == ListBox || type == ComboBox) {
    e.fore = at(8), e.back = at(9), e.value = at(10), e.visible = at(11);
  } else {
    e.text = at(8), e.align = at(9), e.fore = at(10), e.back = at(11), e.value = at(12);
    e.visible = at(13);
    if (type == Button) e.icon = at(14);
  }
  return e;
}

// The settings of the type beyond place and size, in the order the form
// takes them; the icon goes into the slot when it is applied.
void applyFace(Machine& m, QWidget* control, int type, const Extras& e, bool visible,
               ControlSlot& slot) {
  QString text = qs(atomText(m, e.text ? e.text : m.nil));
  if (type != ListBox && type != ComboBox) setControlText(control, type, text);
  if (type == Label || type == TextBox) setAlignment(control, type, shortOf(m, e.align));
  control->setVisible(visible);
  if (type == Button) {
    int icon = shortOf(m, e.icon);
    if (icon >= 1 && icon <= int(controlIcons().size())) {
      setButtonIcon(control, icon);
      slot.icon = int16_t(icon);
    }
  }
  if (type == CheckBox) setCheckValue(control, shortOf(m, e.value));
  if (type == OptionButton) setOptionValue(control, numberOf(m, e.value) != 0);
  if (type == CheckBox || type == OptionButton) setAlignment(control, type, shortOf(m, e.align));
}

Ref controlPropList(Machine& m, Obj* args, QWidget* control, int type, const Extras& e,
                    bool visible) {
  std::vector<Obj*> elements;
  Ref keep[3];  // the atoms made here, until the list holds them
  auto add = [&](const char16_t* key, Obj* value) {
    elements.push_back(MakeAtom(m, key));
    elements.push_back(value);
  };
  const char16_t* keys[] = {u"OWNER", u"Type", u"Left", u"Top", u"Width", u"Height", u"Font"};
  for (int i = 0; i < 7; ++i) add(keys[i], argAt(args, i == 0 ? 0 : i + 1));
  Obj* fore = e.fore && !m.isNil(e.fore) ? e.fore
              : hasForeColor(type)       ? (keep[0] = MakeFixed(m, foreColor(control))).get()
                                         : m.nil;
  Obj* back = e.back && !m.isNil(e.back) ? e.back
                                         : (keep[1] = MakeFixed(m, backColor(control))).get();
  add(u"ForeColor", fore);
  add(u"BackColor", back);
  add(u"TEXT", e.text ? e.text : m.nil);
  add(u"ALIGN", e.align && !m.isNil(e.align) ? e.align : MakeFixed(m, 0));
  if (type == CheckBox || type == OptionButton) {
    keep[2] = MakeFixed(m, controlValue(control, type));
    add(u"VALUE", keep[2].get());
  }
  add(u"VISIBLE", visible ? m.t : m.nil);
  if (type == Button) {
    int icon = shortOf(m, e.icon);
    add(u"IMAGE", icon >= 1 ? MakeFixed(m, icon) : m.nil);
  }
  Ref list;
  for (auto x = elements.rbegin(); x != elements.rend(); ++x) list = m.cons(*x, list.get());
  return list;
}

Ref dlgAddControl(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"dlgAddControl: опущены все аргументы");
  if (ArgCount(m, args) < 8) return m.fail(u"dlgAddControl: число аргументов должно быть не меньше 8");
  Obj* ctl = argAt(args, 1);
  if (!ctl->isAtom()) return m.fail(u"dlgAddControl: второй аргумент - не атом");
  Atom* a = asAtom(ctl);
  if (a->cls & Cls::Control) return m.fail(u"dlgAddControl: контрол уже принадлежит другому диалогу");
  if (a->cls) return m.fail(u"dlgAddControl: второй аргумент не является чистым атомом");
  Dialogs& d = dialogsOf(m);
  Obj* dlg = argAt(args, 0);
  int owner = dlg->isAtom() ? d.dialogNamed(asAtom(dlg)->storedName()) : 0;
  if (owner == 0) return m.fail(u"dlgAddControl: первый аргумент - не диалог");
  int type = shortOf(m, argAt(args, 2));
  if (type < Label || type > OptionButton) return m.fail(u"dlgAddControl: недопустимый тип контрола");
  int slot = d.freeControlSlot();
  if (slot == 0) return m.fail(u"dlgAddControl: нет свободного слота в таблице контролов");

  // Events of the new control must not write into an old list.
  assign(a->plist, nullptr);
  Extras e = extrasOf(args, type);
  bool visible = !e.visible || !m.isNil(e.visible);
  ControlSlot& entry = d.controls[slot];
  entry.name = a->storedName();
  entry.owner = int16_t(owner);
  entry.visible = visible;
  a->cls |= Cls::Control;
  d.controlCount = int16_t(std::max<int>(d.controlCount, slot));
  DialogForm* form = d.form(owner);
  QWidget* control = form->loadControl(type, slot);
  entry.index = int16_t(form->family(type).size());
  entry.type = int16_t(type);
  placeControl(control, type, numberOf(m, argAt(args, 3)), numberOf(m, argAt(args, 4)),
               numberOf(m, argAt(args, 5)), numberOf(m, argAt(args, 6)));
  applyFace(m, control, type, e, visible, entry);
  applyFontList(m, control, argAt(args, 7));
  if (e.fore && !m.isNil(e.fore) && hasForeColor(type)) setForeColor(control, colorValue(m, e.fore));
  if (e.back && !m.isNil(e.back)) setBackColor(control, colorValue(m, e.back));
  assign(a->plist, controlPropList(m, args, control, type, e, visible).get());
  return Ref(a);
}

const Binding addControlBindings[] = {
    {u"DLGADDCONTROL", dlgAddControl, u"dlgAddControl"},
};

}  // namespace

extern const std::span<const Binding> dialogAddControlTable = addControlBindings;

}  // namespace ql
