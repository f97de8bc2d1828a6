// The status panels' progress bar and the shell utilities.
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "gui/shell.h"
#include "gui/statusbar.h"
#include "ide/ide_test.h"

namespace ql {

namespace {

// Paints the status panels and compares single pixels with the progress bar's colours, then checks
// the shell helpers by what they return and by the messages the test host collects. The paint
// tests share one path: a Bar gives the panels their size, ShowProgress draws on panel 4 and
// picture() grabs the result, so the drawing has to come before the grab. The slots build their
// own Bar, Ide or widget, so nothing carries over between them.
struct Bar {
  QWidget window;
  // window is declared first because panels takes it as parent. Members die in reverse order, so
  // panels leaves its parent before window would delete its remaining children. The widths add up
  // to the 710 pixels set below.
  StatusPanels panels{{100, 120, 120, 65, 65, 240}, {}, &window};
  Bar() {
    panels.setGeometry(0, 0, 710, 25);
    window.resize(710, 25);
    window.show();
  }
  QImage picture() { return panels.grab().toImage(); }
};

}  // namespace

class StatusTest : public QObject {
  Q_OBJECT

 private slots:
  void halfwayFillsHalfThePanel() {
    Bar bar;
    clsProgBar progress;
    progress.value = 50;
    progress.ShowProgress(bar.panels, 4);
    QImage p = bar.picture();
    int left = bar.panels.panelLeft(4) + 1, width = bar.panels.panelWidth(4) - 2;
    QCOMPARE(QColor(p.pixel(left + 3, 5)), progress.FColor);
    QCOMPARE(QColor(p.pixel(left + width - 4, 5)), progress.BColor);
    // Panel 4 is 65 wide, so width is 63 and 31.5 rounds to 32 filled columns. The two samples
    // keep a few pixels clear of that edge.
    int filledEdge = left + int(std::lround(width * 0.5));
    QCOMPARE(QColor(p.pixel(filledEdge + 2, 5)), progress.BColor);
    QCOMPARE(QColor(p.pixel(filledEdge - 4, 5)), progress.FColor);
  }

  void theSameValuePaintsNothingNew() {
    Bar bar;
    clsProgBar progress;
    progress.value = 50;
    progress.ShowProgress(bar.panels, 4);
    QColor first = progress.FColor;
    // The new colour is a probe: a repaint at the unchanged value 50 would show green. Only the
    // change to 100 lets it through.
    progress.FColor = Qt::green;
    progress.ShowProgress(bar.panels, 4);
    QCOMPARE(QColor(bar.picture().pixel(bar.panels.panelLeft(4) + 4, 5)), first);
    progress.value = 100;
    progress.ShowProgress(bar.panels, 4);
    QCOMPARE(QColor(bar.picture().pixel(bar.panels.panelLeft(4) + 4, 5)), QColor(Qt::green));
  }

  void zeroPaintsAnEmptyBarWithItsPercentage() {
    Bar bar;
    clsProgBar progress;
    progress.ShowProgress(bar.panels, 4);
    QImage p = bar.picture();
    int left = bar.panels.panelLeft(4) + 1, width = bar.panels.panelWidth(4) - 2;
    int text = 0, done = 0;
    for (int x = left + 1; x < left + width - 1; ++x)
      for (int y = 3; y < 20; ++y) {
        QColor c(p.pixel(x, y));
        // Exact matches count here, so blended glyph edges add nothing; one solid text pixel is
        // enough.
        text += c == progress.tColor;
        done += c == progress.FColor;
      }
    QVERIFY(text > 0);   // "0%"
    QCOMPARE(done, 0);
  }

  void writingThePanelRemovesTheBar() {
    Bar bar;
    clsProgBar progress;
    progress.value = 100;
    progress.ShowProgress(bar.panels, 4);
    bar.panels.setText(4, "1.00 сек.");
    QVERIFY(QColor(bar.picture().pixel(bar.panels.panelLeft(4) + 4, 5)) != progress.FColor);
  }

  void windowProgressGoesToPanelFour() {
    Ide ide;
    ide.host.statusProgress(100);
    QImage p = ide.window.StatusBar1->grab().toImage();
    QCOMPARE(QColor(p.pixel(ide.window.StatusBar1->panelLeft(4) + 4, 5)), QColor(0, 0, 128));
    ide.host.endStatusProgress();
    ide.window.ShowP(0);
    p = ide.window.StatusBar1->grab().toImage();
    QVERIFY(QColor(p.pixel(ide.window.StatusBar1->panelLeft(4) + 4, 5)) != QColor(0, 0, 128));
  }

  void shellErrorMessages() {
    QCOMPARE(shellErrorText(2), Text(u"Файл не найден!"));
    QCOMPARE(shellErrorText(31), Text(u"Для расширения не найдено ассоциации!"));
    QCOMPARE(shellErrorText(32), Text(u"DLL не найдена!"));
    for (int code : {0, 1, 4, 25, -7}) QCOMPARE(shellErrorText(code), Text(u"Неизвестная ошибка!"));
    Ide ide;
    // Codes above 32 mean success, as with ShellExecute, and stay silent; 0 is a failure and gives
    // the one message.
    ShellErrMsg(ide.host, 33);
    ShellErrMsg(ide.host, 4000);
    QVERIFY(ide.host.messages.empty());
    ShellErrMsg(ide.host, 0);
    QCOMPARE(ide.host.messages, std::vector<Text>{u"Неизвестная ошибка!"});
  }

  void shellOpenOfMissingFiles() {
    QCOMPARE(ShellOpen(txt(QDir::tempPath() + "/no-such-file.lsp")), 2);
    QCOMPARE(ShellOpen(u"/no/such/folder/file.lsp"), 3);
  }

  void sendKeysReachOurWidget() {
    QPlainTextEdit box;
    box.setPlainText("one\ntwo\nthree");
    box.moveCursor(QTextCursor::Start);
    QVERIFY(SendKeysWsh(&box, u"^{END}"));
    QCoreApplication::processEvents();
    QCOMPARE(box.textCursor().position(), box.toPlainText().size());
    // Ctrl+End left the caret at 13, column 5 of the last line. Up lands on "two", which has 3
    // characters, so the caret stops at its end and x is typed there.
    QVERIFY(SendKeysWsh(&box, u"{UP}x"));
    QCoreApplication::processEvents();
    QCOMPARE(box.toPlainText(), QStringLiteral("one\ntwox\nthree"));
    QVERIFY(!SendKeysWsh(&box, u"{NOSUCHKEY}"));
  }

  void setTopMost() {
    QWidget window;
    window.show();
    QCOMPARE(SetTopMost(&window, -1), 1);
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // Changing the window flags hides a shown widget in Qt, so SetTopMost has to show it again.
    QVERIFY(window.isVisible());
    for (int16_t flag : {1, 0}) {
      // Set afresh in each round, so that both 1 and 0 have a hint to clear.
      SetTopMost(&window, -1);
      SetTopMost(&window, flag);
      QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
    }
  }
};

static RegisterTest<StatusTest> statusTests;

}  // namespace ql

#include "status_test.moc"
