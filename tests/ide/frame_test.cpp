// The main window's frame: its layout rules, the splitter, the clear,
// clipboard and scroll commands, Help and Exit.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTextBlock>
#include <QToolBar>
#include <filesystem>

#include "ide/ide_test.h"
#include "platform/paths.h"

namespace ql {

namespace {

// Asks for an inner size of the frame instead of the whole window: the height that menu and bars
// take is measured and added back, while the width goes through unchanged. The window may refuse
// the size, so callers check what they got. Events are pumped so that the layout has run before
// they look.
void resizeInner(Ide& ide, int width, int height) {
  int chrome = ide.window.height() - ide.window.frame->height();
  ide.window.resize(width, height + chrome);
  QCoreApplication::processEvents();
}

// Sends the event straight to the frame, so no child widget can take it, and y counts from the
// frame's top. The left button is named for moves too; what is held down is told by buttons, which
// is NoButton for a release.
void mouse(Ide& ide, QEvent::Type type, int y, Qt::MouseButtons buttons) {
  QPointF at(300, y);
  QMouseEvent e(type, at, ide.window.frame->mapToGlobal(at), Qt::LeftButton, buttons, {});
  QCoreApplication::sendEvent(ide.window.frame, &e);
}

}  // namespace

// Each test builds its own Ide, so sizes and flags start fresh. The clipboard belongs to the
// application and outlives a test, so the tests that read it put their own text there first.
class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void designLayout() {
    Ide ide;
    MainWindow& w = ide.window;
    QCOMPARE(w.resTop, 48);
    QCOMPARE(w.splitGap, 7);
    QCOMPARE(w.statGap, 7);
    QCOMPARE(w.statHeight, 25);
    QVERIFY(!w.Picture1->isVisible());
    // From top to bottom the frame holds 48 pixels, the output box, a gap of 7, the input box,
    // another gap of 7 and the status bar of 25, so the two boxes share the frame's height less
    // 87.
    QCOMPARE(w.rtfInp->y(), w.resTop + w.resHeight + w.splitGap);
    QCOMPARE(w.StatusBar1->y() + w.statHeight, w.frame->height());
    QCOMPARE(w.windowTitle().left(9), QStringLiteral("Quillane "));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
  }

  // Panel 6 gets what the width leaves after 470 pixels and keeps at least 500. A request for 600
  // therefore ends at 970, while 1200 gives the panel 730.
  void narrowingStopsAtTheMinimumWidth() {
    Ide ide;
    resizeInner(ide, 600, 600);
    QCOMPARE(ide.window.frame->width(), 470 + 500);
    QCOMPARE(ide.window.StatusBar1->panelWidth(6), 500);
    resizeInner(ide, 1200, 600);
    QCOMPARE(ide.window.StatusBar1->panelWidth(6), 1200 - 470);
    QCOMPARE(ide.window.rtfRes->width(), 1200);
  }

  void loweringKeepsBothBoxesHighEnough() {
    Ide ide;
    MainWindow& w = ide.window;
    resizeInner(ide, 1000, 700);
    int input = w.inpHeight;
    QCOMPARE(w.resHeight, 700 - 48 - 7 - input - 7 - 25);
    // Even with both boxes at 100 the frame needs 287 pixels, so 150 cannot be met. The frame
    // stays at 700 and is not cut down to the smallest height that would fit.
    resizeInner(ide, 1000, 150);
    QCOMPARE(w.frame->height(), 700);
    QCOMPARE(w.inpHeight, input);
    QVERIFY(w.resHeight >= 100);
  }

  void placeSplitterClampsBothBoxes() {
    Ide ide;
    MainWindow& w = ide.window;
    resizeInner(ide, 1000, 700);
    // The bar's position is the input of PlaceSplitter. Here it would leave the output box 40
    // pixels; the box gets 100, the bar moves down to match, and the input box takes the remaining
    // 513.
    w.Picture1->move(0, w.resTop + 40);
    w.PlaceSplitter();
    QCOMPARE(w.resHeight, 100);
    QCOMPARE(w.Picture1->y(), w.resTop + 100);
    QCOMPARE(w.inpHeight, 700 - 48 - 100 - 7 - 7 - 25);
    // Puts the bar where only 60 pixels would remain for the input box. That box is held at 100
    // and the output box gets 513, but on this side the bar keeps its place.
    int barTop = w.rtfInp->y() + w.rtfInp->height() - 60 - w.splitGap;
    w.Picture1->move(0, barTop);
    w.PlaceSplitter();
    QCOMPARE(w.inpHeight, 100);
    QCOMPARE(w.resHeight, 700 - 48 - 100 - 7 - 7 - 25);
    QCOMPARE(w.Picture1->y(), barTop);
  }

  void draggingTheSplitter() {
    Ide ide;
    MainWindow& w = ide.window;
    resizeInner(ide, 1000, 700);
    w.PlaceSplitter();
    int res = w.resHeight, inp = w.inpHeight;
    // Three pixels down is the middle of the 7-pixel gap, where a press takes hold of the
    // splitter.
    int gap = w.resTop + w.resHeight + 3;
    mouse(ide, QEvent::MouseButtonPress, gap, Qt::LeftButton);
    mouse(ide, QEvent::MouseButtonRelease, gap, Qt::NoButton);
    QCOMPARE(w.resHeight, res);  // a click changes nothing
    mouse(ide, QEvent::MouseButtonPress, gap, Qt::LeftButton);
    mouse(ide, QEvent::MouseMove, gap - 50, Qt::LeftButton);
    QVERIFY(w.Picture1->isVisible());
    mouse(ide, QEvent::MouseMove, w.resTop + 50, Qt::LeftButton);  // too close: the bar stays
    QCOMPARE(w.Picture1->y(), gap - 50);
    mouse(ide, QEvent::MouseButtonRelease, gap - 50, Qt::NoButton);
    QVERIFY(!w.Picture1->isVisible());
    // The bar's top becomes the lower edge of the output box. Because the press was 3 pixels into
    // the gap, a drag of 50 makes the box 47 lower, and the input box gains the same 47.
    QCOMPARE(w.resHeight, gap - 50 - w.resTop);
    QCOMPARE(w.inpHeight, inp + res - w.resHeight);
  }

  void clearCommands() {
    Ide ide;
    MainWindow& w = ide.window;
    ide.enter("(CAR '(1 2))");
    w.rtfInp->setPlainText("typed");
    // While the machine is busy both clear buttons must leave their boxes alone.
    ide.m.busyFlag = true;
    w.button(7).action->trigger();
    w.button(8).action->trigger();
    QCOMPARE(ide.input(), QStringLiteral("typed"));
    QVERIFY(!ide.output().isEmpty());
    ide.m.busyFlag = false;
    w.mnuCi.action->trigger();
    QCOMPARE(ide.input(), QString());
    // A new text colour alone changes nothing yet: clearing by the menu keeps the black format for
    // the next output, while button 8 also takes up the new colour.
    w.oForeColor = 0x0000FF;  // red
    w.mnuCo.action->trigger();
    QCOMPARE(ide.output(), QString());
    w.appendOutput(u"kept");
    QCOMPARE(w.rtfRes->document()->begin().begin().fragment().charFormat().foreground().color(),
             QColor(Qt::black));
    w.button(8).action->trigger();
    w.appendOutput(u"reset");
    QCOMPARE(w.rtfRes->document()->begin().begin().fragment().charFormat().foreground().color(),
             QColor(Qt::red));
  }

  void popupOfTheOutputBox() {
    Ide ide;
    MainWindow& w = ide.window;
    QApplication::clipboard()->setText("clip");
    QTest::mouseClick(w.rtfRes->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QVERIFY(w.mnuClip->isVisible());
    QCOMPARE(w.popupBox, w.rtfRes);
    // Paste is off although the clipboard holds text, since the click was on the output box; Copy
    // is off because nothing is selected there.
    QVERIFY(!w.mnuCopy.enabled() && !w.mnuPaste.enabled());
    w.mnuClip->hide();
    w.rtfInp->setPlainText("abc");
    w.rtfInp->selectAll();
    QTest::mouseClick(w.rtfInp->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(w.mnuCopy.enabled() && w.mnuPaste.enabled());
    w.mnuClip->hide();
  }

  void copyTakesTheBoxLastMarked() {
    Ide ide;
    MainWindow& w = ide.window;
    QApplication::clipboard()->setText("before");
    w.mnuCopy.action->trigger();  // no box marked yet
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    w.rtfInp->setPlainText("from input");
    w.rtfInp->selectAll();
    w.rtfInp->setFocus();
    // Set after the selection, so whatever the selection stored here is overwritten and Copy has
    // to find the text through the focused input box.
    w.copyBox = -1;
    w.mnuCopy.action->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("from input"));
    w.rtfInp->clear();
    w.mnuPaste.action->trigger();
    QCOMPARE(ide.input(), QStringLiteral("from input"));
    w.mnuClearclip.action->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString());
  }

  void openingTheClearMenuEmptiesTheClipboard() {
    Ide ide;
    QApplication::clipboard()->setText("x");
    auto* clear = ide.window.mnuClear.action->menu();
    // Emitting the signal runs the handler without a menu on screen, and shows that no item need
    // be chosen.
    emit clear->aboutToShow();
    QCOMPARE(QApplication::clipboard()->text(), QString());
  }

  void horizontalScrollSwitch() {
    Ide ide;
    MainWindow& w = ide.window;
    // The right click makes the input box the popup's box, so the switch that follows changes its
    // wrapping and leaves the output box as it was.
    QTest::mouseClick(w.rtfInp->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    w.mnuClip->hide();
    ide.m.busyFlag = true;  // the switch ignores it
    w.mnuHScroll.action->trigger();
    QVERIFY(w.inpHScroll && !w.resHScroll);
    QCOMPARE(w.rtfInp->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(w.mnuHScroll.action->isChecked());
    w.mnuHScroll.action->trigger();
    QVERIFY(!w.inpHScroll);
    QCOMPARE(w.rtfInp->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  }

  void helpNeedsItsFile() {
    Ide ide;
    // The test looks for the file itself, so it holds whether or not the help is installed.
    bool present = std::filesystem::exists(shareFolder(executableDir()) / "help/index.html");
    QCOMPARE(ide.window.mnuHelp.enabled(), present);
    QCOMPARE(ide.window.button(25).enabled(), present);
  }

  void exitSavesThePlaceAndEnds() {
    Ide ide;
    ide.window.button(27).action->trigger();
    // The test host only records the end, so the test goes on and can look for the file in its
    // own, initially empty home folder.
    QVERIFY(ide.host.ended);
    QVERIFY(std::filesystem::exists(homeFolder() / "quillane.pos"));
  }
};

static RegisterTest<FrameTest> frameTests;

}  // namespace ql

#include "frame_test.moc"
