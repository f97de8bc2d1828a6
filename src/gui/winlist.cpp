/*
 * Formats open windows into two parallel lists, so that a row picked in List1 finds its slot at
 * the same index of List2.
 */
#include "gui/winlist.h"

#include "core/textutil.h"
#include "gui/units.h"

namespace ql {

WindowListLines windowListLines(std::span<const ListedWindow> windows) {
  WindowListLines lines;
  for (const ListedWindow& w : windows) {
    QString caption = qs(trimBlanks(w.caption));
    if (caption.isEmpty()) caption = QStringLiteral("*** Нет заголовка ***");
    // leftJustified() alone would leave a longer name whole, hence the cut first.
    QString name = qs(w.name).left(8).leftJustified(8, u' ');
    lines.List1 << QStringLiteral("[ ") + name + QStringLiteral(" ] ") + caption;
    lines.List2 << QString::number(w.slot);
  }
  return lines;
}

}  // namespace ql
