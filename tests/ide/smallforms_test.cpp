// The about box, the printer choice and the fatal-error window.
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/about.h"
#include "gui/fatalerror.h"
#include "gui/printerchoice.h"
#include "ide/ide_test.h"
#include "startup/version.h"

namespace ql {

namespace {

QColor colourOf(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

// Feigns a hover by an event with no button held, sent directly to the widget, so the real
// pointer's place does not matter.
void moveOver(QWidget* w) {
  QPoint at(2, 2);
  QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace

class SmallFormsTest : public QObject {
  Q_OBJECT

 private slots:
  void aboutShowsThePictureOfTheMinute() {
    HeadlessHost host;
    AboutBox about(host, QStringLiteral("Quillane "));
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе и разработчике"));
    QCOMPARE(about.Label1->text(), QStringLiteral("Quillane ") + qs(versionNumber()));
    QCOMPARE(about.Label3->toolTip(), QStringLiteral("Сайт проекта"));
    QVERIFY(about.Label4->text().startsWith("mailto:"));
    QVERIFY(!about.Image1->pixmap().isNull() && !about.Image2->pixmap().isNull());
    QCOMPARE(about.Image2->x(), about.Image1->x());
    // The pictures share one place; a pixel of difference is allowed because centres are rounded
    // to whole pixels.
    QVERIFY(qAbs(about.Image2->geometry().center().y() - about.Image1->geometry().center().y()) <= 1);
    // The clock is replaced before the box is shown, so the choice does not hang on the real time:
    // minute 7 gives the first picture, minute 8 the second once Activate reads the clock again.
    about.clock = [] { return QTime(10, 7); };
    about.show();
    QVERIFY(about.Image1->isVisible() && !about.Image2->isVisible());
    about.clock = [] { return QTime(10, 8); };
    about.Activate();
    QVERIFY(!about.Image1->isVisible() && about.Image2->isVisible());
  }

  // Every link shows whole in its label, none cut at either end.
  void linksFitTheirLabels() {
    HeadlessHost host;
    AboutBox about(host, QStringLiteral("Quillane "));
    for (QLabel* l : {about.Label3, about.Label4, about.Label6})
      QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(),
               qPrintable(l->text()));
  }

  void linksTurnBlueUnderTheMouseAndNavyOnTheForm() {
    HeadlessHost host;
    AboutBox about(host, QStringLiteral("Quillane-Lib "));
    QVERIFY(about.Label1->text().startsWith("Quillane-Lib "));
    about.show();
    const QColor navy(0, 0, 128), blue(0, 0, 255);
    moveOver(about.Label3);
    QCOMPARE(colourOf(about.Label3), blue);
    // Going back to the bare form is what restores the colour. Moving from one label straight to
    // another leaves the first one blue, as the next step shows.
    moveOver(&about);
    QCOMPARE(colourOf(about.Label3), navy);
    moveOver(about.Label4);
    moveOver(about.Label5);
    QCOMPARE(colourOf(about.Label4), blue);
    QTest::mouseClick(about.Label5, Qt::LeftButton);
    QVERIFY(!about.isVisible());
    // Closing the box turns all the links navy again, even Label4, which was still blue.
    for (QLabel* l : {about.Label3, about.Label4, about.Label5, about.Label6})
      QCOMPARE(colourOf(l), navy);
  }

  void aboutCommandWaitsForTheEvaluation() {
    Ide ide;
    ide.m.busyFlag = true;
    ide.window.clickButton(26);
    QVERIFY(!ide.window.frmAbout);
    ide.m.busyFlag = false;
    // Queued before the click, because the click may not return until the box is closed; the timer
    // then closes it from inside that wait. The form is still there afterwards, so its parent can
    // be checked.
    QTimer::singleShot(0, &ide.window, [&] { ide.window.frmAbout->closeBox(); });
    ide.window.clickButton(26);
    QCOMPARE(ide.window.frmAbout->parentWidget(), &ide.window);
  }

  void printerChoiceGivesTheListPosition() {
    AskPrinter ask;
    QCOMPARE(ask.windowTitle(), QStringLiteral("Выбор принтера"));
    ask.fill({"first", "second"});
    QCOMPARE(ask.Combo1->currentText(), QStringLiteral("first"));
    ask.show();
    ask.Combo1->setCurrentIndex(1);
    QTest::mouseClick(ask.Command1, Qt::LeftButton);
    // The choice counts from 1, so list index 1 gives 2 and 0 is left to mean that no printer was
    // chosen. The cast gives QCOMPARE two operands of the same type.
    QCOMPARE(ask.PrinterChoice, int16_t(2));
    QVERIFY(!ask.isVisible());
    ask.fill({"first", "second"});
    ask.show();
    QTest::mouseClick(ask.Command2, Qt::LeftButton);
    // The earlier choice of 2 must not survive a cancelled second round.
    QCOMPARE(ask.PrinterChoice, int16_t(0));
  }

  void acceptWithoutAPrinterBeepsAndStays() {
    AskPrinter ask;
    ask.fill({});
    ask.show();
    QTest::mouseClick(ask.Command1, Qt::LeftButton);
    QCOMPARE(ask.beeps, 1);
    QVERIFY(ask.isVisible());
    ask.fill({"lp"});
    // Text that matches no entry is refused like an empty list. The count of beeps runs on over
    // the new fill, so it is now 2.
    ask.Combo1->setEditText("no such printer");
    ask.accept();
    QCOMPARE(ask.beeps, 2);
    QCOMPARE(ask.PrinterChoice, int16_t(0));
  }

  // "Закрыть" ends the process at once, with a failure status.
  void fatalErrorWindowEndsTheProcess() {
    FatalErrorWindow error;
    QVERIFY(error.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(error.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(error.Label1->text(), QStringLiteral("Извините, ошибка!"));
    QCOMPARE(error.Label2->text(), QStringLiteral("Пожалуйста, передайте разработчику содержание файла:"));
    // The window is expected to end its process, so it is tried in a child and the test program
    // lives on to read the status.
    pid_t child = fork();
    if (child == 0) {
      // The click is queued first, since report does not hand control back before the window is
      // closed.
      QTimer::singleShot(0, [&] { QTest::mouseClick(error.lblClose, Qt::LeftButton); });
      error.report(QStringLiteral("Код: 5\nОписание: отказ"), QStringLiteral("/tmp/ERRORS.TXT"));
      _exit(0);  // not reached when the window ends the process
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Tells an ordinary exit from death by a signal, for which the exit status would mean nothing.
    // A child that came back from report would give 0 and fail the next check.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
  }
};

static RegisterTest<SmallFormsTest> registered;

}  // namespace ql

#include "smallforms_test.moc"
