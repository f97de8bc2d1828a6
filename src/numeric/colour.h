// Colour atoms: "&H" and two upper-case hexadecimal digits each of red,
// green and blue, as GRWRGB and the graphics builtins give them.
#pragma once

#include "core/machine.h"

namespace ql {

Atom* colourAtom(Machine& m, int red, int green, int blue);

}  // namespace ql
