/*
 * Runs the Lisp builtins that create, show, hide, destroy, fade and scale graphics windows, and
 * keeps the table behind them. A window exists in two places that must agree: a numbered slot
 * holding the form, and an atom of class WINDOW whose property list names that slot. Builtins
 * given a window go from atom to slot to form through windowOf. Destruction started by slot number
 * goes the other way, finding the atom by the stored name and evaluating GRWDESTROY, so that both
 * sides are cleared. The host's window command is recomputed after a creation or destruction.
 */
#include "graphics/windows.h"

#include <QAction>
#include <QEvent>
#include <QApplication>
#include <QScreen>
#include <cmath>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/handlers.h"
#include "core/memguard.h"
#include "core/resources.h"
#include "graphics/pictures.h"
#include "graphics/printing.h"
#include "graphics/surface.h"
#include "graphics/winlist.h"
#include "gui/qthost.h"
#include "gui/units.h"

namespace ql {

namespace {

// GRWCREATE's limits on the drawing area, which the applier keeps too.
constexpr int MaxDrawingSide = 8190;

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundTwips(double v) { return int(std::nearbyint(v)); }

// The fixed size stands in when no screen is known, so that centring still has numbers to work
// with.
QRect screenRect(const QWidget& w) {
  QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void moveTwips(GraphForm& form, int left, int top) { form.move(toPixels(left), toPixels(top)); }

// The list (width W height H title T backcolor B WINHANDLE slot).
Ref windowPlist(Machine& m, Obj* width, Obj* height, Obj* title, Obj* back, int slot) {
  // Consing from the last element back gives the list in reading order. The slot number lands at
  // index 9, where windowSlot looks for it.
  Obj* elements[] = {MakeAtom(m, u"width"), width,  MakeAtom(m, u"height"), height,
                     MakeAtom(m, u"title"), title,  MakeAtom(m, u"backcolor"), back,
                     MakeAtom(m, u"WINHANDLE"), MakeFixed(m, slot)};
  Ref list;
  for (int i = 9; i >= 0; --i) list = m.cons(elements[i], list.get());
  return list;
}

// ---- GRWCREATE ----

Ref checkCreate(Machine& m, Obj* args, WindowTable& table, int& slotChosen) {
  // An empty Ref means accepted, with the slot in slotChosen. Neither the atom nor the table's
  // count is changed here, so a refused call leaves no half-made window.
  if (ArgCount(m, args) != 5) return m.fail(u"grwCreate: неверное число параметров");
  Obj* name = argAt(args, 0);
  if (!name || !name->isAtom()) return m.fail(u"grwCreate: первый аргумент - не атом");
  Atom* a = asAtom(name);
  // An atom that is already a window gets its own message before the general test; beyond that,
  // only an atom with no class at all may become one.
  if (a->cls & Cls::Window) return m.fail(u"grwCreate: окно " + a->storedName() + u" уже существует");
  if (a->cls != 0) return m.fail(u"grwCreate: недопустимый флаг у первого аргумента");
  auto hasClass = [](Obj* o, uint32_t bit) { return o && o->isAtom() && (asAtom(o)->cls & bit); };
  if (!hasClass(argAt(args, 1), Cls::Fixed) || !hasClass(argAt(args, 2), Cls::Fixed))
    return m.fail(
        u"grwCreate: второй и третий аргументы (ширина и высота окна) должны иметь тип FIXED");
  if (!hasClass(argAt(args, 3), Cls::String))
    return m.fail(u"grwCreate: четвертый аргумент (заголовок окна) должен иметь тип STRING");
  if (!hasClass(argAt(args, 4), Cls::Bits))
    return m.fail(u"grwCreate: пятый аргумент (цвет фона окна) должен иметь тип BITS");
  double w = StrToDbl(m, nameOf(argAt(args, 1))), h = StrToDbl(m, nameOf(argAt(args, 2)));
  if (w < 0 || w > MaxDrawingSide || h < 0 || h > MaxDrawingSide)
    return m.fail(u"grwCreate: недопустимый размер окна");
  // The count survives a reset while the table may come back smaller, hence the lesser of the two.
  // Gaps are filled first: with count 3 and slot 2 empty the answer is 2; with all three held it
  // is 4, provided the table has a fourth slot.
  int count = std::min<int>(table.count, table.size());
  slotChosen = 0;
  for (int n = 1; n <= count && !slotChosen; ++n)
    if (!table.formAt(n)) slotChosen = n;
  if (!slotChosen) {
    if (table.count + 1 > table.size()) return m.fail(u"grwCreate: таблица графических окон заполнена");
    slotChosen = table.count + 1;
  }
  return nullptr;
}

Ref createWindow(Machine& m, Obj* args) {
  WindowTable& table = windowTable(m);
  int n = 0;
  if (Ref refused = checkCreate(m, args, table, n)) return refused;
  Atom* a = asAtom(argAt(args, 0));
  Obj* title = argAt(args, 3);
  a->cls = Cls::Window;
  if (n > table.count) table.count = int16_t(n);
  QtHost* host = qtHost(m);
  // The form must be in its slot before sizeWindow runs, because that function looks it up there
  // and uses it without a null test.
  GraphForm* form = newWindowForm(m, n);
  WindowSlot& s = table.slot(n);
  // destroyThroughLisp finds the atom again by this name.
  s.name = a->storedName();
  form->backColor = qtColor(int32_t(HexToRGB(m, nameOf(argAt(args, 4)))));
  int w = int(std::nearbyint(StrToDbl(m, nameOf(argAt(args, 1)))));
  int h = int(std::nearbyint(StrToDbl(m, nameOf(argAt(args, 2)))));
  sizeWindow(m, n, w, h);
  form->setWindowTitle(qs(u"[" + a->storedName() + u"] " + Unquote(nameOf(title))));
  // The right edges are aligned: a main window at 0 with width 15000 and a form 6000 wide give
  // left 9000. This needs the final frame width, so it follows the sizing. resultTop and the 40
  // are pixels, the rest twips.
  if (auto main = host ? host->mainPlace() : std::nullopt) {
    int left = main->width + main->left - form->frameWidthTwips();
    int top = roundTwips(main->top + (main->resultTop + 40.0) * TwipsPerPixel);
    moveTwips(*form, left, top);
  }
  // From here on the atom leads to its slot. The list keeps the width and height atoms as they
  // were passed.
  Ref plist = windowPlist(m, argAt(args, 1), argAt(args, 2), title, argAt(args, 4), n);
  assign(a->plist, plist.get());
  return a;
}

Ref grwCreate(Machine& m, Obj* args) {
  Ref result = createWindow(m, args);
  // The command is worked out from the table, so it comes out right after a refusal as well as
  // after a success.
  switchWindowCommand(m);
  return result;
}

// ---- GRWSHOW, GRWHIDE, GRWDESTROY, GRWTRANSPARENT ----

Ref grwShow(Machine& m, Obj* args) {
  // One argument centres the window; three give its left and top in pixels.
  int n = ArgCount(m, args);
  if (n != 1 && n != 3) return m.fail(u"grwShow: неверное число параметров");
  GraphForm* form = windowOf(m, first(args), u"grwShow");
  if (!form) return m.errState;
  int left = -1, top = -1;
  if (n == 3) {
    left = roundTwips(StrToDbl(m, nameOf(argAt(args, 1))) * TwipsPerPixel);
    top = roundTwips(StrToDbl(m, nameOf(argAt(args, 2))) * TwipsPerPixel);
  }
  // A minimised window is not moved; showOwned below restores it.
  if (!form->isMinimized()) {
    QRect screen = screenRect(*form);
    // Only a positive coordinate counts, and each axis is decided alone: left 100 and top 0 put
    // the window 100 pixels from the left and centre it vertically.
    int x = left > 0 ? left : (toTwips(screen.width()) - form->frameWidthTwips()) / 2;
    int y = top > 0 ? top : (toTwips(screen.height()) - form->frameHeightTwips()) / 2;
    moveTwips(*form, x, y);
  }
  // The window has to be visible before it can be activated and take the focus.
  showOwned(m, *form);
  form->activateWindow();
  form->Picture1->setFocus();
  QtHost* host = qtHost(m);
  if (!host || !host->serverWindows()) windowTable(m).recordSize(windowSlot(m, asAtom(first(args))));
  return first(args);
}

Ref grwHide(Machine& m, Obj* args) {
  return withFirstArgDump(m, args, u"GRWHIDE", [&]() -> Ref {
    Obj* win = first(args);
    if (ArgCount(m, win) != 1) return m.fail(u"grwHide: неверное число параметров");
    GraphForm* form = windowOf(m, win, u"grwHide");
    if (!form) return m.errState;
    // Slot, atom and form all stay, so GRWSHOW can bring the window back.
    form->hide();
    return win;
  });
}

Ref grwDestroy(Machine& m, Obj* args) {
  return withFirstArgDump(m, args, u"GRWDESTROY", [&]() -> Ref {
    Obj* win = first(args);
    if (ArgCount(m, win) != 1) return m.fail(u"grwDestroy: неверное число параметров");
    GraphForm* form = windowOf(m, win, u"grwDestroy");
    if (!form) return m.errState;
    Atom* a = asAtom(win);
    a->cls &= ~uint32_t(Cls::Window);
    WindowTable& table = windowTable(m);
    // The slot number comes from the atom's property list, so it must be read before that list is
    // dropped below.
    WindowSlot& s = table.slot(windowSlot(m, a));
    form->hide();
    // Deletion waits for the event loop, so a handler of this form that is still running can
    // finish. The slot is emptied at once, and lookups stop finding the window immediately.
    form->deleteLater();
    s.form = nullptr;
    s.name.clear();
    assign(a->plist, nullptr);
    QtHost* host = qtHost(m);
    // The count falls only when the last window goes, and not in the server. Destroying slot 1 of
    // three leaves count 3, and the next creation takes slot 1 again.
    if (!table.anyWindow() && !(host && host->serverWindows())) table.count = 0;
    switchWindowCommand(m);
    return m.t;
  });
}

Ref grwDestroyAll(Machine& m, Obj* args) {
  if (!m.isNil(args)) m.noteText = u"Параметр grwDestroyAll игнорируется";
  destroyAllWindows(m);
  return m.t;
}

Ref grwTransparent(Machine& m, Obj* args) {
  if (ArgCount(m, args) != 2) return m.fail(u"grwTransparent: неверное число параметров");
  double value = StrToDbl(m, nameOf(argAt(args, 1)));
  // Clamping comes before the conversion, so a huge value cannot overflow the int: 300 becomes 255
  // and -5 becomes 0.
  int alpha = value > 255 ? 255 : value < 0 ? 0 : int(std::nearbyint(value));
  GraphForm* form = windowOf(m, first(args), u"grwTransparent");
  if (!form) return m.errState;
  SetWindowAlpha(*form, alpha);
  return first(args);
}

// ---- GRWSCALE ----

Ref grwScale(Machine& m, Obj* args) {
  if (ArgCount(m, args) != 5) return m.fail(u"grwScale: неверное число параметров");
  GraphForm* form = windowOf(m, first(args), u"grwScale");
  if (!form) return m.errState;
  double xLeft = StrToDbl(m, nameOf(argAt(args, 1))), xRight = StrToDbl(m, nameOf(argAt(args, 2)));
  double yBottom = StrToDbl(m, nameOf(argAt(args, 3))), yTop = StrToDbl(m, nameOf(argAt(args, 4)));
  double spanX = std::abs(xRight - xLeft), spanY = std::abs(yTop - yBottom);
  // Refuses spans above 2.15e9 and those of about 1e-7 or less, equal ends included. The negated
  // comparison also catches NaN. Reversed ends pass, since the span is absolute.
  auto refused = [](double span) { return span > 2.15e9 || !(span * 0.1 > 1e-8); };
  if (refused(spanX) || refused(spanY))
    return m.fail(u"grwScale: невозможно выполнить масштабирование");
  // Nothing is stored until both axes pass. The vertical ends go in crosswise: bottom 0 and top 5
  // leave YMax 0 and YMin 5, which readers of these fields must expect.
  form->XMax = xRight;
  form->XMin = xLeft;
  form->YMax = yBottom;
  form->YMin = yTop;
  form->flgScale = true;
  return first(args);
}

// GRWHIDE and GRWDESTROY have no third string here; they hand their names to withFirstArgDump
// themselves.
const Binding windowBindings[] = {
    {u"GRWCREATE", grwCreate, u"GRWCREATE"},
    {u"GRWSHOW", grwShow, u"GRWSHOW"},
    {u"GRWHIDE", grwHide},
    {u"GRWDESTROY", grwDestroy},
    {u"GRWDESTROYALL", grwDestroyAll, u"GRWDESTROYALL"},
    {u"GRWTRANSPARENT", grwTransparent, u"grwTransparent"},
    {u"GRWSCALE", grwScale, u"GRWSCALE"},
};

}  // namespace

// ---- the table ----

WindowTable::WindowTable(Machine& m) : m_(m), slots_(std::size_t(std::max(0, m.settings.nWin)) + 1) {}

// A QPointer turns null when its object is deleted elsewhere, for instance by its parent, so these
// deletes cannot hit the same form twice.
WindowTable::~WindowTable() {
  for (WindowSlot& s : slots_) delete s.form.data();
  delete list.data();
}

void WindowTable::closeAll(Machine& m) {
  int last = std::min<int>(count, size());
  for (int n = 1; n <= last; ++n) {
    WindowSlot& s = slot(n);
    if (!s.form) continue;
    journalClosed(m, ResourceKind::Window, s.name);
    s.form->hide();
    s.form->deleteLater();
    s.form = nullptr;
  }
  // The slots are rebuilt at the next size() call, not here, so that the setting in force at that
  // time decides their number.
  reallocate_ = true;
  if (QtHost* host = qtHost(m)) host->switchWindowCommand(false);
}

// Entry 0 is spare, so that slot numbers index directly: a setting of 5 gives six entries and size
// 5, a negative one gives size 0. slot() neither checks its range nor triggers the rebuild, so
// call size() or formAt before it.
int WindowTable::size() {
  if (reallocate_) {
    reallocate_ = false;
    slots_.assign(std::size_t(std::max(0, m_.settings.nWin)) + 1, WindowSlot());
  }
  return int(slots_.size()) - 1;
}

GraphForm* WindowTable::formAt(int n) { return n >= 1 && n <= size() ? slots_[std::size_t(n)].form.data() : nullptr; }

bool WindowTable::anyWindow() {
  for (int n = 1; n <= size(); ++n)
    if (slots_[std::size_t(n)].form) return true;
  return false;
}

void WindowTable::recordSize(int n) {
  if (GraphForm* form = formAt(n)) {
    slot(n).width = form->frameWidthTwips();
    slot(n).height = form->frameHeightTwips();
  }
}

WindowTable& windowTable(Machine& m) { return m.resource<WindowTable>(ResourceSlot::Windows); }

QtHost* qtHost(Machine& m) { return dynamic_cast<QtHost*>(m.host); }

namespace {

// The server's windows have no owner: each comes to the front when activated.
class RaiseOnActivate : public QObject {
 public:
  using QObject::QObject;
  // Returning false lets the window go on to handle the activation itself.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowActivate) static_cast<QWidget*>(watched)->raise();
    return false;
  }
};

}  // namespace

GraphForm* newWindowForm(Machine& m, int n) {
  QtHost* host = qtHost(m);
  const bool server = host && host->serverWindows();
  auto* form = new GraphForm(host && !server ? host->windowOwner() : nullptr);
  // The filter is a child of the form and dies with it.
  if (server) form->installEventFilter(new RaiseOnActivate(form));
  if (host) host->plistAppliers.window = grwApplyPropList;
  // The slot must be free, since the old pointer is overwritten without deleting its form.
  windowTable(m).slot(n).form = form;
  // With the form as context the connection ends when the form is destroyed, so the captured
  // pointer is not used afterwards.
  QObject::connect(form->mnuSave, &QAction::triggered, form, [&m, form] { saveFromMenu(m, *form); });
  QObject::connect(form->mnuPrint, &QAction::triggered, form, [&m, form] { printFromMenu(m, *form); });
  return form;
}

// Index 9 fits only the list built by windowPlist, so the atom's class has to be checked first, as
// windowOf does.
int windowSlot(Machine& m, Atom* win) { return StrToInt(m, nameOf(argAt(win->plist, 9))); }

GraphForm* windowOf(Machine& m, Obj* win, const char16_t* who, const char16_t* tail) {
  GraphForm* form = nullptr;
  if (win && win->isAtom() && (asAtom(win)->cls & Cls::Window))
    form = windowTable(m).formAt(windowSlot(m, asAtom(win)));
  if (!form) m.fail(Text(who) + u": Атом " + nameOf(win) + tail);
  return form;
}

void switchWindowCommand(Machine& m) {
  if (QtHost* host = qtHost(m)) host->switchWindowCommand(windowTable(m).anyWindow());
}

// Evaluating the builtin clears the atom's class and list along with the slot. An empty slot is
// skipped; if the atom is not found, the window stays.
void destroyThroughLisp(Machine& m, int slot) {
  WindowTable& table = windowTable(m);
  if (!table.formAt(slot)) return;
  Atom* atom = m.objList.find(table.slot(slot).name);
  Atom* quote = m.objList.find(u"QUOTE");
  Atom* destroy = m.objList.find(u"GRWDESTROY");
  m.errFlag = m.brkFlag = false;
  if (!atom || !quote || !destroy) return;
  // QUOTE passes the atom itself; without it the evaluator would pass the atom's value.
  Ref quoted = m.cons(quote, m.cons(atom, nullptr).get());
  Ref call = m.cons(destroy, m.cons(quoted.get(), nullptr).get());
  guardedEval(m, call.get());
}

void destroyAllWindows(Machine& m) {
  WindowTable& table = windowTable(m);
  // The bound is fixed beforehand because GRWDESTROY sets the count to 0 once the last window
  // goes.
  int last = std::min<int>(table.count, table.size());
  for (int n = 1; n <= last; ++n) destroyThroughLisp(m, n);
  m.busyFlag = false;
}

// The slot must hold a form: createWindow has just put one there and grwApplyPropList has tested
// for it.
void sizeWindow(Machine& m, int slot, int w, int h) {
  WindowTable& table = windowTable(m);
  GraphForm* form = table.formAt(slot);
  form->sizeDrawing(w, h);
  table.recordSize(slot);
}

void SetWindowAlpha(GraphForm& form, int alpha) {
  // Expects an alpha already clamped: 255 is opaque, 128 about half, 0 invisible.
  form.setWindowOpacity(alpha / 255.0);
  form.Tag = QString::number(alpha);
}

void showOwned(Machine& m, GraphForm& form) {
  form.showNormal();
  form.raise();
}

// ---- SPROPL ----

bool grwApplyPropList(Machine& m, Obj* list) {
  std::vector<Obj*> e;
  // Stopping at 12 elements bounds an overlong or circular list. Eleven are needed; a twelfth is
  // ignored.
  for (Obj* p = list; p && p->isPair() && e.size() < 12; p = asPair(p)->cdr) e.push_back(asPair(p)->car);
  if (e.size() < 11 || m.isNil(e[0])) return false;
  // Atoms are compared by identity. The null test on o keeps an empty element from matching a name
  // that was not found.
  auto is = [&](Obj* o, const char16_t* name) { return o && o == m.objList.find(name); };
  auto hasClass = [](Obj* o, uint32_t bits) { return o && o->isAtom() && (asAtom(o)->cls & bits); };
  if (!is(e[0], u"WINDOW") || !is(e[1], u"WIDTH") || !hasClass(e[2], Cls::Fixed | Cls::Float) ||
      !is(e[3], u"HEIGHT") || !hasClass(e[4], Cls::Fixed | Cls::Float) || !is(e[5], u"TITLE") ||
      !hasClass(e[6], Cls::String) || !is(e[7], u"BACKCOLOR") || !hasClass(e[8], Cls::Bits) ||
      !is(e[9], u"WINHANDLE"))
    return false;
  double w = StrToDbl(m, nameOf(e[2])), h = StrToDbl(m, nameOf(e[4]));
  // The class atom in front shifts everything by one, so the slot is at 10 here and at 9 in the
  // atom's own list.
  int slot = StrToInt(m, nameOf(e[10]));
  WindowTable& table = windowTable(m);
  GraphForm* form = table.formAt(slot);
  // The last refusal comes before the first change to the form, so a false answer leaves the
  // window as it was.
  if (!form || form->isMinimized() || w < 0 || w > MaxDrawingSide || h < 0 || h > MaxDrawingSide)
    return false;
  sizeWindow(m, slot, int(std::nearbyint(w)), int(std::nearbyint(h)));
  QColor back = qtColor(int32_t(HexToRGB(m, nameOf(e[8]))));
  if (back != form->backColor) form->setBackColor(back);
  form->setWindowTitle(qs(Unquote(nameOf(e[6]))));
  form->update();
  m.host->waitPass(0);
  return true;
}

extern const std::span<const Binding> graphicsWindowTable = windowBindings;

}  // namespace ql
