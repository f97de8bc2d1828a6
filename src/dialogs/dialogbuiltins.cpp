// DLGCREATE, DLGDESTROY and DLGREFRESH: dialog atoms and their forms.
#include <QString>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/handlers.h"
#include "core/structure.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/units.h"

namespace ql {

namespace {

// A name for the messages: an atom's printed name, "" for a list.
Text nameFor(const Machine& m, const Obj* x) {
  return x && x->isAtom() ? atomText(static_cast<const Atom*>(x)) : Text();
}

// The list of the dialog atom: width w height h title t BackColor c DLGHANDLE slot.
Ref dialogPropList(Machine& m, Obj* w, Obj* h, Obj* title, Obj* back, int slot) {
  Obj* elements[] = {MakeAtom(m, u"width"),     w,    MakeAtom(m, u"height"),    h,
                     MakeAtom(m, u"title"),     title, MakeAtom(m, u"BackColor"), back,
                     MakeAtom(m, u"DLGHANDLE"), MakeFixed(m, slot)};
  Ref list;
  // Built from the last element back, since cons adds at the front: the result starts with width
  // and ends with the slot number.
  for (auto e = std::rbegin(elements); e != std::rend(elements); ++e) list = m.cons(*e, list.get());
  ProtectTree(m, list.get());
  return list;
}

// The cast to unsigned makes a system colour, negative as int32_t, print as its eight digits:
// -2147483633 gives &H8000000F, while 15 gives &HF.
Text hexText(int32_t value) {
  return u"&H" + toUpper(txt(QString::number(uint32_t(value), 16)));
}

// All checks, the search for a free slot included, come before the first change, so a failed call
// leaves the atom and the table as they were. The form is created here but not shown.
Ref dlgCreate(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"dlgCreate: опущены все аргументы");
  if (ArgCount(m, args) < 4) return m.fail(u"dlgCreate: число аргументов должно быть не меньше 4");
  Obj* dlg = argAt(args, 0);
  Obj* w = argAt(args, 1);
  Obj* h = argAt(args, 2);
  Obj* title = argAt(args, 3);
  Obj* back = hasArg(args, 4) ? argAt(args, 4) : nullptr;
  if (!dlg->isAtom()) return m.fail(u"dlgCreate: первый аргумент - не атом");
  Atom* a = asAtom(dlg);
  if (a->cls & Cls::Dialog)
    return m.fail(u"dlgCreate: диалог " + atomText(a) + u" уже существует");
  // The first argument must carry no class flag at all; the Dialog flag was tested above for its
  // own message.
  if (a->cls) return m.fail(u"dlgCreate: недопустимый флаг у первого аргумента");
  if (!hasClass(w, Cls::Fixed) || !hasClass(h, Cls::Fixed))
    return m.fail(
        u"dlgCreate: второй и третий аргументы (ширина и высота окна) должны иметь тип FIXED");
  if (!hasClass(title, Cls::String))
    return m.fail(u"dlgCreate: четвертый аргумент (заголовок окна) должен иметь тип STRING");
  Dialogs& d = dialogsOf(m);
  int slot = d.freeDialogSlot();
  if (slot == 0) return m.fail(u"dlgCreate: нет свободного слота в таблице диалогов");

  a->cls = Cls::Dialog;
  // A high-water mark, not a number of live dialogs: reusing slot 2 while the mark is 5 leaves it
  // at 5.
  d.dialogCount = int16_t(std::max<int>(d.dialogCount, slot));
  auto* form = newDialogForm(m);
  d.dialogs[slot].form = form;
  d.dialogs[slot].name = a->storedName();
  form->setOuterSize(numberOf(m, w), numberOf(m, h));
  form->setWindowTitle(qs(atomText(m, title)));
  Ref backAtom = back;
  // Without a colour argument the form keeps its default, and that value is written to the
  // property list as a hex atom, so BackColor always has an entry.
  if (back) form->setBackValue(colorNumber(m, back));
  else backAtom = MakeAtom(m, hexText(form->backValue()));
  assign(a->plist, dialogPropList(m, w, h, title, backAtom.get(), slot).get());
  return Ref(a);
}

// Takes the dialog down in order: class flag, form, property list, then the controls it owned.
// With slot 0 there is no form or control to clear, and only the atom is reset.
Ref destroyDialog(Machine& m, Obj* dlg) {
  int slot = dialogSlotOf(m, dlg);
  if (!hasClass(dlg, Cls::Dialog))
    return m.fail(u"DLGDESTROY: Атом " + nameFor(m, dlg) + u" - не диалог");
  Atom* a = asAtom(dlg);
  a->cls &= ~Cls::Dialog;
  Dialogs& d = dialogsOf(m);
  if (slot) {
    d.dialogs[slot].shown = false;
    d.retire(slot);
  }
  assign(a->plist, nullptr);
  // Slots count from 1. A slot with an empty name is free, and one with another owner belongs to a
  // different dialog; both are passed over.
  for (int c = 1; slot && c <= d.controlCount && c < int(d.controls.size()); ++c) {
    ControlSlot& control = d.controls[c];
    if (control.name.empty() || control.owner != slot) continue;
    if (Atom* atom = m.objList.find(control.name)) {
      assign(atom->plist, nullptr);
      atom->cls = 0;
    }
    // The handler goes with its dialog: its function is undefined.
    if (Obj* handler = control.handler.get(); handler && !m.isNil(handler)) {
      asAtom(handler)->cls = 0;
      assign(asAtom(handler)->value, nullptr);
    }
    // Resetting the slot empties its name, which marks it free, and drops its reference to the
    // handler.
    control = ControlSlot{};
  }
  return m.t;
}

// A dialog atom without a form is no error: nothing is painted and T is returned.
Ref refreshDialog(Machine& m, Obj* dlg) {
  if (!hasClass(dlg, Cls::Dialog))
    return m.fail(u"DLGREFRESH: Атом " + nameFor(m, dlg) + u" - не диалог");
  if (DialogForm* form = dialogsOf(m).form(dialogSlotOf(m, dlg))) {
    form->repaint();
    m.host->pump();
    form->repaint();
  }
  return m.t;
}

Ref dlgDestroy(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"У DLGDESTROY опущен аргумент");
  return withFirstArgDump(m, args, u"DLGDESTROY", [&] { return destroyDialog(m, first(args)); });
}

Ref dlgRefresh(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"У DLGREFRESH опущен аргумент");
  return withFirstArgDump(m, args, u"DLGREFRESH", [&] { return refreshDialog(m, first(args)); });
}

const Binding dialogBindings[] = {
    {u"DLGCREATE", dlgCreate, u"DLGCREATE"},
    {u"DLGDESTROY", dlgDestroy},
    {u"DLGREFRESH", dlgRefresh},
};

}  // namespace

// extern gives the const table external linkage, which it would not have by default.
extern const std::span<const Binding> dialogTable = dialogBindings;

}  // namespace ql
