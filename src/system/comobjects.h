// Automation objects from Lisp: the COM builtins (COMCREATEOBJECT ...
// COMINTERFACE) over the automation layer. Each object lives in a slot of
// the machine's ComObjectTable, owned by the atom whose name the slot holds;
// that atom carries the class COM and the property list (Lib source
// COMHANDLE slot). Lookups go by the name in upper case. ResetMachine and
// EXIT release every object with its journal line and keep the names;
// initialisation makes the table anew with NCOM slots.
#pragma once

#include <vector>

#include "core/machine.h"
#include "platform/automation/variant.h"

namespace ql {

struct ComSlot {
  automation::ObjectRef object;  // none after a release, or for a bound Nothing
  Text name;                     // the owning atom's name; empty when free
  bool free = true;
};

class ComObjectTable : public ResourceOwner {
 public:
  explicit ComObjectTable(Machine& m) { renew(m.settings.nCom); }
  std::vector<ComSlot> slots;  // slot k is slots[k - 1]
  int count = 0;               // the highest slot taken since renew

  void renew(int size);
  ComSlot& slot(int k) { return slots[std::size_t(k - 1)]; }
  // The slot a new object takes, 0 when the table is full.
  int choose() const;
  void take(int k, automation::ObjectRef object, TextView name);
  // The slot in use whose name equals `name` in upper case, 0 when none.
  int find(TextView name) const;
  void closeAll(Machine& m) override;
};

ComObjectTable& comObjectTable(Machine& m);

// The name of a variant type number ("LONG", "BSTR", "??????" …).
Text VarTypeName(int32_t type);

}  // namespace ql
