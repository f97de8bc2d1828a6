// OBJLIST: a table of the atoms of the object list, sorted by name, with
// their class names and property lists, written to m.pendingOutput.
#pragma once

#include "core/machine.h"

namespace ql {

// (OBJLIST [text]): the atoms whose name contains the text, or all; gives T.
Ref lspObjList(Machine& m, Obj* args);

}  // namespace ql
