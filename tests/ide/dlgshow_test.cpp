// A run-time dialog shown from the input box: while DLGSHOW waits, what its
// handlers print shows in the output box as the user presses the dialog's
// buttons.
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "ide/ide_test.h"

namespace ql {

namespace {

// The shown button with this caption.
QPushButton* buttonCaptioned(const QString& caption) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* b = qobject_cast<QPushButton*>(w); b && b->isVisible() && b->text() == caption) return b;
  return nullptr;
}

// A click as the window system delivers it: pressed and released at the
// control's centre on the dialog's own window.
void clickOnWindow(QWidget* control) {
  QWidget* window = control->window();
  QPoint at = control->mapTo(window, control->rect().center());
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
}

// The output box as the screen shows it.
QImage onScreen(QWidget* box) {
  QCoreApplication::processEvents();
  QPoint corner = box->mapTo(box->window(), QPoint(0, 0));
  return box->screen()
      ->grabWindow(box->window()->winId(), corner.x(), corner.y(), box->width(), box->height())
      .toImage();
}

}  // namespace

class DlgShowTest : public QObject {
  Q_OBJECT

 private slots:
  void handlersOutputShowsWhileTheDialogWaits() {
    Ide ide;
    for (const char* line : {"(DLGCREATE 'D 300 160 \"Live\")",
                             "(DLGADDCONTROL 'D 'B 5 20 20 120 30 NIL \"Print\" 0)",
                             "(DLGADDCONTROL 'D 'H 5 20 70 120 30 NIL \"Hide\" 0)",
                             "(DEFUN ONPRESS () (PRINTLINE \"pressed-now\"))",
                             "(DEFUN BYE () (DLGHIDE 'D))", "(DLGSETEVENT 'B 'ONPRESS)",
                             "(DLGSETEVENT 'H 'BYE)"})
      ide.enter(line);
    QImage before, after;
    QString seen;
    bool dialogUp = false;
    QTimer::singleShot(300, [&] {
      before = onScreen(ide.window.rtfRes);
      if (QPushButton* print = buttonCaptioned("Print")) clickOnWindow(print);
    });
    QTimer::singleShot(700, [&] {
      after = onScreen(ide.window.rtfRes);
      seen = ide.output();
      QPushButton* hide = buttonCaptioned("Hide");
      dialogUp = hide != nullptr;
      if (hide) clickOnWindow(hide);
    });
    Watchdog dog(20, "DLGSHOW still waits after Hide was pressed");
    ide.enter("(PROGN (DLGSHOW 'D) (PRINTLINE 'AFTER))");
    QVERIFY(dialogUp);
    QVERIFY2(seen.endsWith("\"pressed-now\"\n"), qPrintable(seen));
    QVERIFY2(before != after, "the output box was not drawn anew while the dialog waited");
    QVERIFY(ide.output().endsWith("\"pressed-now\"\nAFTER\n\n==> AFTER\n"));
  }
};

static RegisterTest<DlgShowTest> dlgShowTests;

}  // namespace ql

#include "dlgshow_test.moc"
