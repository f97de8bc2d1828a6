// The debugger's windows on the real widgets: the clicks are scheduled by a
// timer before the command that enters the nested wait.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include "core/debugger.h"
#include "ide/debugwindow.h"
#include "ide/ide_test.h"
#include "support/timing.h"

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

// Steps taken in turn from a timer, each once its condition holds; the
// step gets a timer of its own, since it may enter a wait.
struct Steps {
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  explicit Steps(std::vector<Step> steps) : steps(std::move(steps)) {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (next >= this->steps.size() || !this->steps[next].ready()) return;
      QTimer::singleShot(0, &timer, this->steps[next++].act);
    });
    timer.start();
  }
  bool done() const { return next == steps.size(); }
  std::vector<Step> steps;
  std::size_t next = 0;
  QTimer timer;
};

// The debugger window is up with its button n enabled.
std::function<bool()> canPress(Ide& ide, int n) {
  return [&ide, n] {
    DebugWindow* w = ide.window.frmDebug.get();
    return w && w->isVisible() && w->button(n)->isEnabled();
  };
}

std::function<void()> press(Ide& ide, int n) {
  return [&ide, n] { pressButton(ide.window.frmDebug->button(n)); };
}

// Types the text into the evaluation window and presses its button 1.
std::function<void()> evaluate(Ide& ide, const char* text) {
  return [&ide, text] {
    EvalWindow& e = ide.window.frmDebug->evaluation();
    e.rtfInp->clear();
    QTest::keyClicks(e.rtfInp, text);
    pressButton(e.button(1));
  };
}

std::function<bool()> evaluationShown(Ide& ide) {
  return [&ide] { return ide.window.frmDebug->evaluation().isVisible(); };
}

// The process's resident memory in kB.
long residentKb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return 0;
}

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

  // Keys typed into the start box leave the context lists as they are: with
  // eight times as many globals they take no longer. With the globals'
  // list filled anew at every key, they took eight times as long.
  void keysTypedIntoTheStartBoxRefillNoList() {
    auto typing = [](int globals) {
      Ide ide;
      ide.m.echoFlag = false;
      ide.enter(QStringLiteral("(DOTIMES (I %1) (SET (IMPLODE (LIST 'V I)) I))").arg(globals));
      std::chrono::steady_clock::duration time{};
      int listed = 0;
      QTimer::singleShot(50, &ide.window, [&] {
        DebugWindow& w = *ide.window.frmDebug;
        w.rtfStart->setFocus();
        time = testing::fastestOf(3, [&] {
          w.rtfStart->clear();
          return testing::timeOf([&] { QTest::keyClicks(w.rtfStart, "(+ 1 2)"); });
        });
        listed = w.lstDyn->count();
        w.button(6)->trigger();  // runs, and Yes leaves
      });
      ide.window.clickButton(19);
      return std::pair(time, listed);
    };
    auto [few, fewListed] = typing(1000);
    auto [many, manyListed] = typing(8000);
    QVERIFY2(fewListed >= 1000 && manyListed >= 8000, qPrintable(QString("%1, %2").arg(fewListed).arg(manyListed)));
    QVERIFY2(many < 2 * few + std::chrono::milliseconds(20),
             qPrintable(QString("%1 ms, %2 ms").arg(few.count() / 1e6).arg(many.count() / 1e6)));
  }

  // EXIT in a run and EXIT typed into the evaluation window while a run is
  // stopped: the waits end at once, the windows go, memory stays flat.
  void exitInsideARunEndsTheProgram() {
    struct Case {
      const char* input;
      std::vector<int> buttons;  // pressed in turn
      const char* typed;         // then into the evaluation window
    } cases[] = {
        {"(DEBUG (PROGN (PRINT 1) (EXIT)))", {6}, nullptr},
        {"(DEBUG (PROGN (PRINT 1) (PRINT 2)))", {5, 3}, "(EXIT)"},
    };
    for (const Case& c : cases) {
      Ide ide;
      ide.m.settings.tInt = 0;  // no time limit to end the run first
      ide.host.realExit = true;
      std::vector<Steps::Step> steps;
      for (int n : c.buttons) steps.push_back({canPress(ide, n), press(ide, n)});
      if (c.typed) steps.push_back({evaluationShown(ide), evaluate(ide, c.typed)});
      Steps script(std::move(steps));
      long before = residentKb();
      QElapsedTimer clock;
      clock.start();
      {
        Watchdog watchdog(20, c.input);
        ide.enter(c.input);
      }
      QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
      QVERIFY(script.done());
      QVERIFY(ide.host.exitRequested());
      QVERIFY(!ide.window.frmDebug->isVisible());
      QVERIFY(!ide.window.isVisible());
      QVERIFY2(residentKb() - before < 50 * 1024, qPrintable(QString::number(residentKb() - before)));
      resumeAfterExit();
    }
  }

  // DEBUG typed into the evaluation window: the inner debugger runs and
  // closes, and the outer run's window is back and goes on.
  void nestedDebuggerGivesTheWindowBack() {
    Ide ide;
    ide.m.settings.tInt = 0;
    Steps script({{canPress(ide, 5), press(ide, 5)},  // the outer run stops at once
                  {canPress(ide, 3), press(ide, 3)},
                  {evaluationShown(ide), evaluate(ide, "(DEBUG (CAR (QUOTE (3 4))))")},
                  {canPress(ide, 6), press(ide, 6)},  // the inner run; Yes leaves it
                  {[&] { return ide.window.frmDebug->evaluation().rtfRes->toPlainText() == "3"; },
                   [] {}},
                  {canPress(ide, 6), press(ide, 6)}});  // the outer run goes on
    {
      Watchdog watchdog(20, "the outer debugger after the inner one");
      ide.enter("(DEBUG (CAR (QUOTE (1 2))))");
    }
    QVERIFY(script.done());
    QVERIFY2(ide.output().contains("==> 1"), qPrintable(ide.output()));
    QVERIFY(!ide.window.frmDebug->isVisible());
    QVERIFY(ide.window.isVisible());
    ide.enter("(CAR (QUOTE (5)))");  // the window takes input again
    QVERIFY(ide.output().endsWith("==> 5\n"));
  }

  // Prefixes of the same length put their values in one column.
  void resultsPaneLinesUpItsPrefixes() {
    Ide ide;
    QPlainTextEdit* pane = ide.window.debugWindow().rtfRes;
    QVERIFY(QFontInfo(pane->font()).fixedPitch());
    QFontMetrics metrics(pane->font());
    QCOMPARE(metrics.horizontalAdvance("Вызов:     "), metrics.horizontalAdvance("Параметры: "));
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
