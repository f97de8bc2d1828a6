/*
 * Keeps a machine's tables of open dialogs and their controls, and turns the atoms given to dialog
 * builtins into slots, texts, numbers and colours. Callers reach the tables through dialogsOf,
 * which sizes them again after closeAll has emptied them. Slots start at 1, so a slot result of 0
 * means nothing was found. A control's widget is reached through its owner's form by type and
 * index. A retired form leaves its slot at once but is deleted later by the event loop, so a
 * handler running inside one of its signals can return first.
 */
#include "dialogs/dialogs.h"

#include <cmath>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/resources.h"
#include "core/structure.h"
#include "dialogs/appliers.h"
#include "dialogs/dialogform.h"
#include "dialogs/events.h"
#include "gui/qthost.h"

namespace ql {

Dialogs::Dialogs(Machine& m) : m_(m) { sizeTables(); }

// Deletes the forms directly, including retired ones whose deleteLater has not yet run. A form
// that is already gone leaves a null QPointer, and deleting null does nothing.
Dialogs::~Dialogs() {
  for (auto& slot : dialogs) delete slot.form.data();
  for (auto& form : retired_) delete form.data();
}

void Dialogs::sizeTables() {
  // One more than NDLG because index 0 is unused. The tables thus have at least one entry even for
  // NDLG 0, which matters as dialogsOf takes an empty table as a request to size it.
  std::size_t n = std::size_t(std::max(0, m_.settings.nDlg)) + 1;
  dialogs.assign(n, {});
  controls.assign(n, {});
}

void Dialogs::closeAll(Machine& m) {
  for (std::size_t slot = 1; slot < dialogs.size(); ++slot) {
    if (!dialogs[slot].form) continue;
    // Must come before retire, which clears the name.
    journalClosed(m, ResourceKind::Dialog, dialogs[slot].name);
    retire(int(slot));
  }
  dialogs.clear();
  controls.clear();
}

int Dialogs::freeDialogSlot() const {
  for (std::size_t slot = 1; slot < dialogs.size(); ++slot)
    if (!dialogs[slot].form) return int(slot);
  return 0;
}

int Dialogs::freeControlSlot() const {
  for (std::size_t slot = 1; slot < controls.size(); ++slot)
    if (controls[slot].name.empty()) return int(slot);
  return 0;
}

int Dialogs::dialogNamed(TextView name) const {
  // The table size is tested besides the count because closeAll empties the tables without
  // lowering the count.
  for (int slot = 1; slot <= dialogCount && slot < int(dialogs.size()); ++slot)
    if (dialogs[slot].form && dialogs[slot].name == name) return slot;
  return 0;
}

// A null form is never matched; without that test it would equal the null pointer of a free slot.
int Dialogs::dialogOfForm(const DialogForm* form) const {
  for (int slot = 1; slot <= dialogCount && slot < int(dialogs.size()); ++slot)
    if (form && dialogs[slot].form == form) return slot;
  return 0;
}

int Dialogs::controlNamed(TextView name) const {
  // Free slots have an empty name, so an empty search would otherwise find one of them.
  if (name.empty()) return 0;
  for (int slot = 1; slot <= controlCount && slot < int(controls.size()); ++slot)
    if (controls[slot].name == name) return slot;
  return 0;
}

DialogForm* Dialogs::form(int slot) const {
  return slot >= 1 && slot < int(dialogs.size()) ? dialogs[slot].form.data() : nullptr;
}

QWidget* Dialogs::widget(int slot) const {
  if (slot < 1 || slot >= int(controls.size())) return nullptr;
  const ControlSlot& c = controls[slot];
  DialogForm* f = form(c.owner);
  return f ? f->control(c.type, c.index) : nullptr;
}

// Expects a slot inside the table. The pointer is copied before the slot is freed, and a slot
// without a form ends there.
void Dialogs::retire(int slot) {
  DialogForm* f = dialogs[slot].form;
  dialogs[slot].form = nullptr;
  dialogs[slot].name.clear();
  if (!f) return;
  f->hide();
  f->deleteLater();
  // Kept so the destructor can delete the form if the event loop never gets to it. The next line
  // drops entries whose forms are already deleted, so the list does not keep growing.
  retired_.emplace_back(f);
  std::erase_if(retired_, [](const QPointer<DialogForm>& p) { return p.isNull(); });
}

Dialogs& dialogsOf(Machine& m) {
  Dialogs& d = m.resource<Dialogs>(ResourceSlot::Dialogs);
  // A reset emptied the tables; initialisation has read NDLG since.
  if (d.dialogs.empty()) d.sizeTables();
  return d;
}

DialogForm* newDialogForm(Machine& m) {
  auto* form = new DialogForm(m);
  connectEvents(m, form);
  if (auto* host = dynamic_cast<QtHost*>(m.host)) {
    host->plistAppliers.dialog = dlgApplyProps;
    host->plistAppliers.control = cntApplyProps;
  }
  return form;
}

// ---- readers ----

bool hasClass(const Obj* x, uint32_t cls) {
  // cls is a mask: one shared bit is enough. Null and lists give false.
  return x && x->isAtom() && (static_cast<const Atom*>(x)->cls & cls);
}

Text atomText(const Machine& m, const Obj* x) {
  if (!x) return u"NIL";
  return x->isAtom() ? Unquote(atomText(static_cast<const Atom*>(x))) : Text();
}

namespace {

// The text a number is read from: a string's without its quotes.
Text nameOf(const Obj* x) {
  return x && x->isAtom() ? Unquote(static_cast<const Atom*>(x)->storedName()) : Text();
}

// The readers report a bad text through the error flag, which is no error
// of a dialog builtin: it is left as it was.
template <class Read>
auto quietly(Machine& m, Read read) {
  bool wasSet = m.errFlag;
  auto v = read();
  m.errFlag = wasSet;
  return v;
}

}  // namespace

double numberOf(Machine& m, const Obj* x) {
  return quietly(m, [&] { return StrToDbl(m, nameOf(x)); });
}

int16_t shortOf(Machine& m, const Obj* x) {
  return quietly(m, [&] { return StrToInt(m, nameOf(x)); });
}

int32_t longOf(Machine& m, const Obj* x) {
  return quietly(m, [&] { return StrToLng(m, nameOf(x)); });
}

// "&H" and any number of digits is a 32-bit value, as HexToRGB reads it:
// &HFF00 is green, not the 16-bit -256.
int32_t colorNumber(Machine& m, const Obj* x) {
  // The added "&" makes the reader treat the number as 32-bit: "&HFF00&" is 65280.
  return quietly(m, [&] { return StrToLng(m, nameOf(x) + u"&"); });
}

int32_t colorValue(Machine& m, const Obj* x) {
  int32_t n = colorNumber(m, x);
  // A top byte of 80 hex marks a system colour, so &H8000000F is returned unchanged.
  if ((uint32_t(n) >> 24) == 0x80) return n;
  return quietly(m, [&] { return int32_t(HexToRGB(m, decimalText(n))); });
}

Obj* nth(Obj* list, int n) { return argAt(list, n - 1); }

// Returns the pair that holds the value, not the value itself, so setValueOf can replace it in
// place. A key at the very end of the list has no value and gives nullptr.
Pair* valuePair(Machine& m, Obj* plist, TextView key) {
  Atom* k = m.objList.find(key);
  if (!k) return nullptr;
  for (RestWalk w(plist); Pair* p = w.pair(); w.next())
    if (p->car == k) {
      Obj* next = p->cdr;
      return next && next->isPair() ? asPair(next) : nullptr;
    }
  return nullptr;
}

void setValueOf(Machine& m, Obj* plist, TextView key, Obj* value) {
  if (Pair* p = valuePair(m, plist, key)) assignCar(p, value);
}

int dialogSlotOf(Machine& m, const Obj* dlg) {
  if (!hasClass(dlg, Cls::Dialog)) return 0;
  Dialogs& d = dialogsOf(m);
  int slot = shortOf(m, nth(static_cast<const Atom*>(dlg)->plist, 10));
  // A handle kept from a closed dialog gives 0 while its slot has no form.
  return d.form(slot) ? slot : 0;
}

int controlSlotOf(Machine& m, const Obj* ctl) {
  if (!hasClass(ctl, Cls::Control)) return 0;
  return dialogsOf(m).controlNamed(static_cast<const Atom*>(ctl)->storedName());
}

}  // namespace ql
