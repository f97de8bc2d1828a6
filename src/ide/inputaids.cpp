// The input box's aids: the marking of a bracket pair next to the caret,
// the typing colour, plain-text pasting with Shift+Insert, the mouse and
// focus events that keep the popup's marks, and the READ line laid over
// the input box while the READ builtin waits for it.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <cmath>

#include "core/host.h"
#include "gui/brackets.h"
#include "gui/units.h"
#include "ide/mainwindow.h"
#include "ide/textbox.h"

namespace ql {

// ---- the input box ----

void MainWindow::markBrackets() { markBracketPair(rtfInp, inpMouseX, inpMouseY, iForeColor); }

void MainWindow::setTypingColour() { ql::setTypingColour(rtfInp, iForeColor); }

// Shift+Insert pastes the clipboard's plain text, never its formatting.
bool MainWindow::pastePlain(const QKeyEvent* e) {
  if (e->key() != Qt::Key_Insert || e->modifiers() != Qt::ShiftModifier) return false;
  rtfInp->insertPlainText(QApplication::clipboard()->text());
  return true;
}

void MainWindow::inputMouseMove(QPoint at) {
  inpMouseX = toTwips(at.x());
  inpMouseY = toTwips(at.y());
  frame->setCursor(Qt::ArrowCursor);
  mnuHScroll.action->setChecked(inpHScroll);
}

// ---- the READ line ----

void MainWindow::showReadBox(bool shown) {
  if (shown) {
    rtfRead->setFont(rtfInp->font());
    rtfRead->setGeometry(rtfInp->geometry());
    Shape1->setGeometry(rtfRead->geometry().adjusted(-ReadFrame, -ReadFrame, ReadFrame, ReadFrame));
    rtfInp->hide();
    Shape1->show();
    rtfRead->show();
    Shape1->raise();
    rtfRead->raise();
    rtfRead->setFocus();
    return;
  }
  readText.clear();
  rtfRead->clear();
  rtfRead->hide();
  Shape1->hide();
  rtfInp->show();
}

bool MainWindow::takeReadText(Text& text) {
  if (readText.empty()) return false;
  text = std::exchange(readText, Text());
  return true;
}

// Enter hands the line over once its brackets balance; the key goes
// through either way, so an open line simply goes on on the next one. The
// line is read at Enter only, not copied at every key typed into it.
bool MainWindow::readKeyPress(const QKeyEvent* e) {
  bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
               !(e->modifiers() & Qt::ControlModifier);  // Ctrl+Enter types a line feed
  if (!enter) return false;
  Text typed = txt(rtfRead->toPlainText());
  if (readBoxComplete(typed)) readText = std::move(typed);
  return false;
}

}  // namespace ql
