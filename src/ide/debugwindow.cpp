/*
 * Builds the step debugger's window and its breakpoint, watch and evaluation dialogs, and passes
 * what the user does in them to the debugger. The functions, breakpoints, watches and run state
 * belong to the Debugger, and the dialogs' lists are filled from it, so a list row is also an
 * index into its vector. A toolbar command goes through clickButton to a debugger call or a
 * dialog, and wake then ends the Host's waiting pass; refresh and append bring the outcome back to
 * the screen. Two flags, filling_ and showingStart_, keep the window's own updates from returning
 * to the debugger as the user's edits.
 */
#include "ide/debugwindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

#include "core/debugger.h"
#include "gui/glyphs.h"
#include "gui/qthost.h"
#include "gui/units.h"
#include "ide/textbox.h"

namespace ql {

namespace {

const QColor Blue(0, 0, 255), Red(255, 0, 0), Black(0, 0, 0);

QFont boldFont(const char16_t* name, double points) {
  QFont f(fontFamily(name));
  f.setPointSizeF(points);
  f.setBold(true);
  return f;
}

void fixedDialog(QDialog* d, const char16_t* title, int width, int height) {
  d->setWindowTitle(qs(title));
  // CustomizeWindowHint drops the default decorations and only the title is asked for again, so
  // there is no close button; the dialogs carry their own buttons for that.
  d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  d->setFixedSize(toPixels(width), toPixels(height));
}

// A frame with a caption holding one control that fills it.
template <class W>
W* framed(QWidget* owner, const char16_t* caption, QRect place, QGroupBox** frame = nullptr) {
  auto* box = new QGroupBox(qs(caption), owner);
  box->setGeometry(place);
  auto* w = new W(box);
  // The control keeps 6 pixels free at the left, right and bottom and 18 at the top for the
  // caption, hence 12 off the width and 24 off the height: a frame of 200 by 100 holds a control
  // of 188 by 76.
  w->setGeometry(6, 18, place.width() - 12, place.height() - 24);
  if (frame) *frame = box;
  return w;
}

QPushButton* pictureButton(QWidget* owner, const char16_t* glyph, const char16_t* tip, QRect place) {
  auto* b = new QPushButton(owner);
  b->setIcon(glyphIcon(glyph));
  b->setToolTip(qs(tip));
  b->setGeometry(place);
  // In a QDialog push buttons are auto-default, and Enter in a line edit would also press one of
  // them; with this off, Enter in txtFunc does nothing but search.
  b->setAutoDefault(false);
  return b;
}

// Changes one role in a copy of the widget's palette, so colours set earlier for other roles
// survive: lblStatus gets its background and its text colour by two calls.
void paint(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(role, c);
  w->setPalette(p);
}

struct ToolButton {
  const char16_t* tip;  // nullptr: a separator
  const char16_t* glyph;
};
// A button's number is its place here counted from 1, and clickButton's cases and
// Debugger::buttons use the same numbers. The separators take up 4 and 8, so an entry added in the
// middle would shift the commands after it.
const ToolButton DebugButtons[9] = {
    {u"Задать точку останова при входе в функцию", u"●"},
    {u"Задать точку изменения значения символа", u"◉"},
    {u"Вычислить в текущем контексте", u"="},
    {nullptr, nullptr},
    {u"Шаг (Eval)", u"↓"},
    {u"Автоматическое выполнение", u"▶"},
    {u"Остановить выполнение", u"■"},
    {nullptr, nullptr},
    {u"Завершить", u"✕"},
};

}  // namespace

// ---- the breakpoint dialog ----

BreakpointDialog::BreakpointDialog(Machine& m, QWidget* owner) : QDialog(owner), m_(m) {
  fixedDialog(this, u"Точки прерывания", 8055, 4440);
  txtFunc = new QLineEdit(this);
  txtFunc->setGeometry(twipsRect(120, 180, 4455, 525));
  txtFunc->setFont(boldFont(u"Tahoma", 14.25));
  // Searches with the text as it stands at the moment of the click. The debugger leaves the match
  // in currentFunction, which serves directly as the row to select; without a match the selection
  // stays where it was.
  auto find = [this](bool next) {
    Text text = txt(txtFunc->text());
    bool found = next ? findFuncNext(m_, text) : FindFunc(m_, text);
    if (found) lstFunc->setCurrentRow(debuggerOf(m_).currentFunction);
  };
  connect(txtFunc, &QLineEdit::returnPressed, this, [find] { find(false); });
  connect(pictureButton(this, u"⌕", u"Искать с начала", twipsRect(4680, 120, 735, 645)),
          &QPushButton::clicked, this, [find] { find(false); });
  connect(pictureButton(this, u"»", u"Продолжить поиск", twipsRect(5520, 120, 735, 645)),
          &QPushButton::clicked, this, [find] { find(true); });
  connect(pictureButton(this, u"○", u"Сбросить все точки", twipsRect(6360, 120, 735, 645)),
          &QPushButton::clicked, this, [this] {
            // Clears the marks in the debugger first, then rebuilds the list from it, so that the
            // check boxes show what is really set.
            clearBreakpoints(m_);
            fill();
          });
  connect(pictureButton(this, u"✕", u"Закрыть", twipsRect(7200, 120, 735, 645)),
          &QPushButton::clicked, this, [this] { hide(); });
  lstFunc = framed<QListWidget>(this, u"Функции:", twipsRect(120, 840, 7815, 3495));
  lstFunc->setFont(boldFont(u"Courier New", 18));
  connect(lstFunc, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // Qt sends itemChanged for changes made by code too, so without the flag fill() would write
    // back into the vector it is reading. Its setFlags call alone would report a function as
    // unchecked before its mark had been shown.
    if (!filling_) setBreakpoint(m_, std::size_t(lstFunc->row(item)), item->checkState() == Qt::Checked);
  });
}

// Rows are added in the order of the debugger's functions, which both the search and setBreakpoint
// rely on; sorting the list would break that match.
void BreakpointDialog::fill() {
  filling_ = true;
  lstFunc->clear();
  for (const Debugger::Function& f : debuggerOf(m_).functions) {
    auto* item = new QListWidgetItem(qs(f.item), lstFunc);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(f.checked ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
}

// ---- the watch dialog ----

WatchDialog::WatchDialog(Machine& m, QWidget* owner) : QDialog(owner), m_(m) {
  fixedDialog(this, u"Наблюдение", 6135, 3870);
  Text1 = framed<QLineEdit>(this, u"Добавляемый символ:", twipsRect(120, 120, 2535, 735));
  Text1->setFont(boldFont(u"Courier New", 14.25));
  connect(pictureButton(this, u"+", u"Добавить", twipsRect(2760, 240, 735, 615)),
          &QPushButton::clicked, this, [this] { add(); });
  connect(pictureButton(this, u"−", u"Удалить", twipsRect(3600, 240, 735, 615)),
          &QPushButton::clicked, this, [this] {
            // currentRow is -1 when nothing is selected, and cast to size_t that would become a
            // huge index.
            if (lstSym->currentRow() >= 0) removeWatch(m_, std::size_t(lstSym->currentRow()));
            fill();
          });
  connect(pictureButton(this, u"∅", u"Удалить все", twipsRect(4440, 240, 735, 615)),
          &QPushButton::clicked, this, [this] {
            debuggerOf(m_).watches.clear();
            fill();
          });
  connect(pictureButton(this, u"✕", u"Закрыть", twipsRect(5280, 240, 735, 615)),
          &QPushButton::clicked, this, [this] { hide(); });
  lstSym = framed<QListWidget>(this, u"Список отслеживаемых переменных:",
                               twipsRect(120, 960, 5895, 2805));
  lstSym->setFont(boldFont(u"Courier New", 15.75));
}

void WatchDialog::fill() {
  lstSym->clear();
  for (const Text& w : debuggerOf(m_).watches) lstSym->addItem(qs(w));
}

// A symbol that addWatch turns down stays in the box, where the user can correct it; an accepted
// one is cleared and the list is rebuilt.
void WatchDialog::add() {
  if (!addWatch(m_, txt(Text1->text()))) return;
  Text1->clear();
  fill();
}

// ---- the evaluation window ----

EvalWindow::EvalWindow(Machine& m, QWidget* owner) : QDialog(owner), m_(m) {
  fixedDialog(this, u"Вычислить в текущем контексте", 7095, 4410);
  // Not modal, so the debugger window stays usable while expressions are evaluated; the other two
  // dialogs run through exec and block it.
  setModal(false);
  setFont(boldFont(u"Tahoma", 8.25));
  auto* bar = new QToolBar(this);
  bar->setGeometry(0, 0, width(), toPixels(660));
  const ToolButton tools[3] = {{u"Вычислить", u"="}, {u"Очистить", u"⌫"}, {u"Возврат", u"↩"}};
  // Numbers start from 1 to match button(n); element 0 of buttons_ stays null.
  for (int n = 1; n <= 3; ++n) {
    buttons_[n] = bar->addAction(glyphIcon(tools[n - 1].glyph), qs(tools[n - 1].tip));
    connect(buttons_[n], &QAction::triggered, this, [this, n] {
      if (n == 1) evaluate();
      else if (n == 2) rtfInp->clear(), rtfRes->clear();
      else hide();
    });
  }
  rtfInp = framed<TextBox>(this, u"Выражение", twipsRect(120, 720, 6855, 1455));
  rtfRes = framed<QPlainTextEdit>(this, u"Результат", twipsRect(120, 2280, 6855, 2055));
  connect(rtfInp, &QPlainTextEdit::textChanged, this,
          [this] { buttons_[1]->setEnabled(!rtfInp->document()->isEmpty()); });
}

void EvalWindow::evaluate() {
  // When EvalInContext gives nothing back, the previous result is left on the screen.
  if (auto printed = EvalInContext(m_, txt(rtfInp->toPlainText()))) rtfRes->setPlainText(qs(*printed));
}

// ---- the debugger window ----

DebugWindow::DebugWindow(Machine& m, QWidget* mainWindow) : m_(m), mainWindow_(mainWindow) {
  // The main window is not made the Qt parent; the pointer is kept just to hide and show it, so it
  // must outlive this window.
  fixedDialog(this, u"Отладка", 9240, 8340);
  setModal(false);
  setFont(boldFont(u"Tahoma", 8.25));
  Toolbar1 = new QToolBar(this);
  Toolbar1->setGeometry(twipsRect(120, 15, 4395, 630));
  for (int n = 1; n <= 9; ++n) {
    const ToolButton& b = DebugButtons[n - 1];
    // A separator leaves its element of buttons_ null, which is why clickButton and refresh test
    // the pointer first.
    if (!b.tip) {
      Toolbar1->addSeparator();
      continue;
    }
    buttons_[n] = Toolbar1->addAction(glyphIcon(b.glyph), qs(b.tip));
    connect(buttons_[n], &QAction::triggered, this, [this, n] { clickButton(n); });
  }
  auto* gauge = new QGroupBox(QStringLiteral("Стек EVAL:"), this);
  gauge->setGeometry(twipsRect(4680, 120, 1935, 495));
  lblEvSize = new QLabel(gauge);
  // Starts with no width and is stretched by showDepth. At its full 1695 it ends at 1815 in a
  // frame 1935 wide, leaving the same margin of 120 as on the left.
  lblEvSize->setGeometry(twipsRect(120, 240, 0, 135));
  // A label does not paint its background by itself; without this the blue of the gauge would not
  // appear.
  lblEvSize->setAutoFillBackground(true);
  paint(lblEvSize, QPalette::Window, Blue);
  auto* state = new QGroupBox(QStringLiteral("Состояние:"), this);
  state->setGeometry(twipsRect(6720, 120, 2415, 495));
  lblStatus = new QLabel(QStringLiteral("Ожидание"), state);
  lblStatus->setGeometry(6, 14, state->width() - 12, state->height() - 18);
  lblStatus->setAlignment(Qt::AlignCenter);
  lblStatus->setAutoFillBackground(true);
  lblStatus->setFont(boldFont(u"Tahoma", 9));
  paint(lblStatus, QPalette::Window, Qt::white);
  paint(lblStatus, QPalette::WindowText, Blue);
  rtfStart = framed<TextBox>(this, u"Стартовое S-выражение", twipsRect(120, 720, 9015, 2655));
  // Shift+Insert is handled here so that the clipboard enters as plain text. The modifiers must be
  // Shift alone; for other keys false leaves the box to treat them as usual.
  rtfStart->onKey = [this](QKeyEvent* e) {
    if (e->key() != Qt::Key_Insert || e->modifiers() != Qt::ShiftModifier) return false;
    rtfStart->insertPlainText(QApplication::clipboard()->text());
    return true;
  };
  connect(rtfStart, &QPlainTextEdit::textChanged, this, [this] {
    // The debugger hears of the user's edits alone: while refresh puts its own text into the box,
    // showingStart_ is set and the signal stops here.
    if (!showingStart_) dbgStartTextChanged(m_, txt(rtfStart->toPlainText()));
  });
  lstLex = framed<QListWidget>(this, u"Лексический контекст:", twipsRect(120, 3480, 4455, 2055));
  lstDyn = framed<QListWidget>(this, u"Глобальный контекст:", twipsRect(4680, 3480, 4455, 2055));
  for (QListWidget* l : {lstLex, lstDyn}) l->setFont(boldFont(u"Courier New", 11.25));
  rtfRes = framed<QPlainTextEdit>(this, u"Результаты:", twipsRect(120, 5640, 9015, 2655), &resultsFrame);
  rtfRes->setReadOnly(true);
  // The stops' prefixes are padded to one length: a fixed pitch lines their values up.
  rtfRes->setFont(boldFont(u"Courier New", 9));
}

DebugWindow::~DebugWindow() = default;

// Built at the first request and then kept, as are the other two dialogs. Each has this window as
// Qt parent and a unique_ptr as owner; that does not delete it twice, since members are destroyed
// before the QWidget base deletes its remaining children.
BreakpointDialog& DebugWindow::breakpoints() {
  if (!frmAddBrkPoint) frmAddBrkPoint = std::make_unique<BreakpointDialog>(m_, this);
  return *frmAddBrkPoint;
}

WatchDialog& DebugWindow::watches() {
  if (!frmAddSymWatch) frmAddSymWatch = std::make_unique<WatchDialog>(m_, this);
  return *frmAddSymWatch;
}

EvalWindow& DebugWindow::evaluation() {
  if (!frmEval) frmEval = std::make_unique<EvalWindow>(m_, this);
  return *frmEval;
}

// Can be called without a real click, so it checks for itself that the button exists and is
// enabled. The number must lie within 0 to 9, the bounds of buttons_.
void DebugWindow::clickButton(int n) {
  if (!buttons_[n] || !buttons_[n]->isEnabled()) return;
  switch (n) {
    case 1:
      breakpoints().fill();
      // exec returns once the dialog is hidden, so the wake() below comes after the user has
      // finished with the breakpoints; the watches work the same way.
      breakpoints().exec();
      break;
    case 2:
      watches().fill();
      watches().exec();
      break;
    case 3:
      evaluation().show();
      evaluation().raise();
      break;
    case 5: dbgStep(m_); break;
    case 6: dbgRun(m_); break;
    case 7: dbgStop(m_); break;
    case 9: dbgFinish(m_); break;
    default: break;
  }
  // Without this a waiting debugger would notice the command only when its current waiting pass
  // ended by itself.
  wake();
}

// Writes through a cursor of its own, so the user's caret and selection in the pane are not used
// for the insertion, then scrolls to the newest line. No line break is added: the text must bring
// its own.
void DebugWindow::append(TextView text) {
  QTextCursor end(rtfRes->document());
  end.movePosition(QTextCursor::End);
  end.insertText(qs(text));
  rtfRes->verticalScrollBar()->setValue(rtfRes->verticalScrollBar()->maximum());
}

// The debugger refreshes the window at every key typed into the start box
// and several times at each stop; a list is filled anew only when its items
// changed, as refilling thousands of globals' rows each time made every key
// and step wait for them.
void DebugWindow::showItems(QListWidget* list, std::vector<Text>& shown, const std::vector<Text>& items) {
  // The comparison is with the copy in shown, not with the widget, so the list must not be filled
  // anywhere else or the two would drift apart.
  if (items == shown) return;
  shown = items;
  list->clear();
  for (const Text& t : items) list->addItem(qs(t));
}

// Brings the whole window into line with the debugger's state: buttons, status, colours, context
// lists and the start box.
void DebugWindow::refresh(const Debugger& d) {
  for (int n = 1; n <= 9; ++n)
    if (buttons_[n]) buttons_[n]->setEnabled(d.buttons[n]);
  lblStatus->setText(d.running ? QStringLiteral("Выполнение") : QStringLiteral("Ожидание"));
  paint(lblStatus, QPalette::WindowText, d.running ? Red : Blue);
  paint(resultsFrame, QPalette::WindowText, d.stopped ? Red : Black);
  showItems(lstLex, shownLex_, d.lexItems);
  showItems(lstDyn, shownGlob_, d.globItems);
  showingStart_ = true;
  // Replacing the text would send the caret to the start and drop the undo history. As refresh
  // runs at every key typed here, the box is touched only when its text really differs.
  if (txt(rtfStart->toPlainText()) != d.startText) rtfStart->setPlainText(qs(d.startText));
  rtfStart->setReadOnly(!d.startEditable);
  paint(rtfStart, QPalette::Base, d.startEditable ? QColor(Qt::white) : QColor(150, 150, 150));
  // Lowered before the events are processed, because a key handled in the next line must reach the
  // debugger as a real edit.
  showingStart_ = false;
  // Lets the window repaint while the evaluation holds the event loop. Clicks and keys are
  // delivered here too, so a command may run before refresh returns.
  QCoreApplication::processEvents();
}

void DebugWindow::open(bool shown) {
  if (shown) {
    // Each opening starts with an empty results pane and the gauge at zero.
    rtfRes->clear();
    lblEvSize->resize(0, lblEvSize->height());
    mainWindow_->hide();
    show();
    raise();
    return;
  }
  // A dialog that was never asked for is a null pointer and is passed over; hiding one that is
  // running in exec also ends its loop.
  for (QDialog* d : {static_cast<QDialog*>(frmAddBrkPoint.get()),
                     static_cast<QDialog*>(frmAddSymWatch.get()), static_cast<QDialog*>(frmEval.get())})
    if (d) d->hide();
  hide();
  // When the program is already on its way out, the main window must not flash up again.
  if (!m_.host->exitRequested()) mainWindow_->show();
}

// Only a QtHost has a waiting pass to end; under another Host the cast gives null and nothing
// happens.
void DebugWindow::wake() {
  if (auto* host = dynamic_cast<QtHost*>(m_.host)) host->endWaitPass();
}

void DebugWindow::showDepth(int depth) {
  // A depth of 6000 fills the gauge's 1695 units, and 3000 gives 847. The divisor is a double
  // because integer division would yield 0 for every depth below 6000.
  lblEvSize->resize(toPixels(int(depth / 6000.0 * 1695)), lblEvSize->height());
  QCoreApplication::processEvents();
}

// Closes through its own commands only.
void DebugWindow::closeEvent(QCloseEvent* e) { e->ignore(); }

// Hiding the window by a way other than its buttons also has to release a hook that waits for a
// command.
void DebugWindow::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  wake();
}

}  // namespace ql
