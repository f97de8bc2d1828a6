// The toolbar's 27 buttons and the view modes that flip the commands a
// covering view makes meaningless.
#include <QAction>
#include <QStyle>
#include <QToolBar>

#include "graphics/windows.h"
#include "graphics/winlist.h"
#include "gui/glyphs.h"
#include "gui/units.h"
#include "ide/mainwindow.h"

namespace ql {

namespace {

// A button's look and starting state; its number is not stored but follows from its place in
// Buttons.
struct ButtonDesign {
  const char16_t* tip;        // nullptr: a separator
  QStyle::StandardPixmap pixmap;
  const char16_t* glyph;      // drawn when the style has no fitting picture
  bool enabled;               // as designed
  bool built;                 // the command behind it exists
};

// This value names no standard picture, so it can mark the rows without one. Those rows carry a
// glyph instead, except for the separators.
constexpr auto NoPixmap = QStyle::SP_CustomBase;

// Button n is entry n - 1, and separators take numbers too: 4, 13, 17, 21 and 24. clickButton and
// ButtonFlips use the same numbers, so a row added or moved here shifts the meaning of theirs.
const ButtonDesign Buttons[MainWindow::ButtonCount] = {
    {u"Загрузить файл", QStyle::SP_DialogOpenButton, nullptr, true, true},
    {u"Сохранить состояние", QStyle::SP_DialogSaveButton, nullptr, true, true},
    {u"Вызвать редактор диалогов", NoPixmap, u"▦", true, true},
    {nullptr, NoPixmap, nullptr, false, false},
    {u"Извлечь предыдущую команду", NoPixmap, u"↶", false, true},
    {u"Вставить шаблон", NoPixmap, u"{}", true, true},
    {u"Очистить область ввода", NoPixmap, u"⌫", true, true},
    {u"Очистить область вывода", NoPixmap, u"⌧", true, true},
    {u"Журнал Вкл/Выкл", NoPixmap, u"✍", true, true},
    {u"Статистика Вкл/Выкл", NoPixmap, u"Σ", true, true},
    {u"Дамп Вкл/Выкл", NoPixmap, u"Д", true, true},
    {u"Просмотр дампов", QStyle::SP_FileDialogContentsView, nullptr, true, true},
    {nullptr, NoPixmap, nullptr, false, false},
    {u"Вызвать уборку мусора", QStyle::SP_TrashIcon, nullptr, true, true},
    {u"Показать/скрыть список объектов", QStyle::SP_FileDialogDetailedView, nullptr, true, true},
    {u"Показать/скрыть список переменных", QStyle::SP_FileDialogListView, nullptr, false, true},
    {nullptr, NoPixmap, nullptr, false, false},
    {u"Прервать выполнение", QStyle::SP_BrowserStop, nullptr, false, true},
    {u"Вызвать отладчик", QStyle::SP_MediaSkipForward, nullptr, true, true},
    {u"Управление графическими окнами", QStyle::SP_DesktopIcon, nullptr, false, true},
    {nullptr, NoPixmap, nullptr, false, false},
    {u"Построить EXE-файл", QStyle::SP_ComputerIcon, nullptr, true, true},
    {u"Конфигурация", NoPixmap, u"⚙", true, true},
    {nullptr, NoPixmap, nullptr, false, false},
    {u"Помощь", QStyle::SP_DialogHelpButton, nullptr, true, true},
    {u"О программе и авторе", QStyle::SP_MessageBoxInformation, nullptr, true, true},
    {u"Выход", QStyle::SP_DialogCloseButton, nullptr, true, true},
};

// When a view mode flips a control.
enum class When : uint8_t { No, Flip, History, Variables, Windows };
// F flips without a condition and N leaves the control alone. H, V and W flip only while there is
// a command in the history, a global variable or a graphics window; ToggleViewMode makes these
// tests.
constexpr When N = When::No, F = When::Flip, H = When::History, V = When::Variables,
               W = When::Windows;

// Entry 0 of mode belongs to view mode 1, and entry 2 to view mode 3.
struct ButtonFlip {
  int button;
  When mode[3];
};
// Button 12 flips in modes 1 and 2 but not in 3, button 15 is left alone in mode 1 and button 16
// in mode 2. A button without a row here, such as 18 or 25, keeps its state in all three modes.
const ButtonFlip ButtonFlips[] = {
    {1, {F, F, F}},  {2, {F, F, F}},  {3, {F, F, F}},  {5, {H, H, H}},  {6, {F, F, F}},
    {7, {F, F, F}},  {8, {F, F, F}},  {9, {F, F, F}},  {10, {F, F, F}}, {11, {F, F, F}},
    {12, {F, F, N}}, {14, {F, F, F}}, {15, {N, F, F}}, {16, {V, N, V}}, {19, {F, F, F}},
    {20, {W, W, W}}, {22, {F, F, F}}, {23, {F, F, F}},
};

// A pointer to member names the command without a window, so one constant table can serve
// whichever window is toggled.
struct MenuFlip {
  Command MainWindow::*menu;
  When mode[3];
};
// The rules of mnuObj, mnuAsso and mnuShowDump equal those of buttons 15, 16 and 12, so each pair
// flips on the same calls; a rule changed in one table alone would part them. mnuExit flips in
// mode 1 only.
const MenuFlip MenuFlips[] = {
    {&MainWindow::mnuOpen, {F, F, F}},     {&MainWindow::mnuSave, {F, F, F}},
    {&MainWindow::mnuClear, {F, F, F}},    {&MainWindow::mnuObj, {N, F, F}},
    {&MainWindow::mnuAsso, {V, N, V}},     {&MainWindow::mnuGC, {F, F, F}},
    {&MainWindow::mnuPattern, {F, F, F}},  {&MainWindow::mnuConfig, {F, F, F}},
    {&MainWindow::mnuShowDump, {F, F, N}}, {&MainWindow::mnuOnOff, {F, F, F}},
    {&MainWindow::mnuMakeExe, {F, F, F}},  {&MainWindow::mnuEditText, {F, F, F}},
    {&MainWindow::mnuDesign, {F, F, F}},   {&MainWindow::mnuExit, {F, N, N}},
    {&MainWindow::mnuWindow, {W, W, W}},
};

}  // namespace

// Numbers run from 1, so buttons_ is indexed by n itself while the design table needs n - 1. Where
// no action comes back there is nothing to click, and the command at that number is left as it
// was.
void MainWindow::createToolbar() {
  for (int n = 1; n <= ButtonCount; ++n) {
    const ButtonDesign& d = Buttons[n - 1];
    QAction* action = addToolButton(Toolbar1, d.tip, d.pixmap, d.glyph);
    if (!action) continue;
    Command& c = buttons_[n];
    c.action = action;
    c.built = d.built;
    c.want(d.enabled);
    // The number is captured by value because the loop variable is gone by the time of a click.
    connect(c.action, &QAction::triggered, this, [this, n] { clickButton(n); });
  }
}

// The cases follow the places in Buttons, and the missing numbers are its separators. A row
// inserted there without renumbering here would make later buttons run a neighbour's command.
void MainWindow::clickButton(int n) {
  switch (n) {
    case 1: openLispFile(); break;
    case 2: saveState(); break;
    case 3: openDesigner(); break;
    case 5: RecallCommand(); break;
    case 6: insertPattern(); break;
    case 7: clearInput(); break;
    case 8: clearOutput(true); break;
    case 9: switchJournal(); break;
    case 10: switchStatistics(); break;
    case 11: switchDump(); break;
    case 12: showDumps(); break;
    case 14: garbageCollection(); break;
    case 15: showObjects(); break;
    case 16: showVariables(); break;
    case 18: breakEvaluation(); break;
    case 19: runDebugger(); break;
    case 20: showWindowList(m_, this); break;
    case 22: makeExe(); break;
    case 23: showConfig(); break;
    case 25: openHelp(); break;
    case 26: showAbout(); break;
    case 27: exitProgram(); break;
    default: break;  // separators and commands still to come
  }
}

// Commands are flipped and not set, and nothing here records whether a mode is on, so the caller
// must keep its calls in balance. A mode outside 1 to 3 does nothing, which also guards the index
// mode - 1.
void MainWindow::ToggleViewMode(int mode) {
  if (mode < 1 || mode > 3) return;
  // The conditions are read anew at each call: with an empty history button 5 is passed over, with
  // one command in it the button flips.
  auto applies = [this](When when) {
    switch (when) {
      case When::Flip: return true;
      case When::History: return history.count() > 0;
      case When::Variables: return m_.globCount > 0;
      case When::Windows: return windowTable(m_).anyWindow();
      case When::No: return false;
    }
    // An enum can hold a value without a name, so the function needs a result after the switch
    // too.
    return false;
  };
  for (const ButtonFlip& f : ButtonFlips)
    if (applies(f.mode[mode - 1])) button(f.button).flip();
  for (const MenuFlip& f : MenuFlips)
    if (applies(f.mode[mode - 1])) (this->*f.menu).flip();
}

}  // namespace ql
