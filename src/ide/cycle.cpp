// The window's side of the read-eval-print cycle: Enter in the input box
// submits a balanced input to the engine's cycle, which the window wraps
// with its own steps — the bracket messages in panel 6, the history, the
// locked and frozen boxes, the hourglass and Break while the evaluation
// runs, the focus and the scrolling afterwards.
#include <QApplication>
#include <QKeyEvent>
#include <algorithm>

#include "gui/shell.h"
#include "gui/units.h"
#include "ide/mainwindow.h"
#include "ide/textbox.h"
#include "session/toplevel.h"
#include "startup/image.h"
#include "startup/reset.h"

namespace ql {

namespace {

// True when no character of the text has a code above 32.
bool IsBlankText(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32; });
}

// The character code a key types, 0 for keys that type none.
int keyAscii(const QKeyEvent* e) {
  bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return ctrl ? 10 : 13;
  if (e->key() == Qt::Key_Backspace && ctrl) return 127;
  return e->text().isEmpty() ? 0 : e->text()[0].unicode();
}

}  // namespace

bool MainWindow::inputKeyPress(QKeyEvent* e) {
  int code = keyAscii(e);
  if (code == 0) return false;
  if (cycleRunning_) return true;  // type-ahead while an evaluation pumps goes nowhere
  ShowP(0);
  if (code == 127) {
    RecallCommand();
    m_.busyFlag = false;
    return true;
  }
  if (code != 13) {
    m_.busyFlag = false;
    return false;
  }
  return submitInput();
}

// Enter: true when the key is consumed, false when it makes a line break.
bool MainWindow::submitInput() {
  QString raw = rtfInp->toPlainText();
  if (!IsBlankText(raw.mid(rtfInp->textCursor().position()))) {
    m_.host->pump();
    m_.brkFlag = m_.stopFlag = false;
    button(5).want(history.count() > 0);
    m_.busyFlag = false;
    setBreakEnabled(false);
    return false;
  }
  InputScan scan = scanInput(txt(raw));
  m_.busyFlag = false;
  switch (scan.kind) {
    case InputScan::EarlyClose: {
      StatusBar1->setText(6, QStringLiteral("Закрывающая скобка стоит раньше открывающей"));
      QTextCursor at = rtfInp->textCursor();
      at.setPosition(int(scan.closeAt));
      at.setPosition(std::min(int(scan.closeAt) + 1, int(raw.size())), QTextCursor::KeepAnchor);
      rtfInp->setTextCursor(at);
      QApplication::beep();
      return true;
    }
    case InputScan::Unbalanced:
      StatusBar1->setText(6, QStringLiteral("Не сбалансированы скобки S-выражения"));
      QApplication::beep();
      return false;
    case InputScan::Empty: return false;
    case InputScan::Complete: break;
  }
  history.add(txt(raw));
  // A command recognised by its text reads nothing, so the recall goes on.
  if (!isRestartInput(txt(raw)) && !isReadImageInput(txt(raw))) history.restart();
  cycleRunning_ = true;
  evaluated_ = false;
  runCycle(m_, txt(raw), scan.readerText);
  if (evaluated_) {
    finishEvaluation();
  } else {  // a read error, shown with the input, or (RESTART)
    ShowP(0);
    rtfInp->clear();
    button(16).want(m_.globCount > 0);
    rtfInp->setFocus();
    SendKeysWsh(rtfInp, u"{PGUP}");
    m_.host->pump();
    m_.busyFlag = false;
  }
  cycleRunning_ = false;
  return true;
}

// The window's part of preparing an evaluation.
void MainWindow::beginEvaluation() {
  evaluated_ = true;
  setBreakEnabled(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_.host->pump();
  rtfInp->setReadOnly(true);
  rtfRes->setReadOnly(true);  // nothing typed meanwhile joins the transcript
  freezeBoxes(true);
  rtfInp->clear();
  m_.host->pump();
}

void MainWindow::finishEvaluation() {
  flushOutput();
  button(16).want(m_.globCount > 0);
  mnuAsso.want(m_.globCount > 0);
  rtfRes->setFocus();
  rtfRes->moveCursor(QTextCursor::End);
  m_.host->pump();
  ShowP(0);
  QApplication::restoreOverrideCursor();
  freezeBoxes(false);
  rtfRes->setReadOnly(false);
  rtfInp->setReadOnly(false);
  rtfInp->setFocus();
  SendKeysWsh(rtfInp, u"{PGUP}");
  m_.noteText.clear();
  m_.errText.clear();
  m_.host->pump();
  m_.brkFlag = m_.stopFlag = false;
  button(5).want(history.count() > 0);
  m_.busyFlag = false;
  setBreakEnabled(false);
}

// Only the boxes are frozen, so that Break shows and works meanwhile; a
// dialog's wait thaws them, so that the user sees its handlers' output.
void MainWindow::freezeBoxes(bool frozen) {
  boxesFrozen_ = frozen;
  if (outputDrawn()) flushOutput();
  rtfRes->setUpdatesEnabled(outputDrawn());
  rtfInp->setUpdatesEnabled(outputDrawn());
}

void MainWindow::dialogWaits(bool begins) {
  dialogWaits_ += begins ? 1 : -1;
  freezeBoxes(boxesFrozen_);
}

void MainWindow::setBreakEnabled(bool on) {
  button(18).want(on);
  mnuBreak.want(on);
}

void MainWindow::breakEvaluation() {
  m_.busyFlag = false;
  m_.brkFlag = true;
  m_.host->hideProgress();
}

void MainWindow::RecallCommand() {
  if (history.count() == 0) {
    QApplication::beep();
    return;
  }
  rtfInp->setPlainText(qs(history.recall()));
  rtfInp->moveCursor(QTextCursor::End);
}

}  // namespace ql
