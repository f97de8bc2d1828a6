// The run-time dialogs of one machine: the dialog table (a form, the dialog
// atom's name and the shown flag per slot) and the control table (name,
// owner slot, index in its family, type, icon, visible flag and handler per
// slot), both with slots 1..NDLG and high-water counts that only grow. The
// builtins find a dialog's slot through the DLGHANDLE value of its list and
// a control's slot by its exact name. Also the making of a dialog's form
// and the readers every dialog builtin shares: texts and numbers of atoms,
// the positions of the property lists.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "core/machine.h"
#include "core/resources.h"

namespace ql {

class DialogForm;

enum ControlType : int16_t { NoType, Label, TextBox, ListBox, ComboBox, Button, CheckBox, OptionButton };

struct DialogSlot {
  QPointer<DialogForm> form;  // none: the slot is free
  Text name;
  bool shown = false;
};

struct ControlSlot {
  Text name;  // "": the slot is free
  int16_t owner = 0, index = 0, type = NoType, icon = 0;
  bool visible = false;
  Ref handler;  // the handler function's atom
};

class Dialogs : public ResourceOwner {
 public:
  explicit Dialogs(Machine& m);
  ~Dialogs() override;
  // Hides and lets go every dialog, each with its journal line, and empties
  // both tables; the next use sizes them from NDLG again.
  void closeAll(Machine& m) override;

  // Slots 1..NDLG; index 0 is unused.
  std::vector<DialogSlot> dialogs;
  std::vector<ControlSlot> controls;
  int16_t dialogCount = 0, controlCount = 0;

  // The first free slot, 0 when every slot is in use.
  int freeDialogSlot() const;
  int freeControlSlot() const;
  // The slot of the open dialog of this name (letter case counts), else 0.
  int dialogNamed(TextView name) const;
  // The slot whose form this is, else 0.
  int dialogOfForm(const DialogForm* form) const;
  // The control slot of this name, else 0.
  int controlNamed(TextView name) const;
  // The form of a dialog slot, nullptr for a free or unknown slot.
  DialogForm* form(int slot) const;
  // The widget of a control slot, nullptr when its dialog has none.
  QWidget* widget(int slot) const;
  // Hides the form, frees the slot and deletes the form once the loop is idle.
  void retire(int slot);
  // Slots 1..NDLG, all free.
  void sizeTables();

 private:
  Machine& m_;
  std::vector<QPointer<DialogForm>> retired_;
};

// The dialogs of the machine, tables sized from NDLG.
Dialogs& dialogsOf(Machine& m);
// A new dialog form, its signals routed to the machine's handlers; from
// then on a host with windows carries SPROPL's dialog and control lists
// over through the appliers.
DialogForm* newDialogForm(Machine& m);

// ---- readers shared by the dialog builtins ----

bool hasClass(const Obj* x, uint32_t cls);
// An atom's text: a string without its quotes, another atom's name; a list
// gives "".
Text atomText(const Machine& m, const Obj* x);
// The leading number of an atom's name (0 for a list or a non-number).
double numberOf(Machine& m, const Obj* x);
// The leading number rounded half to even into 16 bits (0 beyond them).
int16_t shortOf(Machine& m, const Obj* x);
// The rounded leading number of the name in 32 bits.
int32_t longOf(Machine& m, const Obj* x);
// A colour's number: the rounded leading number of the name, "&H" forms
// 32-bit whatever their length.
int32_t colorNumber(Machine& m, const Obj* x);
// A colour argument as the window system holds it: a system colour value
// stays, any other number is read as RRGGBB with HexToRGB.
int32_t colorValue(Machine& m, const Obj* x);
// The n-th element (1-based) of a list, nullptr past its end.
Obj* nth(Obj* list, int n);
// The element after the key atom (by identity) in a property list, and its
// replacement; no such key: nothing.
Pair* valuePair(Machine& m, Obj* plist, TextView key);
void setValueOf(Machine& m, Obj* plist, TextView key, Obj* value);
// A dialog atom's slot (its DLGHANDLE, the 10th element), 0 when it is none.
int dialogSlotOf(Machine& m, const Obj* dlg);
// The control slot of a control atom, 0 when none has its name.
int controlSlotOf(Machine& m, const Obj* ctl);

}  // namespace ql
