// GRWRGB: a colour atom &HRRGGBB from its three parts. It needs no window,
// so every host has it.
#include "numeric/colour.h"

#include <algorithm>
#include <cstdio>

#include "core/atoms.h"
#include "core/dispatch.h"
#include "core/handlers.h"

namespace ql {

namespace {

// A part 0..255 from a FIXED atom's text; false for any other value, however
// many digits it has.
bool colourPart(const Atom* a, int& part) {
  TextView text = atomText(a);
  bool negative = !text.empty() && text[0] == u'-';
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) text.remove_prefix(1);
  if (text.empty()) return false;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = std::min(value * 10 + (c - u'0'), 1000);
  }
  part = value;
  return !(negative && value != 0) && value <= 255;
}

Ref grwRGB(Machine& m, Obj* args) {
  if (ArgCount(m, args) != 3) return m.fail(u"grwRGB: неверное число параметров");
  for (int i = 0; i < 3; ++i) {
    Obj* o = argAt(args, i);
    if (!o || !o->isAtom() || asAtom(o)->cls != Cls::Fixed)
      return m.fail(u"grwRGB: неверен тип одного из параметров");
  }
  int parts[3];
  for (int i = 0; i < 3; ++i)
    if (!colourPart(asAtom(argAt(args, i)), parts[i]))
      return m.fail(u"grwRGB: неверено значение одного из параметров");
  return colourAtom(m, parts[0], parts[1], parts[2]);
}

const Binding colourBindings[] = {
    {u"GRWRGB", grwRGB, u"GRWRGB"},
};

}  // namespace

Atom* colourAtom(Machine& m, int red, int green, int blue) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&H%02X%02X%02X", red, green, blue);
  return MakeAtom(m, ascii(buf));
}

extern const std::span<const Binding> colourTable = colourBindings;

}  // namespace ql
