// The machine: all state of one interpreter. The heap comes first so that it
// outlives every reference the other members hold. Errors, breaks and stops
// are state here, never C++ exceptions: a failing routine calls fail() and
// returns the ERRSTATE atom it gives; while a flag is set, routines return
// the matching state atom at once (stateAtom()).
#pragma once

#include <cstdint>

#include "core/dump.h"
#include "core/heap.h"
#include "core/objlist.h"
#include "core/settings.h"

namespace ql {

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Heap heap;
  ObjList objList{heap};

  // Interpreter state.
  bool errFlag = false;
  bool brkFlag = false;
  bool stopFlag = false;
  Text errText;
  Text noteText;
  Text pendingOutput;  // extra output of one evaluation, printed before "==> "
  DumpState dump;

  // Reader and printer state (reader.h, printer.h).

  // Atoms kept for identity tests; the object list holds them.
  Atom* nil = nullptr;
  Atom* t = nullptr;
  Atom* lambda = nullptr;
  Atom* nlambda = nullptr;
  Atom* closure = nullptr;
  Atom* errState = nullptr;
  Atom* brkState = nullptr;
  Atom* stopState = nullptr;
  Atom* except = nullptr;
  Atom* ver = nullptr;
  Atom* restKw = nullptr;
  Atom* optionalKw = nullptr;
  Atom* keyKw = nullptr;
  Atom* auxKw = nullptr;
  Atom* wholeKw = nullptr;

  Settings settings;
  char16_t decimalSep = u'.';  // the number texts' separator; "." on this build

  // The state check: the state atom of the first flag set (break, error,
  // stop), or nullptr when all are clear.
  Atom* stateAtom() const {
    if (brkFlag) return brkState;
    if (errFlag) return errState;
    if (stopFlag) return stopState;
    return nullptr;
  }
  bool anyFlag() const { return brkFlag || errFlag || stopFlag; }
  // Raises an error: sets the flag and the message, gives ERRSTATE.
  Atom* fail(Text message);
  void clearFlags() {
    errFlag = brkFlag = stopFlag = false;
    errText.clear();
  }

  bool isNil(const Obj* o) const { return o == nullptr || o == nil; }
  Ref cons(Obj* car, Obj* cdr) { return Ref::adopt(heap.newPair(car, cdr)); }
  int32_t cellCount() const { return heap.cellCount(); }
  int32_t atomCount() const { return heap.atomCount(); }

  // First element and rest through the checked interface: an atom other
  // than NIL raises "Аргумент CAR - атом …" and gives ERRSTATE.
  Obj* car(Obj* o);
  Obj* cdr(Obj* o);

  // The printed name of an atom: a constant that carries other class bits
  // besides APVAL reads with its value's name.
  const Text& printName(const Atom* a) const;
};

}  // namespace ql
