// String atoms as builtins read and make them: the text of a STRING atom
// without its quotes, and the string atom of a computed text, which may be
// no longer than the longest text a string atom holds.
#pragma once

#include <cstddef>

#include "core/machine.h"

namespace ql {

// The object list keys string texts with 16-bit lengths: a text longer
// than this has no string atom.
constexpr std::size_t MaxStringLength = 32764;

// Inline: the string builtins ask these of every argument.
inline bool isStringAtom(const Obj* o) {
  return o && o->isAtom() && (static_cast<const Atom*>(o)->cls & Cls::String);
}
// The text of a STRING atom, without its quotes; the view lives as long as
// the atom.
inline TextView stringView(const Obj* o) {
  TextView name = atomText(static_cast<const Atom*>(o));
  return name.size() >= 2 ? name.substr(1, name.size() - 2) : TextView();
}
Text stringText(const Obj* o);
// True, after failing with "<who>: длина строки превышает 32764 символа",
// for a text (or a length of text) beyond MaxStringLength.
bool tooLong(Machine& m, TextView who, std::size_t length);
inline bool tooLong(Machine& m, TextView who, TextView text) { return tooLong(m, who, text.size()); }
// The string atom of a text, or that failure.
Ref stringResult(Machine& m, TextView who, TextView text);

}  // namespace ql
