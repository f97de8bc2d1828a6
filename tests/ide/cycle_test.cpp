// The read-eval-print cycle as the user meets it: typing into the input
// box and pressing Enter.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include "core/builtin_types.h"
#include "ide/ide_test.h"
#include "support/timing.h"

namespace ql {

// Each test has an Ide of its own. Its enter() comes back only when the evaluation is over, so
// whatever has to happen during an evaluation is put into a timer beforehand and runs when the
// evaluation lets Qt handle its events.
class CycleTest : public QObject {
  Q_OBJECT

 private slots:
  void inputIsEchoedAndItsResultPrinted() {
    Ide ide;  // without a configuration file: the output box starts empty
    ide.enter("(CAR '(1 2))");
    QCOMPARE(ide.output(), QStringLiteral("(CAR '(1 2))\n\n==> 1\n"));
    QCOMPARE(ide.input(), QString());
    ide.enter("(PLUS 1 2)");
    QVERIFY(ide.output().endsWith("(PLUS 1 2)\n\n==> 3\n"));
    // The variable * holds the last result, here the 3 of the sum.
    ide.enter("*");
    QVERIFY(ide.output().endsWith("*\n\n==> 3\n"));
    QCOMPARE(ide.panel(2), QStringLiteral("Атомов: %1/1").arg(ide.m.atomCount()));
    // Break is enabled only during an evaluation, and button 5, the recall, once the history has
    // an entry.
    QVERIFY(!ide.window.button(18).enabled());
    QVERIFY(ide.window.button(5).enabled());
  }

  // An empty panel6 means that the panel is not checked, and a selectionStart of -1 that the
  // selection is not. Where inputAfter ends in a line break, Enter acted as a plain key, so the
  // user can go on typing the unfinished expression.
  void bracketScan_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("panel6");
    QTest::addColumn<QString>("inputAfter");
    QTest::addColumn<int>("selectionStart");
    QTest::newRow("early close") << ")(CAR '(1))" << "Закрывающая скобка стоит раньше открывающей"
                                 << ")(CAR '(1))" << 1;
    QTest::newRow("one open too many") << "(CAR '(1 2)" << "Не сбалансированы скобки S-выражения"
                                       << "(CAR '(1 2)\n" << -1;
    QTest::newRow("comment only") << "; nothing" << "" << "; nothing\n" << -1;
    // The scan takes the quote in the comment as the start of a string that runs on into the next
    // line. Only the first bracket is counted, one opened and none closed, although the brackets
    // as Lisp reads them do balance.
    QTest::newRow("quote in a comment hides the next line's brackets")
        << "(CAR ; \"\n'(1))" << "Не сбалансированы скобки S-выражения" << "(CAR ; \"\n'(1))\n"
        << -1;
  }
  void bracketScan() {
    QFETCH(QString, typed);
    QFETCH(QString, panel6);
    QFETCH(QString, inputAfter);
    QFETCH(int, selectionStart);
    Ide ide;
    QString before = ide.output();
    ide.enter(typed);
    QCOMPARE(ide.output(), before);
    QCOMPARE(ide.input(), inputAfter);
    if (!panel6.isEmpty()) QCOMPARE(ide.panel(6), panel6);
    // None of these inputs is evaluated, so none may enter the history either.
    QCOMPARE(ide.window.history.count(), std::size_t(0));
    if (selectionStart >= 0) {
      QTextCursor c = ide.window.rtfInp->textCursor();
      QCOMPARE(c.selectionStart(), selectionStart);
      QCOMPARE(c.selectedText().size(), 1);
    }
  }

  void commentsAndStringsInAnInput() {
    Ide ide;
    // The string holds a bracket, a semicolon and slashes, none of which may count as a bracket or
    // start a comment. The comment after the expression is skipped.
    ide.enter("(CAR '(\";)//\" 2)) ; the rest");
    QVERIFY2(ide.output().endsWith("\n==> \";)//\"\n"), qPrintable(ide.output()));
    // Blank input is evaluated and gives NIL, unlike a lone comment, which stays in the box.
    ide.enter("   ");
    QVERIFY(ide.output().endsWith("\n==> NIL\n"));
  }

  void enterInsideTheTextBreaksTheLine() {
    Ide ide;
    QString before = ide.output();
    ide.window.rtfInp->setPlainText("(CAR '(1 2))");
    QTextCursor c = ide.window.rtfInp->textCursor();
    // Right behind "(CAR". Although the brackets balance, Enter starts an evaluation only from the
    // end of the text; here it splits the line at the caret.
    c.setPosition(4);
    ide.window.rtfInp->setTextCursor(c);
    QTest::keyClick(ide.window.rtfInp, Qt::Key_Return);
    QCOMPARE(ide.input(), QStringLiteral("(CAR\n '(1 2))"));
    QCOMPARE(ide.output(), before);
  }

  void readErrorShowsTheInputAndKeepsTheError() {
    Ide ide;
    ide.enter("(A . B C)");
    QVERIFY2(ide.output().endsWith("(A . B C)\n==> ERRSTATE\nRead: Неверная точечная запись\n"),
             qPrintable(ide.output()));
    QCOMPARE(ide.input(), QString());
    // The flag outlasts the failed input and is cleared by the next one that succeeds.
    QVERIFY(ide.m.errFlag);
    ide.enter("(CAR '(1 2))");
    QVERIFY(!ide.m.errFlag);
  }

  void evaluationErrorBindsStar() {
    Ide ide;
    ide.enter("(CAR 'A)");
    QVERIFY(ide.output().endsWith("(CAR 'A)\n\nАргумент CAR - атом A\n==> ERRSTATE\n\n"));
    // ERRSTATE is a result like others, so * gives it back; evaluating it this time is no error
    // and prints no message.
    ide.enter("*");
    QVERIFY(ide.output().endsWith("*\n\n==> ERRSTATE\n"));
  }

  // A foreign call that faults ends with an error; the window, its history
  // and the session go on.
  void aFaultingForeignCallKeepsTheSession() {
    Ide ide;
    // The number 5 is passed as it is, and strlen takes it for an address. Nothing is mapped
    // there, so reading it raises SIGSEGV.
    ide.enter("(CALLAPI (LOADLIBRARY \"libc.so.6\") \"strlen\" '(VAL 5))");
    QVERIFY2(ide.output().endsWith("\nCALLAPI: аварийное завершение функции strlen (нарушение доступа к памяти, "
                                   "SIGSEGV); библиотека могла остаться в неисправном состоянии\n==> ERRSTATE\n\n"),
             qPrintable(ide.output()));
    ide.enter("(+ 1 2)");
    QVERIFY(ide.output().endsWith("(+ 1 2)\n\n==> 3\n"));
    // The failed call counts as an input too, so the history holds both.
    QCOMPARE(ide.window.history.count(), std::size_t(2));
  }

  // An allocation that fails ends the input with the out-of-memory error;
  // the window, its history and the session go on.
  void aFailedAllocationKeepsTheSession() {
    Ide ide;
    BuiltinEntry& strrev = ide.m.builtins[std::size_t(ide.m.builtinIds.at(u"STRREV"))];
    // The direct way of calling is emptied, so that the call has to go through the handler
    // replaced below.
    strrev.direct = {};
    strrev.handler = [](Machine&, Obj*) -> Ref { throw std::bad_alloc(); };
    // The failing call is an argument of LIST, so the exception has to pass through an evaluation
    // already under way.
    ide.enter("(LIST (STRREV \"ab\"))");
    QVERIFY2(ide.output().endsWith("\nНедостаточно памяти\n==> ERRSTATE\n\n"), qPrintable(ide.output()));
    ide.enter("(+ 1 2)");
    QVERIFY(ide.output().endsWith("(+ 1 2)\n\n==> 3\n"));
    QCOMPARE(ide.window.history.count(), std::size_t(2));
  }

  void breakStopsALongEvaluation_data() {
    QTest::addColumn<bool>("fromToolbar");
    QTest::newRow("toolbar button 18") << true;
    QTest::newRow("menu") << false;
  }
  void breakStopsALongEvaluation() {
    QFETCH(bool, fromToolbar);
    Ide ide;
    // Zero means no time limit, so only Break can end the loop.
    ide.m.settings.tInt = 0;
    bool enabledMeanwhile = false, lockedMeanwhile = false, hourglassMeanwhile = false;
    QElapsedTimer clock;
    // Stays -1 if the timer never fires during the evaluation, and the check below then fails
    // instead of measuring from a wrong moment.
    qint64 brokeAt = -1;
    QTimer::singleShot(300, [&] {
      brokeAt = clock.elapsed();
      // Chosen inside the timer's handler, so the same test covers the toolbar and the menu.
      Command& b = fromToolbar ? ide.window.button(18) : ide.window.mnuBreak;
      enabledMeanwhile = b.enabled();
      lockedMeanwhile = ide.window.rtfInp->isReadOnly();
      hourglassMeanwhile = QApplication::overrideCursor() != nullptr;
      QTest::keyClick(ide.window.rtfInp, Qt::Key_Return);  // starts nothing
      b.action->trigger();
    });
    clock.start();
    ide.enter("(PROG () L (GO L))");
    QVERIFY(enabledMeanwhile && lockedMeanwhile && hourglassMeanwhile);
    // The Return pressed during the loop would have added a second entry if it had started an
    // input.
    QCOMPARE(ide.window.history.count(), std::size_t(1));
    QVERIFY(!QApplication::overrideCursor());
    // Stopped within a second of the Break.
    QVERIFY2(brokeAt >= 0 && clock.elapsed() - brokeAt < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(ide.output().endsWith("(PROG () L (GO L))\n\n==> BRKSTATE\n"));
    QVERIFY(!ide.window.button(18).enabled() && !ide.window.mnuBreak.enabled());
    // A break flag left set would stop the next evaluation at once, and a busy flag left set would
    // block the commands.
    QVERIFY(!ide.m.brkFlag && !ide.m.busyFlag);
    QVERIFY(!ide.window.rtfInp->isReadOnly());
  }

  void timeLimitStopsALongEvaluation() {
    Ide ide;
    ide.m.settings.tInt = 300;
    QElapsedTimer clock;
    clock.start();
    ide.enter("(PROG () L (GO L))");
    // The limit is in milliseconds. Ending before 300 would mean that something else stopped the
    // loop; the second on top allows for a slow machine.
    QVERIFY(clock.elapsed() >= 300 && clock.elapsed() < 1300);
    QVERIFY2(ide.output().endsWith(
                 "\n==> BRKSTATE\n;; ;; Допустимое время вычисления истекло\n"),
             qPrintable(ide.output()));
  }

  void outputBoxKeepsItsLastSzoutKilobytes() {
    Ide ide;
    ide.m.settings.szOut = 1;
    // With its quotes the text has 402 characters. One input adds the echo, "\n\n==> ", the result
    // and a line break: 402 + 6 + 402 + 1 = 811. The second input passes 1024, so the oldest
    // characters are dropped and the newest kept.
    QString text = "\"" + QString(400, u'x') + "\"";
    ide.enter(text);
    QVERIFY(ide.output().size() < 1024);
    ide.enter(text);
    QCOMPARE(ide.output().size(), 1024);
    QVERIFY(ide.output().endsWith("\n==> " + text + "\n"));
  }

  // A result far beyond the box's size is cut before the box lays it out,
  // so the next input is served at once.
  void aHugeResultDoesNotFreezeTheBox() {
    Ide ide;
    QElapsedTimer clock;
    clock.start();
    // The result has 477122 digits.
    ide.enter("(EXPT 3 1000000)");
    // Read now, as the next input overwrites it. It is subtracted from the clock below, so that
    // the limit of a second applies to showing the result and not to computing it.
    double evaluation = ide.m.lastEvalSeconds;
    ide.enter("(PLUS 1 2)");
    QVERIFY(ide.output().endsWith("(PLUS 1 2)\n\n==> 3\n"));
    QVERIFY2(clock.elapsed() - evaluation * 1000 < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(ide.output().size() <= ide.m.settings.szOut * 1024);
    // A single line far longer than the box is cut inside the line; its end and the short line
    // after it remain.
    ide.window.appendOutput(std::u16string(500000, u'x') + u"\nend");
    QCOMPARE(ide.output().size(), ide.m.settings.szOut * 1024);
    QVERIFY(ide.output().endsWith("xx\nend"));
  }

  // Pieces printed onto one line go into the box without the line laid out
  // anew for each: four times as many take about four times as long. Laid
  // out for each, they took over twenty times as long.
  void piecesPrintedOntoOneLineTakeNoLayoutOfTheLineEach() {
    QString output;
    auto printing = [&output](int count) {
      // The fastest of three runs is the one least disturbed by other work on the machine.
      return testing::fastestOf(3, [&output, count] {
        Ide ide;
        ide.m.echoFlag = false;
        auto time = testing::timeOf([&] { ide.enter(QStringLiteral("(DOTIMES (I %1) (PRINT I))").arg(count)); });
        output = ide.output();
        return time;
      });
    };
    // The numbers from 0 to 2399 make 10 + 180 + 2700 + 5600 = 8490 digits on one line.
    auto few = printing(600), many = printing(2400);  // one line shorter than the box's size
    QString printed;
    for (int i = 0; i < 2400; ++i) printed += QString::number(i);
    QVERIFY2(output.contains(printed + "\n==> NIL\n"), qPrintable(output.right(100)));
    // The factor 12 lies between the 4 of steady growth and the 20 and more of a layout for each
    // piece. The 50 ms keep very short times from failing by chance.
    QVERIFY2(many < 12 * few + std::chrono::milliseconds(50),
             qPrintable(QString("%1 ms, %2 ms").arg(few.count() / 1e6).arg(many.count() / 1e6)));
  }

  // The output waiting for the box meanwhile is in it when the box is read,
  // cleared or shown: RDS puts its report after what the box held before.
  void outputWaitingForTheBoxIsInItWhenTheBoxIsUsed() {
    Ide ide;
    ide.write("f.lsp", "(PRINT 'INSIDE)\n");
    ide.enter("(PROGN (PRINT 'BEFORE) (RDS \"" + ide.path("f.lsp") + "\"))");
    QString output = ide.output();
    // The line break in "BEFORE\n" passes over the echoed input, where a bracket follows the word.
    // The last INSIDE is taken because the file's own text may show the word earlier. Adding 7,
    // the length of "BEFORE\n", puts it behind that whole line.
    qsizetype before = output.indexOf("BEFORE\n"), inside = output.lastIndexOf("INSIDE");
    QVERIFY2(before >= 0 && inside > before + 7, qPrintable(output));
    // CLS must also remove the GONE that is still waiting; if it were added after the clearing, it
    // would reappear in the box.
    ide.enter("(PROGN (PRINT 'GONE) (CLS) (PRINT 'KEPT))");
    QVERIFY2(!ide.output().contains("GONE") && ide.output().contains("KEPT"), qPrintable(ide.output()));
  }

  // Keys typed while an evaluation runs neither disable Break nor reach the
  // transcript.
  void typingDuringAnEvaluation() {
    Ide ide;
    ide.m.settings.tInt = 0;
    QString outputMeanwhile, outputAfterKeys;
    bool enabledAfterKeys = false;
    QTimer::singleShot(300, [&] {
      MainWindow& w = ide.window;
      outputMeanwhile = ide.output();
      // The keys go to the input box and to the output box, as either may have the focus when the
      // user types.
      for (QWidget* box : {static_cast<QWidget*>(w.rtfInp), static_cast<QWidget*>(w.rtfRes)}) {
        box->setFocus();
        QTest::keyClicks(box, "abc");
        QTest::keyClick(box, Qt::Key_Return);
      }
      outputAfterKeys = ide.output();
      enabledAfterKeys = w.button(18).enabled() && w.mnuBreak.enabled();
      // Break follows a little later, so the state after the keys is recorded while the loop still
      // runs. Without it the loop would never end, as the time limit is off.
      QTimer::singleShot(100, [&] { ide.window.button(18).action->trigger(); });
    });
    ide.enter("(LOOP 1)");
    QVERIFY(enabledAfterKeys);
    QCOMPARE(outputAfterKeys, outputMeanwhile);
    QVERIFY(ide.output().endsWith("(LOOP 1)\n\n==> BRKSTATE\n"));
    // The output box is locked only for the time of the evaluation.
    QVERIFY(!ide.window.rtfRes->isReadOnly());
  }

  // The newest line of the output box stays in sight after a read error and
  // after the box is made lower.
  void theOutputBoxShowsItsEnd() {
    Ide ide;
    MainWindow& w = ide.window;
    auto endInSight = [&] {
      // Lets pending layout and scrolling finish, since the caret's place is measured in the
      // visible part of the box.
      QCoreApplication::processEvents();
      QTextCursor end(w.rtfRes->document());
      end.movePosition(QTextCursor::End);
      return w.rtfRes->viewport()->rect().contains(w.rtfRes->cursorRect(end));
    };
    w.appendOutput(std::u16string(200, u'\n'));
    // Scrolled to the top first, so that the end comes into sight only if the box is scrolled
    // there. The check below also shows that the helper can answer no.
    w.rtfRes->verticalScrollBar()->setValue(0);
    QVERIFY(!endInSight());
    ide.enter("(CAR 1 . )");
    QVERIFY(ide.output().endsWith("ERRSTATE\nНеверная точечная запись\n"));
    QVERIFY(endInSight());
    w.Picture1->move(0, w.resTop + 120);
    // Applies the splitter's new place and so makes the output box 120 pixels high.
    w.PlaceSplitter();
    QVERIFY(endInSight());
  }

  // Panels 1 to 5 widen to show their texts whole; panel 6 keeps its least
  // width, so the window widens with them.
  void panelsShowTheirNumbersWhole() {
    Ide ide;
    ide.m.settings.tInt = 0;  // a loaded machine must not cut the big number short
    // Ten to the millionth has 1000001 digits, and EXPLODE makes a list element of each, which
    // brings the cell count above a million.
    ide.enter("(SETQ L (EXPLODE (EXPT 10 1000000)))");
    QVERIFY(ide.m.cellCount() > 1000000);
    QCoreApplication::processEvents();
    StatusPanels* bar = ide.window.StatusBar1;
    for (int n : {1, 2, 3, 4}) {
      QString whole = bar->text(n);
      // A text that fits comes back from elidedText unchanged; one that is too long would end in
      // an ellipsis and differ.
      QCOMPARE(bar->fontMetrics().elidedText(whole, Qt::ElideRight, bar->panelWidth(n) - 7), whole);
      // The bar counts its panels from 1, the window's array from 0.
      QCOMPARE(ide.window.panelWidth[n - 1], bar->panelWidth(n));
    }
    QVERIFY(bar->panelWidth(1) > 100);
    QVERIFY(bar->panelWidth(6) >= 500);
  }

  void statusPanelsAfterAnInput() {
    Ide ide;
    ide.m.lastEvalSeconds = 0;
    ide.window.ShowP(0);
    QCOMPARE(ide.panel(1), QStringLiteral("Ячеек: %1").arg(ide.m.cellCount()));
    QCOMPARE(ide.panel(2), QStringLiteral("Атомов: %1/0").arg(ide.m.atomCount()));
    QVERIFY(ide.panel(3).startsWith("Память: ") && ide.panel(3).endsWith(" Кб"));
    QCOMPARE(ide.panel(4), QStringLiteral("0.00 сек."));
    ide.m.lastEvalSeconds = 1234.567;
    ide.window.StatusBar1->setText(6, "x");
    // With -1 the time and the text of panel 6 are left alone: 1234.567 is not shown yet and the
    // "x" stays. The call with 0 below shows the time, rounded to 1234.57.
    ide.window.ShowP(-1);
    QCOMPARE(ide.panel(4), QStringLiteral("0.00 сек."));
    QCOMPARE(ide.panel(6), QStringLiteral("x"));
    ide.window.ShowP(0);
    QCOMPARE(ide.panel(4), QStringLiteral("1234.57 сек."));
  }

  void switchLineInPanelSix() {
    Ide ide;
    ide.window.ShowP(0);
    QCOMPARE(ide.panel(6), QStringLiteral("Журнал=Выкл Эхо=Вкл Стат=Выкл Дамп=Выкл "));
    ide.enter("(ECHO NIL)");
    ide.enter("(LOG*)");
    QCOMPARE(ide.panel(6), QStringLiteral("Журнал=Вкл Эхо=Выкл Стат=Выкл Дамп=Выкл "));
    // LOG* sets the menu's mark as well as the flag.
    QVERIFY(ide.window.mnuLog.action->isChecked());
    ide.enter("(STAT)");
    ide.enter("(DUMP* \"trace\")");
    QString path = ide.home.path() + "/trace.dmp";
    // The name gets ".dmp" and lands in the home folder. Only the last 12 characters of the path
    // are shown: "/trace.dmp" takes 10, so two more come from the folder's name.
    QCOMPARE(ide.panel(6), "Журнал=Вкл Эхо=Выкл Стат=Вкл Дамп=Вкл Файл=..." + path.right(12));
    ide.enter("(UNDUMP*)");
    ide.enter("(UNLOG*)");
    QVERIFY(ide.panel(6).endsWith("Дамп=Выкл "));
    QVERIFY(ide.panel(6).startsWith("Журнал=Выкл "));
  }

  void restartIsRecognisedByItsText() {
    Ide ide;
    ide.enter("(SETQ X 5)");
    // Small letters are recognised too. The variables are lost, but the history stays and counts
    // this input, which makes two.
    ide.enter("(restart)");
    QVERIFY2(ide.output().endsWith("\nВыполнен рестарт среды Quillane\n"), qPrintable(ide.output()));
    QCOMPARE(ide.input(), QString());
    QCOMPARE(ide.window.history.count(), std::size_t(2));
    ide.enter("X");
    QVERIFY(!ide.output().endsWith("\n==> 5\n"));
    // The space after the bracket makes the text differ, so it is evaluated as an ordinary call
    // and ends in an error.
    ide.enter("( RESTART)");
    QVERIFY(ide.output().endsWith("\n==> ERRSTATE\n\n"));
  }

  void recallWalksTheHistory() {
    Ide ide;
    QVERIFY(!ide.window.button(5).enabled());
    ide.enter("(CAR '(1))");
    ide.enter("(CAR '(2))");
    ide.window.button(5).action->trigger();
    QCOMPARE(ide.input(), QStringLiteral("(CAR '(2))"));
    // The first recall gave the newest input; Ctrl+Backspace goes one further back.
    QTest::keyClick(ide.window.rtfInp, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(ide.input(), QStringLiteral("(CAR '(1))"));
    // From the oldest of the two entries this command leads to the newest.
    ide.window.mnuSCom.action->trigger();
    QCOMPARE(ide.input(), QStringLiteral("(CAR '(2))"));
  }
};

// Registers the class during static initialisation, so no list of test classes has to name it
// here.
static RegisterTest<CycleTest> cycleTests;

}  // namespace ql

#include "cycle_test.moc"
