// The types of the builtin table, kept apart so that the machine can hold
// the table without seeing the handlers' helpers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/object.h"

namespace ql {

class Machine;

using Handler = Ref (*)(Machine& m, Obj* args);

// A builtin's answer from exactly `arity` evaluated arguments read from an
// array, for its usual calls: the evaluator then builds no argument list.
// It runs only while no dump, statistics, breakpoint or state flag has to
// see the call; false (`result` untouched) sends the call on to the handler.
using DirectHandler = bool (*)(Machine& m, Obj* const* args, Ref& result);
constexpr int MostDirectArgs = 2;
struct Direct {
  DirectHandler run = nullptr;
  uint8_t arity = 0;
  // Whether a call of it may stand as an argument of another direct call,
  // made without a step of its own: not for one that signals its block.
  bool asArgument = true;
};

struct Binding {
  const char16_t* name;
  Handler handler;
  const char16_t* dumpName = nullptr;
  Direct direct{};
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

struct BuiltinEntry {
  Text name;  // upper case
  uint32_t cls = 0;
  Handler handler = nullptr;
  const char16_t* dumpName = nullptr;
  ArgForm form = ArgForm::List;
  Direct direct{};
  // The handler a block body runs a statement of this builtin by, skipping
  // EVAL's round: a bound handler taking its argument list, and neither
  // QUOTE nor ASSERT; nullptr for the others.
  Handler statement = nullptr;
  int32_t id = -1;  // the place in Machine::builtins, -1 for the entry of no builtin
};

}  // namespace ql
