// The lines of the graphics-window list: one line per open window in
// List1, "[ NAME     ] caption", and its slot number, line for line, in the
// hidden List2.
#pragma once

#include <QStringList>
#include <span>

#include "platform/text.h"

namespace ql {

struct ListedWindow {
  int slot;      // in the window table, from 1
  Text name;     // the window's atom
  Text caption;  // as the window shows it
};

struct WindowListLines {
  QStringList List1, List2;
};

// The name is cut or padded to eight characters; a caption is trimmed of
// blanks, and a blank one reads "*** Нет заголовка ***".
WindowListLines windowListLines(std::span<const ListedWindow> windows);

}  // namespace ql
