/*
 * Builds the main window and runs its layout, its output box and the commands of its frame. The
 * constructor places the controls, fills the menus and toolbar, then lets Load measure the result
 * into resTop, resHeight, splitGap, inpHeight, statGap and statHeight. From then on a resize
 * (layoutBoxes) or a moved splitter (PlaceSplitter) changes these fields and applyVertical places
 * the boxes from them. Output enters through appendOutput, which writes at once or collects it in
 * pendingOutput_ until flushOutput; both ways end in writeOutput, which keeps the box within
 * outputCap. Many commands do nothing while busyFlag is set.
 */
#include "ide/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>
#include <filesystem>
#include <numeric>
#include <utility>

#include "core/eval.h"
#include "core/memguard.h"
#include "core/reader.h"
#include "graphics/winlist.h"
#include "gui/about.h"
#include "gui/shell.h"
#include "gui/templates.h"
#include "gui/units.h"
#include "ide/debugwindow.h"
#include "ide/editor.h"
#include "ide/exebuilder.h"
#include "ide/textbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "startup/image.h"

namespace ql {

namespace {

// The window as designed, in pixels.
constexpr QSize DesignSize(14370 / TwipsPerPixel, 9225 / TwipsPerPixel);
// Load derives the gaps from these rectangles. The output box ends at 48 + 433 = 481 and the input
// box starts at 488, so splitGap is 7; the input box ends at 577 and the status bar starts at 584,
// so statGap is 7 too.
constexpr QRect DesignRes(0, 48, 729, 433), DesignBar(0, 480, 729, 9), DesignInp(0, 488, 729, 89),
    DesignStatus(0, 584, 729, 25);
constexpr int ToolbarHeight = 38;
constexpr int MinBox = 100;         // neither box gets lower
constexpr int MinLastPanel = 500;   // nor panel 6 narrower

// The first five add up to 470. The sixth gets whatever width is left, so its 240 does not survive
// the first layout.
const std::array<int, 6> DesignPanels{100, 120, 120, 65, 65, 240};
const std::array<QString, 6> PanelTips{
    QStringLiteral("К-во занятых списочных ячеек"), QStringLiteral("К-во атомов / к-во переменных"),
    QStringLiteral("Оперативная память, занятая процессом"),
    QStringLiteral("Время выполнения последней команды (сек.)"), QString(),
    QStringLiteral("Текущие режимы работы")};

std::filesystem::path shareFile(const char* name) { return shareFolder(executableDir()) / name; }

// The error_code overload turns a failed lookup into false instead of an exception. A folder of
// that name does not count as a file.
bool fileExists(const std::filesystem::path& p) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(p, ignored);
}

QString decimal(long long v) { return QString::number(v); }

// Works on a copy of the box's own palette, so the roles other than background and text colour
// stay as they were.
void styleBox(TextBox* box, const BoxStyle& style) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, qtColor(style.backColor));
  p.setColor(QPalette::Text, qtColor(style.foreColor));
  box->setPalette(p);
  box->setFont(boxFont(style));
}

}  // namespace

// The wish is kept even while there is no action or the feature is not built, so flip and enabled
// can rely on it later.
void Command::want(bool on) {
  wanted = on;
  if (action) action->setEnabled(enabled());
}

// Both must hold: wanting a command that is not built leaves it grey.
bool Command::enabled() const { return wanted && built; }

MainWindow::MainWindow(Machine& m) : m_(m) {
  setWindowTitle(QStringLiteral("Quillane"));
  // No close button: the program ends through its Exit command.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
  setRestoreStepPause(std::chrono::milliseconds(200));
  // The order matters from here on. The menus' add ends with want(true), which would undo what
  // Load switches off, and Load measures the controls that createControls has placed.
  createControls();
  createMenus();
  createToolbar();
  resize(DesignSize);
  Load();
}

// Defined here and not in the header, which only declares the classes held by unique_ptr; deleting
// them needs their full definitions.
MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
  frame = new QWidget(this);
  setCentralWidget(frame);
  QFont windowFont(fontFamily(u"Tahoma"));
  windowFont.setPointSizeF(8.25);
  windowFont.setBold(true);
  frame->setFont(windowFont);
  frame->setMouseTracking(true);
  // The window sees the frame's resizes and mouse events through eventFilter. Mouse tracking, set
  // just above, makes moves arrive with no button pressed, which the cursor change over the
  // splitter needs.
  frame->installEventFilter(this);

  Toolbar1 = new QToolBar(frame);
  Toolbar1->setGeometry(0, 0, DesignRes.width(), ToolbarHeight);
  Toolbar1->setIconSize(QSize(24, 24));
  Toolbar1->setMovable(false);

  rtfRes = new TextBox(frame);
  rtfRes->setGeometry(DesignRes);
  rtfRes->viewport()->setMouseTracking(true);
  rtfRes->onRightClick = [this](QPoint at) { showPopup(rtfRes, at, false, resHScroll); };
  // Pointing at the output box is enough to make it the source for copySelection; no click or
  // focus is needed.
  rtfRes->onMouseMove = [this](QPoint) { copyBox = 1; };
  // The popup's scroll mark is shared by both boxes, so a box gaining the focus sets it to its own
  // state.
  rtfRes->onFocus = [this] { mnuHScroll.action->setChecked(resHScroll); };

  Picture1 = new QWidget(frame);
  Picture1->setGeometry(DesignBar);
  Picture1->setAutoFillBackground(true);
  Picture1->setBackgroundRole(QPalette::Button);
  Picture1->setCursor(Qt::SizeVerCursor);
  Picture1->setToolTip(QStringLiteral("Можно перемещать при нажатой левой кнопке мыши"));

  rtfInp = new TextBox(frame);
  rtfInp->setGeometry(DesignInp);
  rtfInp->viewport()->setMouseTracking(true);
  // The paste check goes first; inputKeyPress sees a key only when pastePlain returned false.
  rtfInp->onKey = [this](QKeyEvent* e) { return pastePlain(e) || inputKeyPress(e); };
  rtfInp->onRightClick = [this](QPoint at) {
    showPopup(rtfInp, at, !QApplication::clipboard()->text().isEmpty(), inpHScroll);
  };
  rtfInp->onMouseMove = [this](QPoint at) { inputMouseMove(at); };
  rtfInp->onClick = [this] { markBrackets(); };
  rtfInp->onMouseUp = [this] { mnuHScroll.action->setChecked(inpHScroll); };
  rtfInp->onFocus = [this] {
    copyBox = -1;
    mnuHScroll.action->setChecked(inpHScroll);
  };
  // Connected before styleBoxes runs below, so a caret moved by that call already reaches
  // setTypingColour.
  connect(rtfInp, &QPlainTextEdit::cursorPositionChanged, this, [this] { setTypingColour(); });

  // The frame is a filled rectangle behind the READ line, showing as its border.
  Shape1 = new QWidget(frame);
  Shape1->setAutoFillBackground(true);
  QPalette border = Shape1->palette();
  border.setColor(QPalette::Window, qtColor(0x8080FF));
  Shape1->setPalette(border);
  Shape1->hide();
  rtfRead = new TextBox(frame);
  rtfRead->onKey = [this](QKeyEvent* e) { return readKeyPress(e); };
  rtfRead->hide();

  rtfTrace = new TextBox(frame);
  rtfTrace->setReadOnly(true);
  rtfTrace->hide();

  StatusBar1 = new StatusPanels(DesignPanels, PanelTips, frame);
  StatusBar1->setGeometry(DesignStatus);
  // The boxes look as configured once a configuration file is read; without
  // one they keep these looks and the output box starts empty.
  styleBoxes(BoxStyle(), BoxStyle());
  // styleBoxes has just left a single blank in the output box by way of clearOutputBox; this
  // removes it.
  rtfRes->clear();
}

// The window's own preparations, before the interpreter exists.
void MainWindow::Load() {
  // These six fields become the source of the vertical layout. Later code changes the fields and
  // calls applyVertical rather than reading positions back from the boxes.
  resTop = DesignRes.top();
  resHeight = DesignRes.height();
  splitGap = rtfInp->y() - resTop - resHeight;
  inpHeight = rtfInp->height();
  statGap = StatusBar1->y() - resTop - resHeight - splitGap - inpHeight;
  statHeight = StatusBar1->height();
  // panelWidth counts from 0, the status bar's panels from 1.
  for (int i = 0; i < 6; ++i) panelWidth[i] = StatusBar1->panelWidth(i + 1);
  // With no stub to build from, the menu item and its toolbar button go grey together. The help
  // command below is treated the same way when its start page is missing.
  if (stubPath().empty()) {
    button(22).want(false);
    mnuMakeExe.want(false);
  }
  if (!fileExists(shareFile("help/index.html"))) {
    button(25).want(false);
    mnuHelp.want(false);
  }
  // The configuration is read later; the external editor waits for it.
  mnuExtEd.want(false);
}

void MainWindow::createMenus() {
  // An empty run leaves the item unconnected, which the switches use to connect a handler of their
  // own. built has to be set before want, since want enables the action by both.
  auto add = [](QMenu* menu, Command& c, const char16_t* caption, bool built,
                std::function<void()> run = {}) {
    c.action = menu->addAction(qs(caption));
    c.built = built;
    if (run) QObject::connect(c.action, &QAction::triggered, run);
    c.want(true);
  };
  // The command holds the submenu's own action, so want(false) on it greys the whole submenu.
  auto sub = [](QMenu* menu, Command& c, const char16_t* caption) {
    QMenu* inner = menu->addMenu(qs(caption));
    c.action = inner->menuAction();
    c.built = true;
    c.want(true);
    return inner;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
  add(file, mnuOpen, u"Открыть", true, [this] { openLispFile(); });
  add(file, mnuSave, u"Сохранить", true, [this] { saveState(); });
  QMenu* edit = sub(file, mnuEditText, u"Редакт");
  add(edit, mnuIntEd, u"Встроенный редактор", true, [this] { showEditor(); });
  add(edit, mnuExtEd, u"Внешний редактор", true, [this] { runExternalEditor(); });
  add(file, mnuDesign, u"Дизайнер", true, [this] { openDesigner(); });
  add(file, mnuExit, u"Выйти", true, [this] { exitProgram(); });

  QMenu* actions = menuBar()->addMenu(QStringLiteral("Действия"));
  add(actions, mnuSCom, u"Стек команд", true, [this] { RecallCommand(); });
  QMenu* clear = sub(actions, mnuClear, u"Очистить");
  // Merely opening this submenu empties the clipboard, before an item is chosen, unless an
  // evaluation is running.
  connect(clear, &QMenu::aboutToShow, this, [this] { clearClipboard(); });
  add(clear, mnuClo, u"Область вывода", true, [this] { clearOutput(true); });
  add(clear, mnuCli, u"Область ввода", true, [this] { clearInput(); });
  QMenu* onOff = sub(actions, mnuOnOff, u"Вкл/Выкл");
  // Qt ticks a checkable item by itself; the switch sets its mark as its
  // own rules say, the same way when the toolbar calls it.
  auto addSwitch = [&](Command& c, const char16_t* caption, void (MainWindow::*run)()) {
    add(onOff, c, caption, true);
    c.action->setCheckable(true);
    connect(c.action, &QAction::triggered, this, [this, &c, run](bool ticked) {
      // Qt has flipped the mark before this runs. A switch that was off arrives with ticked true
      // and is put back to off, so run starts from the old state. setChecked does not emit
      // triggered, so the handler is not entered again.
      c.action->setChecked(!ticked);
      (this->*run)();
    });
  };
  addSwitch(mnuEcho, u"Эхо", &MainWindow::switchEcho);
  addSwitch(mnuStat, u"Статистика", &MainWindow::switchStatistics);
  addSwitch(mnuDump, u"Дампирование", &MainWindow::switchDump);
  addSwitch(mnuLog, u"Журнал", &MainWindow::switchJournal);
  // Sets the mark alone: setChecked emits no triggered, so switchEcho does not run.
  mnuEcho.action->setChecked(true);
  add(actions, mnuPattern, u"Вставить шаблон", true, [this] { insertPattern(); });
  QMenu* show = sub(actions, mnuShowA, u"Смотреть");
  add(show, mnuObj, u"Объекты", true, [this] { showObjects(); });
  add(show, mnuAsso, u"Переменные", true, [this] { showVariables(); });
  add(show, mnuShowDump, u"Дампы", true, [this] { showDumps(); });
  // Has to follow add, which ends by enabling the command; the same holds for mnuWindow and
  // mnuBreak below.
  mnuAsso.want(false);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("Инструменты"));
  add(tools, mnuWindow, u"Управление окнами", true, [this] { showWindowList(m_, this); });
  add(tools, mnuGC, u"Сборка мусора", true, [this] { garbageCollection(); });
  add(tools, mnuBreak, u"Прервать выполнение", true, [this] { breakEvaluation(); });
  add(tools, mnuDebug, u"Отладчик", true, [this] { runDebugger(); });
  add(tools, mnuMakeExe, u"Построить EXE-файл", true, [this] { makeExe(); });
  add(tools, mnuConfig, u"Конфигурация", true, [this] { showConfig(); });
  mnuWindow.want(false);
  mnuBreak.want(false);

  QMenu* help = menuBar()->addMenu(QStringLiteral("Справка"));
  add(help, mnuHelp, u"Помощь", true, [this] { openHelp(); });
  add(help, mnuAbout, u"О программе", true, [this] { showAbout(); });

  // Not part of the menu bar: showPopup opens it at the mouse. Its parent is the window, which
  // deletes it.
  mnuClip = new QMenu(QStringLiteral("Clip"), this);
  add(mnuClip, mnuCopy, u"Копировать", true, [this] { copySelection(); });
  add(mnuClip, mnuPaste, u"Вставить", true, [this] { paste(); });
  mnuClip->addSeparator();
  add(mnuClip, mnuClearclip, u"Очистить буфер обмена", true, [this] { clearClipboard(); });
  add(mnuClip, mnuCi, u"Очистить область ввода", true, [this] { clearInput(); });
  // Unlike the item in the Actions menu, this one passes false and leaves the colour of new output
  // alone.
  add(mnuClip, mnuCo, u"Очистить область вывода", true, [this] { clearOutput(false); });
  mnuClip->addSeparator();
  add(mnuClip, mnuFont, u"Шрифт", true, [this] { chooseBoxFont(); });
  add(mnuClip, mnuBackColor, u"Цвет фона", true, [this] { chooseBackColor(); });
  add(mnuClip, mnuForeColor, u"Цвет текста", true, [this] { chooseForeColor(); });
  mnuClip->addSeparator();
  add(mnuClip, mnuHScroll, u"Горизонтальная линейка", true, [this] { switchHScroll(); });
  // Qt flips this mark at a click too, but switchHScroll then sets it from the box's real wrap
  // mode, so the two cannot drift apart.
  mnuHScroll.action->setCheckable(true);
}

// ---- layout ----

bool MainWindow::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) Activate();
  return QMainWindow::event(e);
}

// Being shown the first time activates the window, with or without a
// window manager to say so.
void MainWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // exchange yields the old value, so Activate runs here at the first show alone. A WindowActivate
  // event may run it as well.
  if (!std::exchange(shown_, true)) Activate();
}

void MainWindow::Activate() {
  // Once flgCmdFile is set, activating the window no longer moves the boxes.
  if (!flgCmdFile) PlaceSplitter();
}

// The window ends through Exit only.
void MainWindow::closeEvent(QCloseEvent* e) { e->ignore(); }

// Observes without consuming: the event goes on to the base class in every case, so the frame
// still handles it itself.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched != frame) return QMainWindow::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::Resize: layoutBoxes(); break;
    case QEvent::MouseMove: splitterMove(static_cast<QMouseEvent*>(e)); break;
    case QEvent::MouseButtonRelease: PlaceSplitter(); break;
    default: break;
  }
  return QMainWindow::eventFilter(watched, e);
}

// Resize: the input box keeps its height, the output box takes every change.
void MainWindow::layoutBoxes() {
  // A minimized window has no useful size; laying out for it would spoil resHeight and lastHeight
  // for the return.
  if (isMinimized()) return;
  int margin = 2 * rtfRes->x();
  int fixed = std::accumulate(panelWidth.begin(), panelWidth.begin() + 5, 0);
  // The window's own share around the frame, such as title and menu bar. It converts between frame
  // sizes, used for the layout, and window sizes, used by resize and lastHeight.
  int chromeWidth = width() - frame->width(), chromeHeight = height() - frame->height();
  int innerWidth = frame->width(), innerHeight = frame->height();
  int lastPanel = innerWidth - margin - fixed;
  // With the five panels at 470 and no margin, a frame 729 wide leaves 259 for the last panel.
  // That is too little, so the width becomes 470 + 500 = 970 and the window is asked to grow.
  if (lastPanel <= MinLastPanel) {
    innerWidth = margin + fixed + MinLastPanel;
    lastPanel = MinLastPanel;
  }
  // The height taken by all but the output box: 48 + 7 + 89 + 7 + 25 = 176 with the design's
  // values, so a frame lower than 276 does not fit.
  int others = resTop + splitGap + inpHeight + statGap + statHeight;
  if (innerHeight - others < MinBox) {
    // Back to the last height that fitted; when even that does not, the
    // lowest height that does.
    innerHeight = lastHeight - chromeHeight;
    // This also covers the first layout, where lastHeight is still 0 and the height computed above
    // is no use.
    if (innerHeight - others < MinBox) innerHeight = others + MinBox;
  }
  QSize wanted(innerWidth + chromeWidth, innerHeight + chromeHeight);
  // Set back once this resize is over, so that it does not undo it.
  if (wanted != size()) QMetaObject::invokeMethod(this, [this, wanted] { resize(wanted); }, Qt::QueuedConnection);
  resHeight = innerHeight - others;
  int boxWidth = innerWidth - margin;
  Toolbar1->resize(innerWidth, ToolbarHeight);
  for (QWidget* w : {static_cast<QWidget*>(rtfRes), Picture1, static_cast<QWidget*>(rtfInp),
                     static_cast<QWidget*>(StatusBar1)})
    w->resize(boxWidth, w->height());
  StatusBar1->setPanelWidth(6, lastPanel);
  applyVertical();
  // Stored only after the corrections above, so it is a height that fits, counted for the window
  // and not the frame.
  lastHeight = innerHeight + chromeHeight;
  // The dump viewer covers both boxes and the gap between them. Moving the splitter shifts height
  // from one box to the other and leaves this sum alone.
  rtfTrace->setGeometry(rtfRes->x(), resTop, boxWidth, splitGap + inpHeight + resHeight);
  placeViews();
}

// Stacks output box, gap, input box, gap and status bar from the fields alone; widths are left as
// they are. A new height changes the scroll range, hence the scroll to the end.
void MainWindow::applyVertical() {
  rtfRes->setGeometry(rtfRes->x(), resTop, rtfRes->width(), resHeight);
  rtfInp->setGeometry(rtfInp->x(), resTop + resHeight + splitGap, rtfInp->width(), inpHeight);
  StatusBar1->setGeometry(StatusBar1->x(), resTop + resHeight + splitGap + inpHeight + statGap,
                          StatusBar1->width(), statHeight);
  showOutputEnd();
}

void MainWindow::splitterMove(QMouseEvent* e) {
  int y = int(e->position().y());
  bool inZone = resHeight + splitGap <= y && y <= resHeight + splitGap + inpHeight;
  frame->setCursor(inZone ? Qt::SizeVerCursor : Qt::ArrowCursor);
  // The bar follows the mouse only where both boxes keep more than MinBox. With the output box at
  // 48 and the input box ending at 577, that is y from 149 to 476.
  if ((e->buttons() & Qt::LeftButton) && y > rtfRes->y() + MinBox &&
      rtfInp->y() + rtfInp->height() - y > MinBox) {
    Picture1->move(Picture1->x(), y);
    Picture1->show();
    // The bar was created before the input box and would otherwise be drawn beneath it.
    Picture1->raise();
  }
}

// The splitter bar's top becomes the lower edge of the output box.
void MainWindow::PlaceSplitter() {
  if (isMinimized()) return;
  Picture1->hide();
  // What one box loses the other gains. With resTop 48, heights 433 and 89 and the bar dropped at
  // 400, d is 81 and the heights become 352 and 170.
  int d = resTop + resHeight - Picture1->y();
  resHeight -= d;
  inpHeight += d;
  int innerHeight = frame->height();
  // When one box would get too low it is set to MinBox and the other is worked out anew from the
  // frame's height, so the stack still fills the frame.
  if (resHeight < MinBox) {
    resHeight = MinBox;
    Picture1->move(Picture1->x(), resTop + MinBox);
    inpHeight = innerHeight - resTop - resHeight - splitGap - statGap - statHeight;
  } else if (inpHeight < MinBox) {
    inpHeight = MinBox;
    resHeight = innerHeight - resTop - inpHeight - splitGap - statGap - statHeight;
  }
  applyVertical();
  frame->setCursor(Qt::ArrowCursor);
}

// ---- status panels ----

void MainWindow::ShowP(int mode) {
  // These three counters are refreshed in every mode; the time and the switches change only with
  // mode 0.
  StatusBar1->setText(1, QStringLiteral("Ячеек: ") + decimal(m_.cellCount()));
  StatusBar1->setText(2, QStringLiteral("Атомов: ") + decimal(m_.atomCount()) + u'/' +
                             decimal(std::max(m_.globCount, 0)));
  StatusBar1->setText(3, QStringLiteral("Память: ") + decimal(GetMemUsageKB()) +
                             QStringLiteral(" Кб"));
  if (mode == 0) {
    QString seconds = QString::number(m_.lastEvalSeconds, 'f', 2);
    seconds.replace(u'.', QChar(m_.decimalSep));
    StatusBar1->setText(4, seconds + QStringLiteral(" сек."));
    StatusBar1->setText(6, switchLine());
  }
  fitPanels();
}

// The fixed panels widen to their texts; the window's least width follows.
void MainWindow::fitPanels() {
  bool widened = false;
  // Panels widen here but do not shrink again, so changing numbers do not make them jump. The last
  // panel is left out because layoutBoxes gives it the remaining width.
  for (int n = 1; n < StatusPanels::Count; ++n) {
    int needed = StatusBar1->widthFor(StatusBar1->text(n));
    if (needed <= panelWidth[n - 1]) continue;
    panelWidth[n - 1] = needed;
    StatusBar1->setPanelWidth(n, needed);
    widened = true;
  }
  // Wider panels leave less for the last one, so the layout runs again and may widen the window.
  if (widened) layoutBoxes();
}

QString MainWindow::switchLine() const {
  auto part = [](const char16_t* name, bool on) {
    return qs(name) + (on ? QStringLiteral("=Вкл ") : QStringLiteral("=Выкл "));
  };
  QString line = part(u"Журнал", m_.journal != nullptr) + part(u"Эхо", m_.echoFlag) +
                 part(u"Стат", m_.statFlag);
  // The dump state is read from the menu's mark, the other switches from the machine.
  if (!mnuDump.action->isChecked()) return line + QStringLiteral("Дамп=Выкл ");
  QString name = qs(m_.dump.fileName);
  // Names of 12 or more characters show just their end: "C:/tmp/trace.dmp" becomes
  // "...mp/trace.dmp", while "trace.dmp" stays whole.
  if (name.size() >= 12) name = QStringLiteral("...") + name.right(12);
  return line + QStringLiteral("Дамп=Вкл Файл=") + name;
}

void MainWindow::statusProgress(int32_t value) {
  // Made at the first step and dropped by endStatusProgress, so the next run of progress starts
  // with a fresh object. It draws in panel 4, where ShowP(0) puts the time.
  if (!progress_) progress_ = std::make_unique<clsProgBar>();
  progress_->value = value;
  progress_->ShowProgress(*StatusBar1, 4);
}

void MainWindow::endStatusProgress() { progress_.reset(); }

void MainWindow::showJournalSwitch(bool on) { mnuLog.action->setChecked(on); }

// DUMP* flips the mark, so that it can show the other state than the
// trace; switching the trace off clears it.
void MainWindow::showDumpSwitch(bool on) {
  // Asked for on, a clear mark gets set and a set mark gets cleared; asked for off, the mark ends
  // clear either way.
  mnuDump.action->setChecked(on && !mnuDump.action->isChecked());
}

// ---- the boxes ----

// While an evaluation keeps the box from being drawn, its output waits and
// goes in at the next pass over the events, or when the box is looked at
// first: the box lays out a changed paragraph whole, so a program printing
// thousands of pieces onto one line had that line laid out anew for each
// piece, a time growing with the square of the line. The waiting text is
// held to the box's size, which is all the box would keep of it.
void MainWindow::appendOutput(TextView text) {
  if (outputDrawn()) {
    writeOutput(text);
    return;
  }
  // One flush is queued for a whole batch: while text is waiting, a call is already on its way.
  if (pendingOutput_.empty())
    QMetaObject::invokeMethod(this, [this] { flushOutput(); }, Qt::QueuedConnection);
  pendingOutput_ += text;
  std::size_t cap = outputCap();
  // Cutting starts only past twice the cap and goes down to the cap, so the front is not shifted
  // for each small piece. With SZOUT 1, text waits up to 2048 characters before it is cut to its
  // last 1024.
  if (pendingOutput_.size() > 2 * cap) pendingOutput_.erase(0, pendingOutput_.size() - cap);
}

void MainWindow::flushOutput() {
  // The waiting text is taken out before it is written, so a second call in between cannot write
  // it twice. A queued call may find nothing left, after outputText or a clearing.
  if (!pendingOutput_.empty()) writeOutput(std::exchange(pendingOutput_, Text()));
}

std::size_t MainWindow::outputCap() const { return std::size_t(m_.settings.szOut) * 1024; }

// The box keeps its last SZOUT * 1024 characters. Text beyond that is cut
// before it reaches the box, which would otherwise lay out a long text only
// to throw it away.
void MainWindow::writeOutput(TextView text) {
  std::size_t cap = outputCap();
  QTextCursor end(rtfRes->document());
  // Text that fills the cap by itself replaces the whole document, as insertText overwrites the
  // selection. Shorter text is appended and capOutput trims the front: with a cap of 1024, 1000
  // characters plus 100 lose the oldest 76.
  if (text.size() >= cap) {
    end.select(QTextCursor::Document);
    text = text.substr(text.size() - cap);
  } else {
    end.movePosition(QTextCursor::End);
  }
  end.insertText(qs(text), outputFormat_);
  capOutput();
  showOutputEnd();
}

Text MainWindow::outputText() {
  // Waiting output belongs to the text as well, so it goes into the box before the box is read.
  flushOutput();
  return txt(rtfRes->toPlainText());
}

void MainWindow::replaceOutput(TextView text) {
  // Without this, older waiting output would still be written after the box was cleared.
  pendingOutput_.clear();
  rtfRes->clear();
  appendOutput(text);
}

void MainWindow::capOutput() {
  int cap = int(outputCap());
  // characterCount includes the document's closing paragraph mark, which is not text, hence the 1
  // taken off.
  int excess = rtfRes->document()->characterCount() - 1 - cap;
  if (excess <= 0) return;
  QTextCursor front(rtfRes->document());
  // A new cursor stands at position 0, so keeping the anchor there selects exactly the oldest
  // excess characters.
  front.setPosition(excess, QTextCursor::KeepAnchor);
  front.removeSelectedText();
}

// The newest output stays in sight, whatever the box was scrolled to.
void MainWindow::showOutputEnd() {
  QScrollBar* bar = rtfRes->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void MainWindow::styleBoxes(const BoxStyle& input, const BoxStyle& output) {
  // Stored before the box is cleared, since clearing can move the caret and so run
  // setTypingColour. Both boxes lose their text in this method.
  iForeColor = input.foreColor;
  styleBox(rtfInp, input);
  rtfInp->clear();
  setTypingColour();
  clearOutputBox(output);
}

void MainWindow::clearOutputBox(const BoxStyle& output) {
  oForeColor = output.foreColor;
  styleBox(rtfRes, output);
  // New output is inserted with its own format, so the palette's text colour would not reach it;
  // the format has to follow the style.
  outputFormat_.setForeground(qtColor(oForeColor));
  // Output printed before the clearing must not turn up after it.
  pendingOutput_.clear();
  rtfRes->setPlainText(QStringLiteral(" "));
}

void MainWindow::revealOutput() {
  // While the debugger's window is shown the focus is not taken away. frmDebug is null until that
  // window is first made.
  if (frmDebug && frmDebug->isVisible()) return;
  rtfRes->setFocus();
  SendKeysWsh(rtfRes, u"^{END}");
}

// ---- commands of the frame ----

void MainWindow::clearInput() {
  if (!m_.busyFlag) rtfInp->clear();
}

// The menu's command also gives new output the configured colour again.
void MainWindow::clearOutput(bool resetColour) {
  if (m_.busyFlag) return;
  // The waiting output goes too, or the next flush would bring it back. The box ends up truly
  // empty here, without the blank that clearOutputBox leaves.
  pendingOutput_.clear();
  rtfRes->clear();
  if (resetColour) outputFormat_.setForeground(qtColor(oForeColor));
}

void MainWindow::clearClipboard() {
  if (!m_.busyFlag) QApplication::clipboard()->clear();
}

void MainWindow::copySelection() {
  // copyBox is 0 until one of the boxes was pointed at or focused; there is no source to copy from
  // before that.
  if (m_.busyFlag || copyBox == 0) return;
  flushOutput();
  TextBox* box = copyBox > 0 ? rtfRes : rtfInp;
  // Qt separates the lines of a selection with U+2029, which other programs would not take for a
  // line break.
  QString text = box->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
  QApplication::clipboard()->clear();
  QApplication::clipboard()->setText(text);
}

void MainWindow::paste() {
  // Pasting goes into the input box whichever box the popup was opened on, as plain text,
  // replacing a selection there.
  if (!m_.busyFlag) rtfInp->insertPlainText(QApplication::clipboard()->text());
}

void MainWindow::showPopup(TextBox* box, QPoint at, bool pasteAllowed, bool scrolled) {
  mnuCopy.want(box->textCursor().hasSelection());
  mnuPaste.want(pasteAllowed);
  mnuHScroll.action->setChecked(scrolled);
  // popup returns at once, before an item is chosen, so the box has to be remembered for the
  // command that follows.
  popupBox = box;
  mnuClip->popup(box->viewport()->mapToGlobal(at));
}

// Flips the popup's box between wrapping its lines and scrolling sideways.
void MainWindow::switchHScroll() {
  if (!popupBox) return;
  // The new state is the opposite of the current one: a box that wraps now will scroll. The flag
  // stored at the end lets the focus handlers show the right mark later.
  bool scrolled = popupBox->lineWrapMode() == QPlainTextEdit::WidgetWidth;
  popupBox->setLineWrapMode(scrolled ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  mnuHScroll.action->setChecked(scrolled);
  (popupBox == rtfInp ? inpHScroll : resHScroll) = scrolled;
}

void MainWindow::openHelp() {
  if (m_.busyFlag) return;
  ShellErrMsg(*m_.host, ShellOpen(fromUtf8(shareFile("help/index.html").string())));
}

void MainWindow::exitProgram() {
  if (m_.busyFlag) return;
  m_.clearFlags();
  m_.topExpr = ReadExpr(m_, u"(Exit)");
  // Leaving is an ordinary evaluation of the Lisp call (Exit). The previous result is let go
  // first, and topExpr holds the expression while guardedEval works on the bare pointer.
  m_.topResult = nullptr;
  m_.topResult = guardedEval(m_, m_.topExpr.get());
}

}  // namespace ql
