// The window system's virtual-key codes that GRWINKEY reports (65 for A,
// 13 for Enter, 37..40 for the arrows, 16..18 for Shift, Ctrl and Alt).
// They name the physical key whatever the keyboard layout: the X keycode of
// the key where the event carries one, so that the A key is 65 in a Russian
// layout too; Qt's key otherwise (events the program posts itself).
#pragma once

class QKeyEvent;

namespace ql {

// The code of the key of a key event; 0 for a key without one.
int virtualKeyCode(const QKeyEvent& e);
// The code of a Qt key; 0 for a key without one.
int virtualKeyCode(int qtKey);

}  // namespace ql
