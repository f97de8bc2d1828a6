/*
 * Checks that windowListLines cuts or pads the first text to eight characters, trims the title or
 * replaces a blank one, and puts the slot numbers into a second list in the same order.
 */
#include <gtest/gtest.h>

#include "gui/winlist.h"

namespace ql {
namespace {

TEST(WindowList, LinesAndSlots) {
  const ListedWindow windows[] = {{3, u"ABCDEFGHIJKL", u"  Окно "}, {7, u"AB", u"Рисунок"},
                                  {12, u"W", u"   "}, {15, u"ABCDEFGH", u""}};
  WindowListLines lines = windowListLines(windows);
  EXPECT_EQ(lines.List1, (QStringList{"[ ABCDEFGH ] Окно", "[ AB       ] Рисунок",
                                      "[ W        ] *** Нет заголовка ***",
                                      "[ ABCDEFGH ] *** Нет заголовка ***"}));
  EXPECT_EQ(lines.List2, (QStringList{"3", "7", "12", "15"}));
  EXPECT_TRUE(windowListLines({}).List1.isEmpty());
}

}  // namespace
}  // namespace ql
