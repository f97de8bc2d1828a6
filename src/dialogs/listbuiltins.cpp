// The list and combo builtins: DLGCLEARLIST, DLGPUTLIST, DLGADDITEM,
// DLGDELITEM, DLGGETLIST and DLGSELITEM. Those that change the items keep
// the control's TEXT value in step with them.
#include <QListWidget>

#include "core/atoms.h"
#include "core/handlers.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/units.h"

namespace ql {

namespace {

// A list or combo control found by its atom; nullptr (the error set) for
// any other type.
struct ListControl {
  // nullptr means that listControl has already set the error, so a caller returns the error state
  // at once.
  QWidget* widget = nullptr;
  int type = NoType;
};

// An unknown control, one whose dialog is closed and one of another type all end in the same
// error: without a widget the type counts as NoType. The table is indexed only once a widget was
// found, which also proves the slot valid.
ListControl listControl(Machine& m, Obj* ctl, const char16_t* who) {
  Dialogs& d = dialogsOf(m);
  int slot = controlSlotOf(m, ctl);
  QWidget* widget = d.widget(slot);
  int type = widget ? d.controls[slot].type : int(NoType);
  if (type != ListBox && type != ComboBox) {
    m.fail(Text(who) + u": контрол - не LIST/COMBO");
    return {};
  }
  return {widget, type};
}

// The STRING atoms of the items, NIL when there are none.
Ref itemAtoms(Machine& m, const QStringList& items) {
  // cons adds at the front, so the items are taken from last to first to come out in their own
  // order.
  Ref list = m.nil;
  for (auto item = items.rbegin(); item != items.rend(); ++item)
    list = m.cons(MakeString(m, txt(*item)), list.get());
  return list;
}

// The callers must have checked that ctl is a control atom, as its property list is used without a
// test.
void setText(Machine& m, Obj* ctl, Obj* value) { setValueOf(m, asAtom(ctl)->plist, u"TEXT", value); }

// Rebuilds TEXT from what the widget now holds instead of amending the old list, so the two agree
// after an insertion or a removal.
void textFromItems(Machine& m, Obj* ctl, const ListControl& c) {
  setText(m, ctl, itemAtoms(m, controlItems(c.widget, c.type)).get());
}

// A combo box shows its first item after its items changed. Its handler
// may run here, so the widget is not touched afterwards.
void showFirst(const ListControl& c) {
  if (c.type == ComboBox && !controlItems(c.widget, c.type).isEmpty()) setCurrentItem(c.widget, c.type, 0);
}

Ref dlgClearList(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgClearList: аргумент - не контрол");
  ListControl c = listControl(m, ctl, u"dlgClearList");
  if (!c.widget) return m.errState;
  clearItems(c.widget, c.type);
  setText(m, ctl, m.nil);
  return m.nil;
}

// NIL or an atom empties the control; a dotted or circular list ends where
// it stops being a list or comes round.
Ref dlgPutList(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgPutList: первый аргумент - не контрол");
  ListControl c = listControl(m, ctl, u"dlgPutList");
  if (!c.widget) return m.errState;
  Obj* items = argAt(args, 1);
  clearItems(c.widget, c.type);
  addItems(m, c.widget, c.type, items);
  // TEXT receives the caller's own list, not a copy, so the two share their pairs.
  setText(m, ctl, items && items->isPair() ? items : m.nil);
  showFirst(c);
  return m.t;
}

Ref dlgAddItem(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgAddItem: первый аргумент - не контрол");
  ListControl c = listControl(m, ctl, u"dlgAddItem");
  if (!c.widget) return m.errState;
  // A missing argument is treated as NIL, whose name becomes the item's text; a list adds an empty
  // item.
  addItem(c.widget, c.type, qs(atomText(m, argAt(args, 1) ? argAt(args, 1) : m.nil)));
  textFromItems(m, ctl, c);
  showFirst(c);
  return Ref(ctl);
}

Ref dlgDelItem(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgDelItem: первый аргумент - не контрол");
  Obj* what = argAt(args, 1);
  // NIL as the item deletes nothing and is no error.
  if (m.isNil(what)) return m.nil;
  bool byText = hasClass(what, Cls::String);
  if (!byText && !hasClass(what, Cls::Fixed))
    return m.fail(u"dlgDelItem: второй аргумент - не строка и не число ");
  ListControl c = listControl(m, ctl, u"dlgDelItem");
  if (!c.widget) return m.errState;
  QStringList items = controlItems(c.widget, c.type);
  QString text = qs(atomText(m, what));
  int position;
  // A non-empty string removes the first item equal to it. An empty string is treated as number 0,
  // the first item.
  if (byText && !text.isEmpty()) {
    position = int(items.indexOf(text));
  } else {
    double n = byText ? 0 : numberOf(m, what);
    // Numbers count from 0 here, unlike in dlgSelItem: with three items 0 to 2 are valid, and 2.9
    // is cut to 2. On an empty list every number fails.
    if (n < 0 || n >= items.size()) return m.fail(u"dlgDelItem: несуществующий номер элемента");
    position = int(n);
  }
  // The position is negative only when no item has the given text. TEXT is still rebuilt then, and
  // the result is NIL.
  if (position >= 0) removeItem(c.widget, c.type, position);
  textFromItems(m, ctl, c);
  if (position >= 0) showFirst(c);
  return position >= 0 ? Ref(ctl) : Ref(m.nil);
}

Ref dlgGetList(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgGetList: первый аргумент - не контрол");
  Obj* mode = argAt(args, 1);
  if (m.isNil(mode)) return m.fail(u"dlgGetList: опущен второй аргумент");
  if (!hasClass(mode, Cls::Fixed)) return m.fail(u"dlgGetList: второй аргумент должен иметь тип FIXED");
  ListControl c = listControl(m, ctl, u"dlgGetList");
  if (!c.widget) return m.errState;
  double n = numberOf(m, mode);
  QStringList items = controlItems(c.widget, c.type);
  // Mode 2 gives all items for both control types. For a combo box any other mode gives a list of
  // just its current text.
  if (n == 2) return itemAtoms(m, items);
  if (c.type == ComboBox) return m.cons(MakeString(m, txt(controlText(c.widget, c.type))), m.nil);
  // With items a, b, c and the first and third selected, mode 1 gives (1 3), counted from 1, and
  // mode -1 gives ("a" "c"). Nothing selected gives NIL.
  if (n == -1 || n == 1) {
    // The cast relies on combo boxes having returned above, which leaves only a ListBox.
    auto* list = static_cast<QListWidget*>(c.widget);
    Ref result = m.nil;
    for (int i = int(items.size()) - 1; i >= 0; --i) {
      if (!list->item(i)->isSelected()) continue;
      Ref element = n == 1 ? Ref(MakeFixed(m, i + 1)) : Ref(MakeString(m, txt(items[i])));
      result = m.cons(element.get(), result.get());
    }
    return result;
  }
  // Any remaining mode gives the current item alone, or NIL when there is none; the test keeps a
  // negative index away from items.
  int current = currentItem(c.widget, c.type);
  if (current < 0) return m.nil;
  return m.cons(MakeString(m, txt(items[current])), m.nil);
}

Ref dlgSelItem(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgSelItem: первый аргумент - не контрол");
  Obj* n = argAt(args, 1);
  if (m.isNil(n)) return m.fail(u"dlgSelItem: опущен второй аргумент");
  if (!hasClass(n, Cls::Fixed)) return m.fail(u"dlgSelItem: второй аргумент должен иметь тип FIXED");
  ListControl c = listControl(m, ctl, u"dlgSelItem");
  if (!c.widget) return m.errState;
  // Counted before the selection changes, because a handler may run inside setCurrentItem and the
  // widget must not be touched after it.
  int count = int(controlItems(c.widget, c.type).size());
  double position = numberOf(m, n);
  // Positions count from 1, and 0 is accepted too. With three items, 3 selects index 2, 0 passes
  // index -1, and 4 fails.
  if (position > count || position < 0)
    return m.fail(u"dlgSelItem: номер элемента выходит за пределы списка");
  setCurrentItem(c.widget, c.type, int(position) - 1);
  // The result is the number of items, not the position selected.
  return MakeFixed(m, count);
}

const Binding listBindings[] = {
    {u"DLGCLEARLIST", dlgClearList, u"dlgClearList"}, {u"DLGPUTLIST", dlgPutList, u"dlgPutList"},
    {u"DLGADDITEM", dlgAddItem, u"dlgAddItem"},       {u"DLGDELITEM", dlgDelItem, u"dlgDelItem"},
    {u"DLGGETLIST", dlgGetList, u"dlgGetList"},       {u"DLGSELITEM", dlgSelItem, u"dlgSelItem"},
};

}  // namespace

extern const std::span<const Binding> dialogListTable = listBindings;

}  // namespace ql
