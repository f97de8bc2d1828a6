// Builtins: the ordered table of every builtin name with its class, and the
// handlers that each subsystem module binds to its names in its own file:
//
//   const Binding explodeBindings[] = {{u"EXPLODE", lspExplode, u"EXPLODE"}, ...};
//
// The dispatcher runs the frame common to every builtin once: the state
// check, then — while the dump trace is on — the entry line "<dump name>
// вход: A=<args>", the handler, and the exit line "<dump name> выход:
// Рез=<result>" (also after a failure). A binding without a dump name
// writes no lines of its own through the frame. A name without a handler
// ends in "Call_Fsubr: Не найдена функция …".
#pragma once

#include <cstdint>
#include <span>

#include "core/machine.h"

namespace ql {

using Handler = Ref (*)(Machine& m, Obj* args);

struct Binding {
  const char16_t* name;
  Handler handler;
  const char16_t* dumpName = nullptr;
};

// What a handler receives besides the plain argument list.
enum class ArgForm : uint8_t {
  List,       // the argument list (evaluated for SUBR, as written for FSUBR)
  None,       // NIL: READ, SYSARGC, …
  Nothing,    // no arguments passed: CLS, ERRORMESSAGE, REFRESH, TERPRI
  FirstOrNil, // RDS: NIL without arguments, else the first argument
  Gc,         // refused with arguments
  Echo,       // (T) without arguments
  Eq,         // exactly one argument: T without calling the handler
  Eval,       // a flag set during the call turns the result into its state atom
  Backquote,  // NIL for NIL, an atom as it is, else the first element
};

struct BuiltinName {
  const char16_t* name;
  uint32_t cls;  // Cls::Subr or Cls::Fsubr
};

// The 410 registrations in object-list order (three names stand twice).
std::span<const BuiltinName> builtinRegistrations();

// Helpers for handlers: the n-th element of an argument list (0-based),
// nullptr past its end.
inline Obj* argAt(Obj* args, int n) {
  while (args && args->isPair()) {
    if (n-- == 0) return asPair(args)->car;
    args = asPair(args)->cdr;
  }
  return nullptr;
}
inline Obj* first(Obj* args) { return args && args->isPair() ? asPair(args)->car : nullptr; }
inline Obj* rest(Obj* args) { return args && args->isPair() ? asPair(args)->cdr : nullptr; }

}  // namespace ql
