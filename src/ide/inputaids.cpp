// The input box's aids: the marking of a bracket pair next to the caret,
// the typing colour, plain-text pasting with Shift+Insert, the mouse and
// focus events that keep the popup's marks, and the READ line laid over
// the input box while the READ builtin waits for it.
#include "ide/inputaids.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "core/host.h"
#include "gui/probe.h"
#include "gui/units.h"
#include "ide/mainwindow.h"
#include "ide/textbox.h"

namespace ql {

std::optional<std::pair<int, int>> bracketSpan(QStringView text, int caret) {
  if (caret <= 0 || caret > text.size()) return std::nullopt;
  QChar bracket = text[caret - 1];
  if (bracket != u'(' && bracket != u')') return std::nullopt;
  // ")" counts up and "(" down in both directions, so the bracket itself
  // starts the balance at 1 or -1 and its partner brings it back to 0.
  bool backwards = bracket == u')';
  int step = backwards ? -1 : 1, end = backwards ? 0 : int(text.size()) + 1;
  bool quoted = false;
  int balance = 0;
  for (int i = caret; i != end; i += step) {
    QChar c = text[i - 1];
    if (c == u'"') quoted = !quoted;
    if (quoted) continue;
    if (c == u')') ++balance;
    if (c == u'(') --balance;
    if (balance == 0) return backwards ? std::pair(i, caret) : std::pair(caret, i);
  }
  return std::nullopt;
}

// ---- the input box ----

void MainWindow::markBrackets() {
  QTextCursor caret = rtfInp->textCursor();
  auto span = bracketSpan(rtfInp->toPlainText(), caret.position());
  if (!span) return;
  int32_t colour = ProbeSelColor(rtfInp->viewport(), inpMouseX, inpMouseY, iForeColor);
  if (colour != -1) {
    QTextCursor marked(rtfInp->document());
    marked.setPosition(span->first - 1);
    marked.setPosition(span->second, QTextCursor::KeepAnchor);
    QTextCharFormat paint;
    paint.setForeground(qtColor(colour));
    marked.mergeCharFormat(paint);
  }
  setTypingColour();
}

// Text typed after a marked span is not coloured like it.
void MainWindow::setTypingColour() {
  QTextCharFormat typing;
  typing.setForeground(qtColor(iForeColor));
  rtfInp->mergeCurrentCharFormat(typing);
}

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
// through either way, so an open line simply goes on on the next one.
bool MainWindow::readKeyPress(const QKeyEvent* e) {
  bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
               !(e->modifiers() & Qt::ControlModifier);  // Ctrl+Enter types a line feed
  Text typed = txt(rtfRead->toPlainText());
  if (enter && readBoxComplete(typed)) readText = std::move(typed);
  return false;
}

}  // namespace ql
