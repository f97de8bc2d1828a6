#include "gui/keyboard.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace ql {

namespace {

// The bit of a named indicator in the state mask; 0 when the keymap has none.
unsigned indicatorBit(Display* display, const char* name) {
  Atom atom = XInternAtom(display, name, True);
  int index = -1;
  if (atom == None || !XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr) ||
      index < 0)
    return 0;
  return 1u << index;
}

}  // namespace

LockKeys lockKeyState() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return {};
  unsigned state = 0;
  if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return {};
  return {(state & indicatorBit(display, "Caps Lock")) != 0,
          (state & indicatorBit(display, "Num Lock")) != 0};
}

}  // namespace ql
