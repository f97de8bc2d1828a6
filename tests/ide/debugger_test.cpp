// The debugger's windows on the real widgets: the clicks are scheduled by a
// timer before the command that enters the nested wait.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include "core/debugger.h"
#include "ide/debugwindow.h"
#include "ide/ide_test.h"

namespace ql {

namespace {

// Clicks the debugger's buttons in turn whenever the next one is enabled.
struct Clicker {
  Clicker(Ide& ide, std::vector<int> buttons) : ide(ide), buttons(std::move(buttons)) {
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    timer.start();
  }
  void tick() {
    if (next >= buttons.size() || !ide.window.frmDebug || !ide.window.frmDebug->isVisible()) return;
    QAction* b = ide.window.frmDebug->button(buttons[next]);
    if (!b->isEnabled()) return;
    ++next;
    // A timer does not fire again while its own handler runs, and the click
    // may enter a wait: the click gets a timer of its own.
    QTimer::singleShot(0, b, [b] { b->trigger(); });
  }
  Ide& ide;
  std::vector<int> buttons;
  std::size_t next = 0;
  QTimer timer;
};

}  // namespace

class DebuggerTest : public QObject {
  Q_OBJECT

 private slots:
  void steppingShowsEveryEvaluation() {
    Ide ide;
    Clicker clicks(ide, {5, 5, 5, 5, 5});
    ide.enter("(DEBUG (CAR (QUOTE (1 2))))");
    QString pane = ide.window.frmDebug->rtfRes->toPlainText();
    QStringList expected{"Вызов EVAL (CAR (QUOTE (1 2)))", "Вызов EVAL (QUOTE (1 2))",
                         "Возврат из EVAL. Результат: (1 2)", "Возврат из EVAL. Результат: 1"};
    qsizetype from = 0;
    for (const QString& line : expected) {
      qsizetype at = pane.indexOf(line, from);
      QVERIFY2(at >= 0, qPrintable(line));
      from = at + line.size();
    }
    QVERIFY(pane.endsWith("\n1\n"));
    QCOMPARE(qs(ide.host.messages.back()),
             QStringLiteral("Вычисление закончено. Выйти из отладчика (Да/Нет)?"));
    QVERIFY(ide.output().contains("==> 1"));
    QVERIFY(!ide.window.frmDebug->isVisible());
    QVERIFY(ide.window.isVisible());
  }

  void debuggerCommandWaitsForAStartExpression() {
    Ide ide;
    QTimer::singleShot(50, &ide.window, [&] {
      DebugWindow& w = *ide.window.frmDebug;
      QVERIFY(!w.button(5)->isEnabled() && !w.button(6)->isEnabled());
      QVERIFY(!w.rtfStart->isReadOnly());
      w.rtfStart->setPlainText("(+ 1 2)");
      QVERIFY(w.button(5)->isEnabled() && w.button(6)->isEnabled());
      w.button(6)->trigger();  // runs, and Yes leaves
    });
    ide.window.clickButton(19);
    QVERIFY(ide.output().endsWith("==> 3\n\n"));
    QVERIFY(ide.window.frmDebug->rtfRes->toPlainText().endsWith("\n3\n"));
  }

  void breakpointDialogSetsTheBit() {
    Ide ide;
    ide.enter("(DEFUN FACT (N) (IF (< N 2) 1 (* N (FACT (- N 1)))))");
    QTimer::singleShot(50, &ide.window, [&] {
      DebugWindow& w = *ide.window.frmDebug;
      QTimer::singleShot(50, &w, [&] {
        BreakpointDialog& b = *w.frmAddBrkPoint;
        b.txtFunc->setText("FACT");
        QTest::keyClick(b.txtFunc, Qt::Key_Return);
        QListWidgetItem* item = b.lstFunc->currentItem();
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("(EXPR)  fact"));
        item->setCheckState(Qt::Checked);
        QVERIFY(ide.m.objList.find(u"FACT")->tag & Tag::Breakpoint);
        b.hide();
      });
      w.button(1)->trigger();
      w.button(9)->trigger();  // finish: no run, the window closes
    });
    ide.window.clickButton(19);
    QVERIFY(!(ide.m.objList.find(u"FACT")->tag & Tag::Breakpoint));
    QVERIFY(ide.output().endsWith("==> NIL\n\n"));
  }
};

static RegisterTest<DebuggerTest> registered;

}  // namespace ql

#include "debugger_test.moc"
