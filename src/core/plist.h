// Property lists: PROPLIST shows an atom's classes and property list as one
// list; SPROPL replaces the property list. Resource atoms keep their
// resource's data there in a fixed shape, which SPROPL guards: files, BLOBs,
// automation objects and hash tables never get a new list, and a new list
// for a window, dialog or control is handed to the host's applier.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

// The element after the first element that is `key` itself; nullptr when
// key does not occur or is the last element.
Obj* PlistGet(const Machine& m, Obj* list, Obj* key);

// Whether `list` has the shape that x's resource class demands. No list
// passes for a hash table (its slot must stay where the hash builtins read
// it); any list passes for an atom of no resource class.
bool CheckObjPlist(Machine& m, const Atom* x, Obj* list);

extern const std::span<const Binding> plistTable;

}  // namespace ql
