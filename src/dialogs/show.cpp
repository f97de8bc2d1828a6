// DLGSHOW and DLGHIDE. DLGSHOW puts the dialog up, modeless and owned by
// the main window where there is one, and waits while the user's events
// run their handlers; DLGHIDE, an error, a break, the time limit, the end
// of the program or the dialog's destruction end the wait, and the dialog
// is hidden on every way out.
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "core/handlers.h"
#include "dialogs/dialogform.h"
#include "dialogs/dialogs.h"
#include "gui/qthost.h"

namespace ql {

namespace {

Text nameFor(const Machine& m, const Obj* x) {
  return x && x->isAtom() ? atomText(static_cast<const Atom*>(x)) : Text();
}

void place(DialogForm* form, Obj* x, Obj* y, Machine& m) {
  if (x) {
    form->move(longOf(m, x), longOf(m, y));
    return;
  }
  QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->geometry();
  QSize outer = form->outerSize();
  form->move(area.x() + (area.width() - outer.width()) / 2,
             area.y() + (area.height() - outer.height()) / 2);
}

// The dialog stays above the main window of the program, if it has one.
void ownByMainWindow(Machine& m, DialogForm* form) {
  auto* host = dynamic_cast<QtHost*>(m.host);
  QWidget* owner = host ? host->mainWindow() : nullptr;
  if (owner && form->parentWidget() != owner) form->setParent(owner, form->windowFlags());
}

// One pass after another until something ends the wait; STOP* does not.
Ref waitWhileShown(Machine& m, int slot, const QPointer<DialogForm>& form, Obj* args) {
  Dialogs& d = dialogsOf(m);
  for (;;) {
    if (m.brkFlag) return m.brkState;
    if (m.errFlag) return m.errState;
    // Destroyed meanwhile (its slot holds another form or none): as hidden.
    if (!form || d.form(slot) != form || !d.dialogs[slot].shown) return Ref(args);
    if (m.host->exitRequested()) return m.stopState;
    if (m.timeLimited) m.checkTimeLimit();
    if (m.brkFlag) continue;
    m.host->waitPass(100);
  }
}

Ref dlgShow(Machine& m, Obj* args) {
  int count = 0;
  for (Obj* p = args; p && p->isPair() && count < 4; p = asPair(p)->cdr) ++count;
  if (count != 1 && count != 3) return m.fail(u"dlgShow: неверное количество аргументов");
  Obj* dlg = first(args);
  int slot = dialogSlotOf(m, dlg);
  if (slot == 0) return m.fail(u"dlgShow: Атом " + nameFor(m, dlg) + u" - не диалог");
  Obj* x = count == 3 ? argAt(args, 1) : nullptr;
  Obj* y = count == 3 ? argAt(args, 2) : nullptr;
  if (x && !hasClass(x, Cls::Fixed)) return m.fail(u"dlgShow: второй параметр - не FIXED");
  if (y && !hasClass(y, Cls::Fixed)) return m.fail(u"dlgShow: третий параметр - не FIXED");
  Dialogs& d = dialogsOf(m);
  QPointer<DialogForm> form = d.form(slot);
  ownByMainWindow(m, form);
  place(form, x, y, m);
  d.dialogs[slot].shown = true;
  form->show();
  form->raise();
  form->activateWindow();
  m.host->dialogWaits(true);
  Ref result = waitWhileShown(m, slot, form, args);
  m.host->dialogWaits(false);
  if (form) form->hide();
  return result;
}

Ref hideDialog(Machine& m, Obj* dlg) {
  int slot = dialogSlotOf(m, dlg);
  if (slot == 0) return m.fail(u"dlgHide: Атом " + nameFor(m, dlg) + u" - не диалог");
  dialogsOf(m).dialogs[slot].shown = false;
  return Ref(dlg);
}

Ref dlgHide(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"Опущен параметр DLGHIDE");
  return withFirstArgDump(m, args, u"DLGHIDE", [&] { return hideDialog(m, first(args)); });
}

const Binding showBindings[] = {
    {u"DLGSHOW", dlgShow, u"DLGSHOW"},
    {u"DLGHIDE", dlgHide},
};

}  // namespace

extern const std::span<const Binding> dialogShowTable = showBindings;

}  // namespace ql
