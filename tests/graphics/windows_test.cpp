/*
 * Drives graphics windows through their whole life: creation and its checks, the slot table,
 * placement, scaling, resizing through the property list, keyboard and mouse input, arrangement
 * and the window list dialog. Most tests send Lisp forms through run() and then compare three
 * views of the same window: the atom's class and property list, its row in windowTable(m), and the
 * Qt form itself. Positions are kept partly in twips and partly in pixels, so expectations convert
 * with toTwips and toPixels. Input tests send events to the native window, which exists only once
 * the window has been shown.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <cstdio>

#include "core/atoms.h"
#include "core/resources.h"
#include "graphics/winlist.h"
#include "graphics_fixture.h"
#include "gui/units.h"
#include "support/lisp_test.h"

namespace ql {
namespace {

using WindowsTest = GraphicsTest;

// The name is pasted in after a quote mark and read as Lisp source, so it has to be one plain
// atom; the test with a blank in the name builds its call by hand instead.
std::string make(const std::string& name, int w = 200, int h = 100) {
  return "(GRWCREATE '" + name + " " + std::to_string(w) + " " + std::to_string(h) +
         " \"title\" &HFFFFFF)";
}

TEST_F(WindowsTest, SlotsAreReusedAndTheCountFallsWhenTheLastWindowGoes) {
  for (const char* w : {"A", "B", "C"}) run(make(w));
  EXPECT_EQ(run("(PROPLIST 'C)"), "(WINDOW WIDTH 200 HEIGHT 100 TITLE \"title\" BACKCOLOR &HFFFFFF WINHANDLE 3)");
  EXPECT_EQ(run("(GRWDESTROY 'B)"), "T");
  EXPECT_EQ(run("(PROPLIST 'B)"), "NIL");
  // B had slot 2 of 1 to 3, so D must take that free slot instead of a fourth one, and the count
  // stays 3.
  run(make("D"));
  EXPECT_EQ(windowSlot(m, m.objList.find(u"D")), 2);
  EXPECT_EQ(windowTable(m).count, 3);
  for (const char* w : {"A", "C", "D"}) run(std::string("(GRWDESTROY '") + w + ")");
  EXPECT_EQ(windowTable(m).count, 0);
  // The host is told false when the last window goes and true when the next one opens.
  EXPECT_EQ(host.switches.back(), false);
  run(make("E"));
  EXPECT_EQ(windowSlot(m, m.objList.find(u"E")), 1);
  EXPECT_EQ(host.switches.back(), true);
}

TEST_F(WindowsTest, AFullTableRefusesBeforeTheAtomChanges) {
  // A changed nWin has no effect on a table already laid out, so closeAll has to follow it before
  // the first window is made.
  m.settings.nWin = 2;
  windowTable(m).closeAll(m);  // the columns come again with NWIN 2
  run(make("A"));
  run(make("B"));
  EXPECT_EQ(run(make("C")), "error: grwCreate: таблица графических окон заполнена");
  Atom* c = m.objList.find(u"C");
  // Reading the form has already made the atom C, so it is found; the refusal must leave it with
  // no class and no property list, or it would pass for a window without a slot.
  EXPECT_EQ(c->cls, 0u);
  EXPECT_EQ(c->plist, nullptr);
}

TEST_F(WindowsTest, CreateChecksItsArgumentsInOrder) {
  run(make("W"));
  // Each row breaks one thing and keeps the other arguments valid, so the message can only come
  // from the check it names. The colour 0 fails because it is FIXED, where &H0 is BITS.
  const std::pair<const char*, const char*> cases[] = {
      {"(GRWCREATE 'W 1 1 \"t\" &H0)", "error: grwCreate: окно W уже существует"},
      {"(GRWCREATE 5 1 1 \"t\" &H0)", "error: grwCreate: недопустимый флаг у первого аргумента"},
      {"(GRWCREATE \"s\" 1 1 \"t\" &H0)", "error: grwCreate: недопустимый флаг у первого аргумента"},
      {"(GRWCREATE '(A) 1 1 \"t\" &H0)", "error: grwCreate: первый аргумент - не атом"},
      {"(GRWCREATE 'V 1 1 \"t\")", "error: grwCreate: неверное число параметров"},
      {"(GRWCREATE 'V 1.0 1 \"t\" &H0)",
       "error: grwCreate: второй и третий аргументы (ширина и высота окна) должны иметь тип FIXED"},
      {"(GRWCREATE 'V 1 1 T &H0)",
       "error: grwCreate: четвертый аргумент (заголовок окна) должен иметь тип STRING"},
      {"(GRWCREATE 'V 1 1 \"t\" 0)",
       "error: grwCreate: пятый аргумент (цвет фона окна) должен иметь тип BITS"},
      {"(GRWCREATE 'V 8191 1 \"t\" &H0)", "error: grwCreate: недопустимый размер окна"},
      {"(GRWCREATE 'V 1 -1 \"t\" &H0)", "error: grwCreate: недопустимый размер окна"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(run(text), expected) << text;
  // None of the refused calls may have marked V as a window.
  EXPECT_EQ(m.objList.find(u"V")->cls, 0u);
}

TEST_F(WindowsTest, EveryBuiltinNamesItsOwnPrefixForANonWindow) {
  // The number of arguments is checked before the window: A is no window either, yet (GRWSHOW 'A
  // 1) complains of the count. A lone NIL counts as no argument, and a list has no name to print,
  // which leaves two blanks in the message.
  const std::pair<const char*, const char*> cases[] = {
      {"(GRWSHOW 'A)", "grwShow: Атом A - не окно"},
      {"(GRWHIDE 'A)", "grwHide: Атом A - не окно"},
      {"(GRWDESTROY 'A)", "grwDestroy: Атом A - не окно"},
      {"(GRWTRANSPARENT 'A 5)", "grwTransparent: Атом A - не окно"},
      {"(GRWSCALE 'A 0 1 0 1)", "grwScale: Атом A - не окно"},
      {"(GRWSHOW '(1 2))", "grwShow: Атом  - не окно"},
      {"(GRWDESTROY NIL)", "grwDestroy: неверное число параметров"},
      {"(GRWDESTROY)", "grwDestroy: неверное число параметров"},
      {"(GRWSHOW 'A 1)", "grwShow: неверное число параметров"},
      {"(GRWTRANSPARENT 'A)", "grwTransparent: неверное число параметров"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(run(text), std::string("error: ") + expected) << text;
}

TEST_F(WindowsTest, ANewWindowHoldsItsPictureCentredAboveTheStatusBar) {
  run(make("W"));
  GraphForm& f = *form("W");
  EXPECT_EQ(f.windowTitle(), QStringLiteral("[W] title"));
  // The picture is the 200 by 100 drawing area with a frame of one pixel on each side.
  EXPECT_EQ(f.Picture1->size(), QSize(202, 102));
  EXPECT_EQ(f.image.size(), QSize(200, 100));
  EXPECT_EQ(f.Picture1->y(), f.menuBar->height());
  EXPECT_EQ(f.Picture1->x(), (f.width() - 202) / 2);
  // QRect::bottom() is the last row inside the rectangle, y + height - 1, so the row below it
  // needs the + 1.
  EXPECT_EQ(f.StatusBar1->y(), f.Picture1->geometry().bottom() + 1);
  EXPECT_EQ(f.StatusBar1->geometry().bottom(), f.height() - 1);
  EXPECT_FALSE(f.isVisible());
  // Right edges line up with the main window; the top 140 pixels below its own.
  EXPECT_EQ(toTwips(f.frameGeometry().right() + 1), 1500 + 9000);
  EXPECT_EQ(f.frameGeometry().y(), toPixels(1200) + 140);
  // The table holds the outer size, window frame included, and in twips, unlike the WIDTH and
  // HEIGHT of the property list, which are the drawing area in pixels.
  WindowSlot& s = windowTable(m).slot(1);
  EXPECT_EQ(s.width, toTwips(f.frameGeometry().width()));
  EXPECT_EQ(s.height, toTwips(f.frameGeometry().height()));
}

TEST_F(WindowsTest, ShowPlacesTransparentRoundsAndHideIgnoresMore) {
  run(make("W"));
  GraphForm& f = *form("W");
  // An x of 0 asks for the middle of the screen, while y is taken as it is.
  EXPECT_EQ(run("(GRWSHOW 'W 0 50)"), "W");
  EXPECT_TRUE(f.isVisible());
  int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
  EXPECT_EQ(f.frameGeometry().y(), 50);
  EXPECT_NEAR(f.frameGeometry().x(), (screenWidth - f.frameGeometry().width()) / 2, 3);
  // Opacity is held to 0 to 255 and rounded to a whole number, then kept as text in Tag.
  for (auto [alpha, tag] : {std::pair{"300", "255"}, {"-5", "0"}, {"127.5", "128"}}) {
    EXPECT_EQ(run(std::string("(GRWTRANSPARENT 'W ") + alpha + ")"), "W");
    EXPECT_EQ(f.Tag.toStdString(), tag);
  }
  EXPECT_EQ(run("(GRWHIDE 'W 7)"), "W");
  EXPECT_FALSE(f.isVisible());
}

TEST_F(WindowsTest, DumpLinesOfHideAndHideAll) {
  run(make("W"));
  std::vector<std::string> lines;
  // The prefix test also lets GRWHIDEALL through, so the four lines are an entry and an exit for
  // each of the two calls, in call order.
  for (const std::string& line : testing::dumpLines(m, [&] {
         run("(GRWHIDE 'W 7)");
         run("(GRWHIDEALL 1 2)");
       }))
    if (line.rfind("GRWHIDE", 0) == 0) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("GRWHIDE вход: A=W"), std::string::npos);
  EXPECT_NE(lines[2].find("GRWHIDEALL вход: A=NIL"), std::string::npos);
  EXPECT_NE(lines[3].find("GRWHIDEALL выход: Рез=1"), std::string::npos);
  EXPECT_EQ(toUtf8(m.noteText), "Аргумент у GRWHIDEALL игнорируется");
}

TEST_F(WindowsTest, ScaleLimitsAndTheStatusBarReadsUserUnits) {
  run(make("W", 200, 100));
  // A span of zero is refused, and so is one that is too small or too large: 2.15e9 still passes,
  // 2150000001 does not.
  const std::pair<const char*, bool> spans[] = {
      {"0 100 5 5", false}, {"0 5e-8 0 1", false}, {"0 1e-6 0 1", true},
      {"0 2.15e9 0 1", true}, {"0 2150000001 0 1", false},
  };
  for (auto [args, accepted] : spans)
    EXPECT_EQ(run(std::string("(GRWSCALE 'W ") + args + ")"),
              accepted ? "W" : "error: grwScale: невозможно выполнить масштабирование")
        << args;
  run("(GRWSCALE 'W 0 10 0 10)");
  GraphForm& f = *form("W");
  // With 0 to 10 on both axes, 200 pixels of width give 20 per unit and 100 of height give 10.
  // Pixel (100, 50) is therefore X = 100 / 20 = 5 and Y = 10 - 50 / 10 = 5; user y grows upwards
  // once a scale is set.
  f.showPosition(QPointF(100, 50));
  EXPECT_EQ(f.StatusBar1->currentMessage(), QStringLiteral("X=5 Y=5"));
  EXPECT_EQ(f.toPixel(0, 10), QPoint(0, 0));
  EXPECT_EQ(f.toPixel(10, 0), QPoint(200, 100));
  f.clearPosition();
  EXPECT_EQ(f.StatusBar1->currentMessage(), QString());
}

TEST_F(WindowsTest, PixelsRoundHalvesToEven) {
  run(make("W"));
  GraphForm& f = *form("W");
  // Without a scale one unit is one pixel, so only the rounding shows: 2.5 goes down to 2 and 3.5
  // up to 4. A huge value is held at 2000000000, which still fits an int.
  EXPECT_EQ(f.toPixel(2.5, 3.5), QPoint(2, 4));
  EXPECT_EQ(f.toPixel(-0.5, 1e12), QPoint(0, 2000000000));
}

TEST_F(WindowsTest, PropertyListResizesKeepingDrawingAndScale) {
  run(make("W", 200, 100));
  run("(GRWSCALE 'W 0 100 0 50)");
  GraphForm& f = *form("W");
  f.image.setPixel(10, 10, qRgb(255, 0, 0));
  // The new list must keep the shape GRWCREATE gave it, WINDOW first. The title is taken as
  // written, without the "[W] " that creation puts in front.
  EXPECT_EQ(run("(SPROPL 'W '(WINDOW WIDTH 300 HEIGHT 100 TITLE \"new\" BACKCOLOR &HFFFFFF WINHANDLE 1))"),
            "(WIDTH 300 HEIGHT 100 TITLE \"new\" BACKCOLOR &HFFFFFF WINHANDLE 1)");
  EXPECT_EQ(f.Picture1->size(), QSize(302, 102));
  EXPECT_EQ(f.image.pixel(10, 10), qRgb(255, 0, 0));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("new"));
  // The user range 0 to 100 now spreads over 300 pixels, so x = 100 moves from pixel 200 to 300,
  // while the drawn pixel at (10, 10) stayed where it was.
  EXPECT_EQ(f.toPixel(100, 0), QPoint(300, 100));
  EXPECT_EQ(windowTable(m).slot(1).width, toTwips(f.frameGeometry().width()));
  const char* refused = "error: SPROPL: Недопустимая модификация списка свойств графического окна";
  // Here the title is the atom new and not a string, which is enough to refuse the whole list.
  EXPECT_EQ(run("(SPROPL 'W '(WINDOW WIDTH 300 HEIGHT 100 TITLE new BACKCOLOR &HFFFFFF WINHANDLE 1))"), refused);
  // A minimized window refuses even a well-formed list, and its image keeps the earlier width of
  // 300.
  f.showMinimized();
  EXPECT_EQ(run("(SPROPL 'W '(WINDOW WIDTH 50 HEIGHT 100 TITLE \"x\" BACKCOLOR &HFFFFFF WINHANDLE 1))"), refused);
  EXPECT_EQ(f.image.width(), 300);
}

TEST_F(WindowsTest, DestroyAllReachesANameWithBlanks) {
  run(make("W"));
  Atom* odd = MakeAtom(m, u"A B");
  // The call is built from cells because the atom itself must stand in the list, not text to be
  // read. Each inner Ref is a temporary that lives to the end of the full statement, so every cell
  // is still held when the next one out is made.
  Ref args = m.cons(odd, m.cons(MakeFixed(m, 5), m.cons(MakeFixed(m, 5), m.cons(MakeString(m, u"x"), m.cons(MakeAtom(m, u"&H0"), nullptr).get()).get()).get()).get());
  Ref made = Call_Fsubr(m, m.objList.find(u"GRWCREATE"), args.get());
  ASSERT_EQ(made.get(), odd);
  EXPECT_EQ(run("(GRWDESTROYALL 1)"), "T");
  EXPECT_EQ(toUtf8(m.noteText), "Параметр grwDestroyAll игнорируется");
  EXPECT_EQ(odd->cls, 0u);
  EXPECT_FALSE(windowTable(m).anyWindow());
}

TEST_F(WindowsTest, ResetJournalsEachWindowAndKeepsCountAndNames) {
  run(make("W"));
  run(make("V"));
  // W goes before the reset, so only V may appear in the journal. The count still reads 2
  // afterwards, as it falls only when GRWDESTROY removes the last window.
  run("(GRWDESTROY 'W)");
  m.journal = std::tmpfile();
  closeResources(m, true);
  // Going from writing to reading on the same stream needs a repositioning call in between.
  std::rewind(m.journal);
  char buf[256] = {};
  std::string journal(buf, std::fread(buf, 1, sizeof buf - 1, m.journal));
  std::fclose(m.journal);
  // The machine must not keep a pointer to the stream that was just closed.
  m.journal = nullptr;
  EXPECT_NE(journal.find("!!! Закрыто окно V >>>"), std::string::npos);
  EXPECT_EQ(journal.find("окно W"), std::string::npos);
  EXPECT_EQ(windowTable(m).count, 2);
  EXPECT_FALSE(windowTable(m).anyWindow());
  EXPECT_EQ(host.switches.back(), false);
}

// A key as the X server delivers it: in a Russian layout the text and Qt's
// key are Cyrillic, the X keycode is the physical key's.
struct XKey {
  int qtKey;
  quint32 xKey;
  // Modifiers that were already down before this press; the key's own modifier is not among them,
  // which is why a first Shift has none.
  Qt::KeyboardModifiers held = {};
};

// A key as the window system delivers it: to the window, whose focus
// widget gets it.
void press(QWindow* window, const XKey& k) {
  // The X keycode travels as the native scan code, with no text, virtual key or native modifiers.
  // sendEvent returns after delivery, so GRWINKEY can read the key at once.
  QKeyEvent e(QEvent::KeyPress, k.qtKey, k.held, k.xKey, 0, 0);
  QApplication::sendEvent(window, &e);
}

TEST_F(WindowsTest, KeysAreThePhysicalKeysWhateverTheLayout) {
  run(make("W"));
  run("(GRWSHOW 'W)");
  QWindow* window = form("W")->windowHandle();
  const XKey shift{Qt::Key_Shift, 50}, ctrl{Qt::Key_Control, 37};
  const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  struct Case {
    const char* what;
    std::vector<XKey> keys;
    const char* inkey;
  };
  // The results are a key code plus 256 for Ctrl, 512 for Shift and 1024 for Alt: 65 + 256 + 512 +
  // 1024 = 1857. The keycode decides the key, except on the keypad, where keycode 79 gives 103 or
  // 36 depending on the Qt key, and for keycode 0, where only the Qt key is there to go by.
  const Case cases[] = {
      {"ф, the A key", {{0x424, 38}}, "65"},
      {"Shift, then !", {shift, {Qt::Key_Exclam, 10, Qt::ShiftModifier}}, "561"},
      {"Shift+Tab", {shift, {Qt::Key_Backtab, 23, Qt::ShiftModifier}}, "521"},
      {"keypad +", {{Qt::Key_Plus, 86, Qt::KeypadModifier}}, "107"},
      {"keypad 7, NumLock on", {{Qt::Key_7, 79, Qt::KeypadModifier}}, "103"},
      {"keypad 7, NumLock off", {{Qt::Key_Home, 79, Qt::KeypadModifier}}, "36"},
      {"Russian . on the / key", {{Qt::Key_Period, 61}}, "191"},
      // With Shift held the X server names Alt Meta.
      {"Ctrl, Shift, Alt, ф",
       {ctrl, {Qt::Key_Shift, 50, Qt::ControlModifier},
        {Qt::Key_Meta, 64, Qt::ControlModifier | Qt::ShiftModifier}, {0x424, 38, all}},
       "1857"},
      {"Shift held from before the focus came", {{0x424, 38, Qt::ShiftModifier}}, "577"},
      {"a key the program posts itself", {{Qt::Key_F1, 0}}, "112"},
  };
  for (const Case& c : cases) {
    for (const XKey& k : c.keys) press(window, k);
    EXPECT_EQ(run("(GRWINKEY 'W)"), c.inkey) << c.what;
    // Reading a key uses it up together with its modifiers, so nothing leaks into the next case.
    EXPECT_EQ(run("(GRWINKEY 'W)"), "0") << c.what;
  }
  // Shift alone stays for the next key.
  press(window, shift);
  // A read that finds only Shift gives 0 and does not use it up. The next press reports no held
  // modifier, yet still comes out as 65 + 512.
  EXPECT_EQ(run("(GRWINKEY 'W)"), "0");
  press(window, {0x424, 38});
  EXPECT_EQ(run("(GRWINKEY 'W)"), "577");
}

// The window system's Close (Alt+F4, the title bar) reaches neither a
// graphics window nor a dialog.
TEST_F(WindowsTest, TheUserClosesNoWindow) {
  run(make("W"));
  run("(GRWSHOW 'W)");
  run("(DLGCREATE 'D 200 100 \"d\")");
  QWidget* dialog = nullptr;
  // No Lisp name leads to the dialog's widget here, so it is looked up by its caption.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QStringLiteral("d")) dialog = w;
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  for (QWidget* w : {static_cast<QWidget*>(form("W")), dialog}) {
    // Closing the native window takes the same path as the title bar, so the widget has to turn
    // the close event down to stay visible.
    w->windowHandle()->close();
    EXPECT_TRUE(w->isVisible()) << w->windowTitle().toStdString();
  }
  dialog->hide();
}

// The read-out over the picture writes the locale's decimal separator.
TEST_F(WindowsTest, TheMouseReadOutWritesTheLocalesSeparator) {
  run(make("W", 200, 100));
  run("(GRWSHOW 'W)");
  run("(GRWSCALE 'W 0 10 0 10)");
  GraphForm& f = *form("W");
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // The event is in the picture's coordinates, and its one-pixel frame makes (51, 51) the image
  // point (50, 50): X = 50 / 20 = 2.5 and Y = 10 - 50 / 10 = 5.
  QMouseEvent move(QEvent::MouseMove, QPointF(51, 51), f.Picture1->mapToGlobal(QPointF(51, 51)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(f.Picture1, &move);
  // The default locale is global to the process, so it is put back before the check and not after
  // it.
  QLocale::setDefault(QLocale::system());
  EXPECT_EQ(f.StatusBar1->currentMessage(), QStringLiteral("X=2,5 Y=5"));
}

TEST(WindowListLine, CutsPadsAndNamesABlankCaption) {
  EXPECT_EQ(toUtf8(windowListLine(u"W1", u"  [W1] t  ")), "[ W1       ] [W1] t");
  EXPECT_EQ(toUtf8(windowListLine(u"LONGWINDOWNAME", u"c")), "[ LONGWIND ] c");
  EXPECT_EQ(toUtf8(windowListLine(u"X", u"   ")), "[ X        ] *** Нет заголовка ***");
}

TEST_F(WindowsTest, CascadeAndTileArrangeAgainstTheMainWindow) {
  run(make("A", 300, 50));
  run(make("B", 500, 50));
  run(make("C", 400, 50));
  EXPECT_EQ(run("(GRWSHOWALL 1)"), "3");
  // Each window sits 300 twips further right and down than the one before, starting 40 inside the
  // main window's corner: the third has x = 1500 + 40 + 600 = 2140. The expected value goes
  // through pixels and back because a window can only stand on whole pixels.
  for (int i = 0; i < 3; ++i) {
    GraphForm& f = *form(std::string(1, char('A' + i)));
    EXPECT_EQ(toTwips(f.frameGeometry().x()), toTwips(toPixels(1500 + 40 + 300 * i)));
    EXPECT_EQ(toTwips(f.frameGeometry().y()), toTwips(toPixels(1200 + 40 + 300 * i)));
  }
  EXPECT_EQ(run("(GRWSHOWALL -1)"), "3");
  // Widest first; on the 800-pixel screen each one starts a row of its own.
  GraphForm &a = *form("A"), &b = *form("B"), &c = *form("C");
  // The order by width is B (500), C (400), A (300), so B takes the first row and each of the
  // others starts where the frame above it ends.
  EXPECT_EQ(b.frameGeometry().topLeft(), QPoint(toPixels(1540), toPixels(2400)));
  EXPECT_EQ(c.frameGeometry().topLeft(), QPoint(toPixels(1540), toPixels(2400 + toTwips(b.frameGeometry().height()))));
  EXPECT_EQ(a.frameGeometry().y(), c.frameGeometry().bottom() + 1);
  EXPECT_EQ(run("(GRWHIDEALL)"), "3");
  EXPECT_EQ(run("(GRWSHOWALL 0)"), "3");
  EXPECT_TRUE(a.isVisible());
}

// Clicks where the user clicks: a point of a window, delivered by position.
void clickAt(QWidget* window, QPoint at) {
  // The click goes to the native window and Qt finds the widget under the point, so a covered or
  // misplaced control would miss it.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  QApplication::processEvents();
}

QMenu* openPopup() {
  // Waits up to 50 times 10 ms for the popup. The result is null if none came or if it is not a
  // menu, so callers check it.
  for (int i = 0; i < 50 && !QApplication::activePopupWidget(); ++i) QTest::qWait(10);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The arrangements through the window list's menu bar, as the user reaches
// them: "Отобразить", "Все окна", "Каскадом".
TEST_F(WindowsTest, TheWindowListsMenuBarReachesTheArrangements) {
  run(make("W1"));
  WinList list(m, nullptr);
  list.fill();
  list.show();
  auto* bar = list.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* showMenu = bar->actions().value(0);
  ASSERT_NE(showMenu, nullptr);
  // The action's rectangle is in the bar's coordinates, while clickAt wants a point of the whole
  // window.
  const QPoint onShow = bar->mapTo(&list, bar->actionGeometry(showMenu).center());
  EXPECT_EQ(list.childAt(onShow), bar);  // the bar is there to be seen and clicked
  clickAt(&list, onShow);
  QMenu* show = openPopup();
  ASSERT_NE(show, nullptr);
  QAction* all = show->actions().value(1);
  ASSERT_TRUE(all && all->menu());
  clickAt(show, show->actionGeometry(all).center());
  // A submenu may open with a delay after the click, so this waits for it up to half a second.
  for (int i = 0; i < 50 && !all->menu()->isVisible(); ++i) QTest::qWait(10);
  ASSERT_TRUE(all->menu()->isVisible());
  EXPECT_EQ(all->menu()->actions().value(1), list.mnuCasc);
  clickAt(all->menu(), all->menu()->actionGeometry(list.mnuCasc).center());
  EXPECT_TRUE(form("W1")->isVisible());
}

TEST_F(WindowsTest, TheWindowListShowsHidesAndDestroys) {
  run(make("W1"));
  run(make("W2"));
  WinList list(m, nullptr);
  list.fill();
  ASSERT_EQ(list.List1->count(), 2);
  EXPECT_EQ(list.List1->item(1)->text(), QStringLiteral("[ W2       ] [W2] title"));
  EXPECT_FALSE(list.mnuSelWin_Show->isEnabled());
  list.List1->setCurrentRow(1);
  // Setting the current row emits no click, so the signal is sent by hand; the Show command is
  // disabled until an item has been chosen.
  emit list.List1->itemClicked(list.List1->item(1));
  list.mnuSelWin_Show->trigger();
  EXPECT_TRUE(form("W2")->isVisible());
  list.mnuSelWin_hide->trigger();
  EXPECT_FALSE(form("W2")->isVisible());
  list.mnuSelWin_Destroy->trigger();
  EXPECT_EQ(m.objList.find(u"W2")->cls, 0u);
  // The list is read again after W2 has gone, so that it holds only W1 before everything is
  // destroyed.
  list.fill();
  list.mnuAllWin_Destroy->trigger();
  EXPECT_FALSE(windowTable(m).anyWindow());
}

}  // namespace
}  // namespace ql
