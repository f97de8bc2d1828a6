/*
 * Turns the signals of a dialog form into changes of the control atoms' property lists and calls
 * of the bound handler functions. connectEvents routes clicks, text changes and keys to
 * controlEvent, which finds the control's slot, updates the list in place and then evaluates the
 * handler. The update comes first so that the handler reads the new state. A text change updates
 * the list and calls nothing.
 */
#include "dialogs/events.h"

#include <QPointer>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/handlers.h"
#include "core/memguard.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/units.h"

namespace ql {

namespace {

// Places of the TEXT and VALUE values in a control's property list, counted from 1 over keys and
// values alike. They depend on the fixed layout of that list.
constexpr int TextPosition = 20, ValuePosition = 24;

// The property list of a control slot's atom; nullptr when it has none.
Obj* plistOfSlot(Machine& m, int slot) {
  Dialogs& d = dialogsOf(m);
  if (slot < 1 || slot >= int(d.controls.size()) || d.controls[slot].name.empty()) return nullptr;
  Atom* atom = m.objList.find(d.controls[slot].name);
  return atom && !m.isNil(atom->plist) ? atom->plist : nullptr;
}

// Replaces the element at a position (1-based) of the list in place.
void rewrite(Obj* plist, int position, Obj* value) {
  // Position 20 is reached by 19 steps along the list. A null or too short list is left unchanged.
  Obj* at = plist;
  for (int i = 1; i < position && at && at->isPair(); ++i) at = asPair(at)->cdr;
  if (at && at->isPair()) assignCar(asPair(at), value);
}

// Every other option button of the form is no longer selected.
void clearOtherOptions(Machine& m, DialogForm* form, QWidget* clicked) {
  // Changes only the property lists of the other buttons; their handlers are not called.
  for (QWidget* option : form->family(OptionButton))
    if (option != clicked)
      rewrite(plistOfSlot(m, controlTag(option)), ValuePosition, MakeFixed(m, 0));
}

enum class Event { Click, Change, Key };

void controlEvent(Machine& m, DialogForm* form, QWidget* control, Event event, int key) {
  Dialogs& d = dialogsOf(m);
  // A retired form lives until the event loop deletes it and may still send signals; as it has no
  // slot any more, they are dropped here.
  if (d.dialogOfForm(form) == 0) return;
  int slot = controlTag(control);
  if (slot < 1 || slot >= int(d.controls.size())) return;
  int type = d.controls[slot].type;
  Obj* plist = plistOfSlot(m, slot);
  if (event == Event::Change) {
    if (plist) rewrite(plist, TextPosition, MakeString(m, txt(controlText(control, type))));
    return;
  }
  if (event == Event::Key && plist) {
    // The key is reported before the box shows its effect, so the coming text is worked out from
    // the present one.
    Text text = predictedText(txt(controlText(control, type)), key);
    rewrite(plist, TextPosition, MakeString(m, text));
  }
  if (event == Event::Click && (type == CheckBox || type == OptionButton)) {
    if (plist) rewrite(plist, ValuePosition, MakeFixed(m, controlValue(control, type)));
    if (type == OptionButton) clearOtherOptions(m, form, control);
  }
  // Holds its own reference, because the handler may bind another function or close the dialogs
  // and clear the table while it runs. Nothing of the form or the slot is used after the call.
  Ref handler = d.controls[slot].handler;
  if (!handler) return;
  // Key 65 evaluates (fn 65); a click evaluates (fn).
  Ref call = event == Event::Key ? m.cons(handler.get(), m.cons(MakeFixed(m, key), m.nil).get())
                                 : m.cons(handler.get(), m.nil);
  guardedEval(m, call.get());
}

// ---- handler binding ----

Ref dlgSetEvent(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgSetEvent: первый аргумент - не контрол");
  Obj* fn = argAt(args, 1);
  if (m.isNil(fn)) return m.fail(u"dlgSetEvent: опущен второй аргумент");
  if (!hasClass(fn, Cls::Expr)) return m.fail(u"dlgSetEvent: второй аргумент - не EXPR-функция");
  int slot = controlSlotOf(m, ctl);
  // A control atom without a slot gives NIL rather than an error.
  if (slot == 0) return m.nil;
  dialogsOf(m).controls[slot].handler = fn;
  return Ref(fn);
}

Ref dlgShowEvent(Machine& m, Obj* args) {
  Obj* ctl = first(args);
  if (!hasClass(ctl, Cls::Control)) return m.fail(u"dlgShowEvent: аргумент - не контрол");
  int slot = controlSlotOf(m, ctl);
  Ref handler = slot ? dialogsOf(m).controls[slot].handler : nullptr;
  return handler ? handler : Ref(m.nil);
}

const Binding eventBindings[] = {
    {u"DLGSETEVENT", dlgSetEvent, u"dlgSetEvent"},
    {u"DLGSHOWEVENT", dlgShowEvent, u"dlgShowEvent"},
};

}  // namespace

extern const std::span<const Binding> dialogEventTable = eventBindings;

Text predictedText(TextView text, int code) {
  Text out(text);
  if (code == 8) {
    if (out.size() > 1) out.pop_back();
  } else {
    // Enter makes a line break, which this build writes as "\n".
    out.push_back(code == 13 ? u'\n' : char16_t(code));
  }
  return out;
}

// The form is also the context object of the connections, so they end with it. The machine is
// captured by reference and must outlive the form.
void connectEvents(Machine& m, DialogForm* form) {
  QObject::connect(form, &DialogForm::clicked, form, [&m, form](QWidget* control) {
    controlEvent(m, form, control, Event::Click, 0);
  });
  QObject::connect(form, &DialogForm::textChanged, form, [&m, form](QWidget* control) {
    controlEvent(m, form, control, Event::Change, 0);
  });
  QObject::connect(form, &DialogForm::keyTyped, form, [&m, form](QWidget* control, int code) {
    controlEvent(m, form, control, Event::Key, code);
  });
}

}  // namespace ql
