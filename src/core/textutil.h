// Small text helpers builtins share: blanks trimmed, an argument's text.
#pragma once

#include "core/convert.h"
#include "core/machine.h"

namespace ql {

// The text without blanks at either end (other white space stays): a view
// into it for a reader that only looks, a copy for a caller that keeps it.
inline TextView blanksTrimmed(TextView t) {
  std::size_t b = t.find_first_not_of(u' ');
  if (b == TextView::npos) return {};
  return t.substr(b, t.find_last_not_of(u' ') - b + 1);
}
inline Text trimBlanks(TextView t) { return Text(blanksTrimmed(t)); }

// The text an argument names, as RDS, WRS and VARLIST take a file name or
// a filter: a string's text without its quotes, another atom's printed
// name, nothing for a list.
inline Text argumentText(const Machine& m, Obj* x) {
  return x && x->isAtom() ? Unquote(atomText(asAtom(x))) : Text();
}

}  // namespace ql
