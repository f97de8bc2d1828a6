// The toolbar's buttons and the view modes' flips of the commands.
#include <QAction>
#include <QToolBar>

#include "designer/frame.h"
#include "ide/ide_test.h"

namespace ql {

// Checks which toolbar buttons and menu commands are on at the start and how ToggleViewMode
// changes them. A call with 1, 2 or 3 flips a set of commands and a second call with the same
// number flips them again, so most tests call it in pairs and look at the state in between. The
// tests read both wanted and enabled(), on the button and often on the menu command that goes with
// it.
class ToolbarTest : public QObject {
  Q_OBJECT

 private slots:
  void buttonsAsDesigned() {
    Ide ide;
    QList<QAction*> actions = ide.window.Toolbar1->actions();
    QCOMPARE(actions.size(), MainWindow::ButtonCount);
    // Button numbers start at 1 and the action list at 0, so actions[17] is button 18. A separator
    // takes up a number like a button, but its action is null.
    for (int n : {4, 13, 17, 21, 24}) {
      QVERIFY(actions[n - 1]->isSeparator());
      QVERIFY(!ide.window.button(n).action);
    }
    QCOMPARE(actions[17]->toolTip(), QStringLiteral("Прервать выполнение"));
    QCOMPARE(actions[26]->toolTip(), QStringLiteral("Выход"));
    for (int n : {5, 16, 18, 20}) QVERIFY(!ide.window.button(n).wanted);
    for (int n : {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 14, 15, 19, 23, 26, 27})
      QVERIFY(ide.window.button(n).enabled());
  }

  // Button 3 and the menu's "Дизайнер" swap the main window for the
  // designer; its Close command brings the main window back.
  void theDesignerTakesThePlaceOfTheWindow() {
    Ide ide;
    ide.window.show();
    for (QAction* command : {ide.window.button(3).action, ide.window.mnuDesign.action}) {
      command->trigger();
      QVERIFY(!ide.window.isVisible());
      design::DesignerFrame* frame = nullptr;
      // trigger() returns nothing, so the designer is sought among the top-level windows. The
      // visibility test passes over a closed frame that still exists.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<design::DesignerFrame*>(w); f && f->isVisible()) frame = f;
      QVERIFY(frame);
      QCOMPARE(design::designerState().model.dlgName, Text(u"_Dlg_"));
      frame->Close();
      QVERIFY(ide.window.isVisible());
      // Deletions asked for with deleteLater() wait for an event loop, which this test does not
      // run. Delivering them here keeps the first round's leftovers out of the second.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  void disabledButtonsLookDisabled() {
    Ide ide;
    for (int n = 1; n <= MainWindow::ButtonCount; ++n) {
      QAction* a = ide.window.button(n).action;
      if (!a) continue;
      QImage normal = a->icon().pixmap(24, 24, QIcon::Normal).toImage();
      QImage disabled = a->icon().pixmap(24, 24, QIcon::Disabled).toImage();
      QVERIFY2(normal != disabled, qPrintable(a->toolTip()));
    }
  }

  void separatorPositionsDoNothing() {
    Ide ide;
    ide.window.rtfInp->setPlainText("typed");
    QString before = ide.output();
    for (int n : {4, 13, 17, 21, 24}) ide.window.clickButton(n);
    QCOMPARE(ide.input(), QStringLiteral("typed"));
    QCOMPARE(ide.output(), before);
  }

  void objectViewDisablesExitMenuOnly() {
    Ide ide;
    MainWindow& w = ide.window;
    w.ToggleViewMode(1);
    QVERIFY(!w.mnuExit.enabled());
    // The exit button stays on while the menu's exit goes off; modes 2 and 3 below leave the
    // menu's exit on too.
    QVERIFY(w.button(27).enabled());
    QVERIFY(!w.button(7).enabled() && !w.button(8).enabled() && !w.mnuClear.enabled());
    QVERIFY(w.mnuObj.wanted && w.button(15).wanted);  // the view's own commands stay
    w.ToggleViewMode(1);
    QVERIFY(w.mnuExit.enabled() && w.button(7).enabled() && w.mnuClear.enabled());
    for (int mode : {2, 3}) {
      w.ToggleViewMode(mode);
      QVERIFY(w.mnuExit.enabled());
      w.ToggleViewMode(mode);
    }
  }

  void dumpViewerKeepsItsOwnCommands() {
    Ide ide;
    MainWindow& w = ide.window;
    w.ToggleViewMode(3);
    QVERIFY(w.button(12).wanted && w.mnuShowDump.wanted);
    QVERIFY(!w.button(15).wanted && !w.mnuObj.wanted);
    w.ToggleViewMode(3);
    QVERIFY(w.button(15).wanted && w.mnuObj.wanted);
  }

  void recallButtonFlipsOnlyWithHistory() {
    Ide ide;
    MainWindow& w = ide.window;
    w.ToggleViewMode(2);
    // A plain flip would turn the button on here, since it started off; with no history it has to
    // stay off.
    QVERIFY(!w.button(5).enabled());
    w.ToggleViewMode(2);
    QVERIFY(!w.button(5).enabled());
    ide.enter("(CAR '(1))");
    QVERIFY(w.button(5).enabled());
    w.ToggleViewMode(2);
    QVERIFY(!w.button(5).enabled());
    w.ToggleViewMode(2);
    QVERIFY(w.button(5).enabled());
  }

  void missingStubFlipsTheBuilderOnWhileAViewShows() {
    Ide ide;
    MainWindow& w = ide.window;
    QVERIFY(!w.button(22).wanted && !w.mnuMakeExe.wanted);
    w.ToggleViewMode(1);
    QVERIFY(w.button(22).wanted && w.mnuMakeExe.wanted);
    w.clickButton(22);  // still no stub: the command goes grey again
    QVERIFY(!w.button(22).wanted && !w.mnuMakeExe.wanted);
    // The flip inverts the present state and does not restore an earlier one. The button goes from
    // off to on with the view, off after the click, on when the view closes and off when it opens
    // again.
    w.ToggleViewMode(1);
    QVERIFY(w.button(22).wanted);
    w.ToggleViewMode(1);
    QVERIFY(!w.button(22).wanted);
  }

  void otherModesDoNothing() {
    Ide ide;
    MainWindow& w = ide.window;
    // Numbers outside 1 to 3 have to leave the commands as they were.
    for (int mode : {0, 4, -1}) w.ToggleViewMode(mode);
    QVERIFY(w.mnuExit.enabled() && w.button(7).enabled() && w.button(1).wanted);
  }
};

static RegisterTest<ToolbarTest> toolbarTests;

}  // namespace ql

#include "toolbar_test.moc"
