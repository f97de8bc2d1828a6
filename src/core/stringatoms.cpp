/*
 * Copies string atoms' text out and makes atoms from computed text, checking its length first.
 */
#include "core/stringatoms.h"

#include "core/atoms.h"

namespace ql {

Text stringText(const Obj* o) { return Text(stringView(o)); }

bool tooLong(Machine& m, TextView who, std::size_t length) {
  // The limit itself passes: 32764 is accepted, 32765 fails.
  if (length <= MaxStringLength) return false;
  m.fail(Text(who) + u": длина строки превышает 32764 символа");
  return true;
}

Ref stringResult(Machine& m, TextView who, TextView text) {
  if (tooLong(m, who, text)) return m.errState;
  return MakeString(m, text);
}

}  // namespace ql
