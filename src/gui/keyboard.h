// The keyboard's lock indicators as the X server shows them; both off where
// there is no X display (the offscreen platform, Wayland).
#pragma once

namespace ql {

struct LockKeys {
  bool caps = false;
  bool num = false;
};

LockKeys lockKeyState();

}  // namespace ql
