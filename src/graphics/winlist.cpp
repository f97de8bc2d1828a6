/*
 * Arranges the open graphics windows, both for Lisp and for a modal list dialog. The arrangements
 * take the held slot numbers from windowSlots, look each form up in the shared window table and
 * place it in twips relative to the main window. Each line of the dialog carries its slot number,
 * and an action goes from the selected line to the slot and then to the form. The lines are a
 * snapshot taken by fill, so forms are looked up again when an action runs. Destruction goes
 * through Lisp, which keeps atoms and table in step.
 */
#include "graphics/winlist.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/handlers.h"
#include "core/printer.h"
#include "graphics/windows.h"
#include "gui/qthost.h"
#include "gui/units.h"

namespace ql {

namespace {

// Callers get a place in any case: without a host, or when the host has none to give, it is a
// default-constructed one.
QtHost::MainPlace mainPlace(Machine& m) {
  QtHost* host = qtHost(m);
  auto place = host ? host->mainPlace() : std::nullopt;
  return place ? *place : QtHost::MainPlace();
}

int screenWidthTwips() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return toTwips(screen ? screen->geometry().width() : 1024);
}

// The pointer is null until the list is first used. Hiding a modal dialog also ends its exec, so
// showWindowList returns.
void hideList(Machine& m) {
  if (WinList* list = windowTable(m).list) list->hide();
}

// The frame's corner is read because QWidget::move places that same corner; using the inner area
// would shift the window at each round trip.
int leftTwips(const GraphForm& f) { return toTwips(f.frameGeometry().x()); }
int topTwips(const GraphForm& f) { return toTwips(f.frameGeometry().y()); }
void moveTwips(GraphForm& f, int left, int top) { f.move(toPixels(left), toPixels(top)); }

// Brings back a window moved off the screen's top or left edge.
void bringBack(Machine& m, GraphForm& f) {
  // Each axis is corrected alone, and only when negative. With the main window at 0 and 15000
  // wide, a frame of 6000 lost on the left goes to 9000. Callers restore the window first, so the
  // position read is its normal one.
  QtHost::MainPlace main = mainPlace(m);
  int left = leftTwips(f), top = topTwips(f);
  if (top < 0) top = main.top + 80 * TwipsPerPixel;
  if (left < 0) left = main.left + main.width - f.frameWidthTwips();
  moveTwips(f, left, top);
}

// The held 1..count holding a window, in slot order.
std::vector<int> windowSlots(Machine& m) {
  WindowTable& table = windowTable(m);
  std::vector<int> held;
  // The count may exceed a table rebuilt with fewer slots, so the smaller number bounds the walk.
  int last = std::min<int>(table.count, table.size());
  for (int n = 1; n <= last; ++n)
    if (table.formAt(n)) held.push_back(n);
  return held;
}

// The result counts the windows that exist, including those already hidden.
int hideAllWindows(Machine& m) {
  hideList(m);
  WindowTable& table = windowTable(m);
  int hidden = 0;
  for (int n = 1; n <= table.size(); ++n)
    if (GraphForm* f = table.formAt(n)) {
      f->hide();
      ++hidden;
    }
  return hidden;
}

// ---- GRWSHOWALL, GRWHIDEALL ----

Ref grwShowAll(Machine& m, Obj* args) {
  if (ArgCount(m, args) != 1) return m.fail(u"grwShowAll: неверное число параметров");
  Obj* mode = first(args);
  if (!mode || !mode->isAtom() || !(asAtom(mode)->cls & Cls::Fixed))
    return m.fail(u"grwShowAll: неверный тип параметра");
  const Text& name = asAtom(mode)->storedName();
  int shown = 0;
  // The mode is compared as text: 0 shows the windows as they are, 1 cascades, -1 tiles, and
  // another number fails with its name in the message.
  if (name == u"0") shown = grwShowAsIs(m);
  else if (name == u"1") shown = grwCascade(m);
  else if (name == u"-1") shown = grwTile(m);
  else return m.fail(u"Неверное значение параметра GRWSHOWALL (" + name + u")");
  return MakeFixed(m, shown);
}

Ref grwHideAll(Machine& m, Obj* args) {
  if (!m.isNil(args)) m.noteText = u"Аргумент у GRWHIDEALL игнорируется";
  // The entry line has a fixed NIL because the argument plays no part.
  return withDumpLines(
      m, [] { return Text(u"GRWHIDEALL вход: A=NIL"); }, u"GRWHIDEALL",
      [&]() -> Ref { return MakeFixed(m, hideAllWindows(m)); });
}

const Binding arrangeBindings[] = {
    {u"GRWSHOWALL", grwShowAll, u"GRWSHOWALL"},
    {u"GRWHIDEALL", grwHideAll},
};

}  // namespace

Text windowListLine(TextView name, TextView caption) {
  // The fixed width keeps the captions in one column: W1 gets six spaces, and ABCDEFGHIJ is cut to
  // ABCDEFGH. Only spaces are trimmed from the caption.
  Text cut(name.substr(0, 8));
  cut.resize(8, u' ');
  std::size_t from = caption.find_first_not_of(u' ');
  Text trimmed = from == TextView::npos
                     ? Text()
                     : Text(caption.substr(from, caption.find_last_not_of(u' ') - from + 1));
  return u"[ " + cut + u" ] " + (trimmed.empty() ? Text(u"*** Нет заголовка ***") : trimmed);
}

int grwShowAsIs(Machine& m) {
  hideList(m);
  std::vector<int> held = windowSlots(m);
  for (int n : held) {
    GraphForm& f = *windowTable(m).formAt(n);
    // Restoring comes before bringBack, which reads the position, and the size is recorded once
    // the window is in its final state. Windows are raised in slot order, so the highest slot ends
    // on top.
    f.showNormal();
    bringBack(m, f);
    showOwned(m, f);
    windowTable(m).recordSize(n);
  }
  return int(held.size());
}

int grwCascade(Machine& m) {
  QtHost::MainPlace main = mainPlace(m);
  // Each window is raised over the one before and sits 300 twips further right and down: the first
  // at main.left + 40, the third at main.left + 640. Sizes are left alone.
  int x = main.left + 40, y = main.top + 40;
  hideList(m);
  std::vector<int> held = windowSlots(m);
  for (int n : held) {
    GraphForm& f = *windowTable(m).formAt(n);
    showOwned(m, f);
    moveTwips(f, x, y);
    x += 300;
    y += 300;
  }
  return int(held.size());
}

int grwTile(Machine& m) {
  WindowTable& table = windowTable(m);
  if (table.count == 0) return 0;
  QtHost::MainPlace main = mainPlace(m);
  int x0 = main.left + 40, y0 = main.top + 1200;
  struct Tile {
    int slot, width, height;
  };
  std::vector<Tile> tiles;
  for (int n : windowSlots(m)) {
    GraphForm& f = *table.formAt(n);
    tiles.push_back({n, f.frameWidthTwips(), f.frameHeightTwips()});
  }
  // Sorts by width, widest first, and by height among equal widths. Writing a + 1 < size avoids
  // size - 1, which would wrap round for an empty vector.
  for (std::size_t a = 0; a + 1 < tiles.size(); ++a)
    for (std::size_t b = a + 1; b < tiles.size(); ++b)
      if (tiles[b].width > tiles[a].width ||
          (tiles[b].width == tiles[a].width && tiles[b].height > tiles[a].height))
        std::swap(tiles[a], tiles[b]);
  hideList(m);
  // A rowHeight of -1 marks the start of a row; the first tile placed there sets the row's height.
  int x = x0, y = y0, rowHeight = -1;
  int screenWidth = screenWidthTwips();
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    GraphForm* f = table.formAt(tiles[i].slot);
    if (!f) continue;
    if (rowHeight < 0) rowHeight = tiles[i].height;
    showOwned(m, *f);
    table.recordSize(tiles[i].slot);
    moveTwips(*f, x, y);
    x += tiles[i].width;
    int next = i + 1 < tiles.size() ? tiles[i + 1].width : 0;
    // The test looks ahead to the next tile. On a screen of 15000 with x0 at 40, widths 6000 and
    // 5000 share a row and bring x to 11040; a third of 4000 would reach 15040, so it starts a new
    // row. Since the test follows the placing, a tile wider than the screen still gets its row.
    if (screenWidth < x + next) {
      x = x0;
      y += rowHeight;
      rowHeight = -1;
    }
  }
  return int(tiles.size());
}

// ---- the window list ----

WinList::WinList(Machine& m, QWidget* owner) : QDialog(owner), m_(m) {
  setWindowTitle(QStringLiteral("Список графических окон"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  auto* bar = new QMenuBar(this);
  // The bar has to stay inside the dialog, whose height is computed from it below.
  bar->setNativeMenuBar(false);
  auto action = [this](QMenu* menu, const char16_t* caption, void (WinList::*run)()) {
    QAction* a = menu->addAction(qs(caption));
    connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    return a;
  };
  // A second helper is needed because the arrangements are free functions; the count they return
  // is dropped.
  auto arrange = [this](QMenu* menu, const char16_t* caption, int (*run)(Machine&)) {
    QAction* a = menu->addAction(qs(caption));
    connect(a, &QAction::triggered, this, [this, run] { run(m_); });
    return a;
  };
  QMenu* show = bar->addMenu(QStringLiteral("Отобразить"));
  mnuSelWin_Show = action(show, u"Выбранное окно", &WinList::showSelected);
  QMenu* all = show->addMenu(QStringLiteral("Все окна"));
  mnuAsIs = arrange(all, u"Как есть", grwShowAsIs);
  mnuCasc = arrange(all, u"Каскадом", grwCascade);
  mnuTable = arrange(all, u"Таблицей", grwTile);
  QMenu* hide = bar->addMenu(QStringLiteral("Скрыть"));
  mnuSelWin_hide = action(hide, u"Выбранное окно", &WinList::hideSelected);
  mnuAllWin_Hide = action(hide, u"Все окна", &WinList::hideAll);
  QMenu* destroy = bar->addMenu(QStringLiteral("Уничтожить"));
  mnuSelWin_Destroy = action(destroy, u"Выбранное окно", &WinList::destroySelected);
  mnuAllWin_Destroy = action(destroy, u"Все окна", &WinList::destroyAll);
  mnuExit = bar->addAction(QStringLiteral("Выход"));
  connect(mnuExit, &QAction::triggered, this, &QWidget::hide);
  // An empty bar has no height: it is measured once it holds its menus.
  int barH = bar->sizeHint().height();
  setFixedSize(toPixels(6150), toPixels(2850) + barH);
  bar->setGeometry(0, 0, width(), barH);
  List1 = new QListWidget(this);
  List1->setGeometry(toPixels(120), barH, toPixels(5895), toPixels(2670));
  QFont mono(fontFamily(u"Fixedsys"));
  mono.setPointSizeF(9.75);
  List1->setFont(mono);
  // Escape, the context menu and loss of focus on the list are handled in eventFilter.
  List1->installEventFilter(this);
  List1->setContextMenuPolicy(Qt::DefaultContextMenu);

  mnuWin = new QMenu(this);
  mnuShow = action(mnuWin, u"Отобразить окно", &WinList::showSelected);
  mnuHide = action(mnuWin, u"Скрыть окно", &WinList::hideSelected);
  mnuDestroy = action(mnuWin, u"Уничтожить окно", &WinList::destroySelected);
  mnuShowAll = mnuWin->addAction(QStringLiteral("Отобразить все окна"));  // no action of its own
  mnuHideAll = action(mnuWin, u"Скрыть все окна", &WinList::hideAll);
  mnuDestroyAll = action(mnuWin, u"Уничтожить все окна", &WinList::destroyAll);
  // The actions for one window start disabled and are enabled by a click on a line.
  connect(List1, &QListWidget::itemClicked, this, [this] { enableSelected(true); });
  enableSelected(false);
}

void WinList::fill() {
  List1->clear();
  WindowTable& table = windowTable(m_);
  for (int n = 1; n <= table.size(); ++n)
    if (GraphForm* f = table.formAt(n)) {
      auto* item = new QListWidgetItem(qs(windowListLine(table.slot(n).name, txt(f->windowTitle()))));
      // Slots can have gaps, so the row cannot serve as the number: with slots 1 and 3 held, row 1
      // is slot 3.
      item->setData(Qt::UserRole, n);
      List1->addItem(item);
    }
}

bool WinList::eventFilter(QObject* watched, QEvent* e) {
  if (watched == List1) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      hide();
      return true;
    }
    if (e->type() == QEvent::ContextMenu) {
      mnuWin->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
      return true;
    }
    // There is no return here, so the list still gets its own focus handling.
    if (e->type() == QEvent::FocusOut) enableSelected(selectedSlot() != 0);
  }
  return QDialog::eventFilter(watched, e);
}

void WinList::showEvent(QShowEvent* e) {
  // Refilling drops the selection, so the actions are brought into line each time the dialog
  // appears.
  enableSelected(selectedSlot() != 0);
  QDialog::showEvent(e);
}

void WinList::enableSelected(bool on) {
  // Covers the menu bar and the pop-up together; the actions for all windows stay enabled.
  for (QAction* a : {mnuSelWin_Show, mnuSelWin_hide, mnuSelWin_Destroy, mnuShow, mnuHide, mnuDestroy})
    a->setEnabled(on);
}

int WinList::selectedSlot() const {
  QListWidgetItem* item = List1->currentItem();
  // The current item can be unselected, so both are tested. Slot numbers begin at 1, which leaves
  // 0 free to mean none.
  return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

void WinList::showSelected() {
  int n = selectedSlot();
  if (!n) return;
  hide();
  WindowTable& table = windowTable(m_);
  // The window may have gone since the list was filled; then nothing is shown.
  if (GraphForm* f = table.formAt(n)) {
    f->showNormal();
    bringBack(m_, *f);
    showOwned(m_, *f);
    table.recordSize(n);
  }
}

void WinList::hideSelected() {
  int n = selectedSlot();
  if (!n) return;
  hide();
  if (GraphForm* f = windowTable(m_).formAt(n)) f->hide();
}

void WinList::destroySelected() {
  int n = selectedSlot();
  if (!n) return;
  // The dialog is hidden before any Lisp is evaluated.
  hide();
  destroyThroughLisp(m_, n);
  m_.busyFlag = false;
}

// hideAllWindows hides this dialog too.
void WinList::hideAll() { hideAllWindows(m_); }

void WinList::destroyAll() {
  hide();
  // The numbers are copied out first, so the loop does not depend on the list widget while Lisp
  // runs. Slots emptied meanwhile are skipped by destroyThroughLisp.
  std::vector<int> held;
  for (int i = 0; i < List1->count(); ++i) held.push_back(List1->item(i)->data(Qt::UserRole).toInt());
  for (int n : held) destroyThroughLisp(m_, n);
  m_.busyFlag = false;
}

void showWindowList(Machine& m, QWidget* owner) {
  WindowTable& table = windowTable(m);
  // One dialog is built and reused, so the owner matters only on the call that creates it. If that
  // owner is destroyed, the pointer turns null and a new dialog is made.
  if (!table.list) table.list = new WinList(m, owner);
  // Filling must come first, because exec does not return until the dialog is hidden.
  table.list->fill();
  table.list->exec();
}

extern const std::span<const Binding> graphicsArrangeTable = arrangeBindings;

}  // namespace ql
