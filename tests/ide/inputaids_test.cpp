// The input box's aids: the command history, the marking of a bracket
// pair by a click, Shift+Insert, and READ's line over the input box.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTimer>
#include <functional>

#include "ide/ide_test.h"
#include "gui/brackets.h"
#include "support/timing.h"

namespace ql {

namespace {

// An input box whose text colour is not the inverse of its back colour.
void styleInput(MainWindow& w) {
  BoxStyle input;
  input.foreColor = 0x800000;
  w.styleBoxes(input, BoxStyle());
}

}  // namespace

class InputAidsTest : public QObject {
  Q_OBJECT

 private slots:
  void historyKeepsTheLastHundred() {
    CmdHistory h;
    for (int i = 1; i <= 101; ++i) h.add(txt(QString::number(i)));
    QCOMPARE(h.count(), std::size_t(100));
    QCOMPARE(qs(h.recall()), QStringLiteral("101"));
    for (int i = 100; i > 2; --i) h.recall();
    QCOMPARE(qs(h.recall()), QStringLiteral("2"));  // the first input was dropped
    QCOMPARE(qs(h.recall()), QStringLiteral("101"));
  }

  void recallGoesBackAndStartsAgainAfterAnInput() {
    Ide ide;
    for (const char* input : {"(CAR '(1))", "(CAR '(2))", "(CAR '(3))"}) ide.enter(input);
    QStringList recalled;
    for (int i = 0; i < 4; ++i) {
      ide.window.RecallCommand();
      recalled << ide.input();
      QCOMPARE(ide.window.rtfInp->textCursor().position(), int(ide.input().size()));
    }
    QCOMPARE(recalled, (QStringList{"(CAR '(3))", "(CAR '(2))", "(CAR '(1))", "(CAR '(3))"}));
    ide.window.RecallCommand();  // (CAR '(2)) now, submitted again
    ide.enter("");
    ide.window.RecallCommand();
    QCOMPARE(ide.input(), QStringLiteral("(CAR '(2))"));
    QCOMPARE(ide.window.history.count(), std::size_t(4));
  }

  void bracketSpans_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("from");  // 0: nothing is marked
    QTest::addColumn<int>("to");
    const QString nested = "(A (B) \")\" C)";
    QTest::newRow("after the last )") << nested << int(nested.size()) << 1 << int(nested.size());
    QTest::newRow("after the first (") << nested << 1 << 1 << int(nested.size());
    QTest::newRow("inner pair") << nested << 6 << 4 << 6;
    QTest::newRow("( without partner") << "(A (B" << 1 << 0 << 0;
    QTest::newRow(") without partner") << "A)" << 2 << 0 << 0;
    QTest::newRow("no bracket before the caret") << "(A)" << 2 << 0 << 0;
    QTest::newRow("caret at the start") << "(A)" << 0 << 0 << 0;
    QTest::newRow("comments are not known") << "(A ; )\n)" << 6 << 1 << 6;
    const QString lines = "(A\n(B \"(\n)\"\n\n) C)";
    QTest::newRow("over lines, forwards") << lines << 1 << 1 << int(lines.size());
    QTest::newRow("over lines, backwards") << lines << int(lines.size()) << 1 << int(lines.size());
    QTest::newRow("a line break before the caret") << lines << 3 << 0 << 0;
    QTest::newRow("caret past the end") << "(A)" << 4 << 0 << 0;
  }
  void bracketSpans() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, from);
    QFETCH(int, to);
    auto span = bracketSpan(QTextDocument(text), caret);
    if (from == 0) {
      QVERIFY(!span);
      return;
    }
    QVERIFY(span);
    QCOMPARE(span->first, from);
    QCOMPARE(span->second, to);
  }

  // The probe finds the text colour by the mouse; its inverse, pale on
  // white, would hardly show, so the pair takes the highlight colour. A
  // second click gives it the text colour back.
  void clickMarksTheBracketPair() {
    Ide ide;
    MainWindow& w = ide.window;
    styleInput(w);
    const QString text = "X (A (B) \")\" C)";
    w.rtfInp->setPlainText(text);
    w.rtfInp->setFocus();
    clickAfter(w.rtfInp, int(text.size()));
    QCOMPARE(w.rtfInp->textCursor().position(), int(text.size()));
    QVERIFY(!w.rtfInp->textCursor().hasSelection());
    const QColor highlight = w.rtfInp->palette().color(QPalette::Highlight);
    for (int i = 0; i < 2; ++i) QCOMPARE(colourAt(w.rtfInp, i), qtColor(0x800000));
    for (int i = 2; i < text.size(); ++i) QCOMPARE(colourAt(w.rtfInp, i), highlight);
    clickAfter(w.rtfInp, int(text.size()));
    for (int i = 2; i < text.size(); ++i) QCOMPARE(colourAt(w.rtfInp, i), qtColor(0x800000));
  }

  // A text colour whose inverse shows well keeps the probe's colour.
  void aVisibleInverseIsKept() {
    Ide ide;
    MainWindow& w = ide.window;
    BoxStyle input;
    input.foreColor = 0xFFFF00;  // cyan; its inverse is red
    w.styleBoxes(input, BoxStyle());
    w.rtfInp->setPlainText("(A)");
    w.rtfInp->setFocus();
    clickAfter(w.rtfInp, 3);
    QCOMPARE(colourAt(w.rtfInp, 0), qtColor(0x0000FF));
  }

  // Black on white: the probe meets the background first and would paint
  // the pair black again; on screen the pair does not look black.
  void withDefaultColoursTheMarkShows() {
    Ide ide;
    MainWindow& w = ide.window;
    w.rtfInp->setPlainText("(AAAA)");
    w.rtfInp->setFocus();
    clickAfter(w.rtfInp, 6);
    w.rtfInp->setCursorWidth(0);  // the caret is black too
    QCoreApplication::processEvents();
    QTextCursor c(w.rtfInp->document());
    QRect first = w.rtfInp->cursorRect(c);
    c.setPosition(6);
    QRect span = first.united(w.rtfInp->cursorRect(c));
    QImage shot = w.rtfInp->viewport()->grab().toImage();
    int dark = 0, inked = 0;
    for (int y = span.top(); y <= span.bottom(); ++y)
      for (int x = span.left(); x <= span.right(); ++x) {
        QColor p = shot.pixelColor(x, y);
        if (p == Qt::white) continue;
        ++inked;
        dark += p.lightness() < 40;
      }
    QVERIFY(inked > 20);
    QCOMPARE(dark, 0);
  }

  void clickWithoutAPartnerMarksNothing() {
    Ide ide;
    MainWindow& w = ide.window;
    styleInput(w);
    w.rtfInp->setPlainText("(A (B)");
    w.rtfInp->setFocus();
    clickAfter(w.rtfInp, 1);
    QCOMPARE(w.rtfInp->textCursor().position(), 1);
    for (int i = 0; i < 6; ++i) QCOMPARE(colourAt(w.rtfInp, i), qtColor(0x800000));
  }

  void shiftInsertPastesPlainText() {
    Ide ide;
    auto* data = new QMimeData;
    data->setHtml("<b>bold</b> text");
    data->setText("bold text");
    QApplication::clipboard()->setMimeData(data);
    TextBox* box = ide.window.rtfInp;
    box->setPlainText("a  b");
    QTextCursor c = box->textCursor();
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(ide.input(), QStringLiteral("abold textb"));
    QTextCursor pasted(box->document());
    pasted.setPosition(3);
    QVERIFY(pasted.charFormat().fontWeight() != QFont::Bold);
  }

  // An unbalanced line gets a line break; the READ builtin gets both lines
  // once they balance, and the box goes away again.
  void readLineTakesTheInputBoxFont() {
    Ide ide;
    BoxStyle input;
    input.fontName = u"Courier New";
    input.fontSize = 14;
    ide.window.styleBoxes(input, BoxStyle());
    ide.window.showReadBox(true);
    QCOMPARE(ide.window.rtfRead->font(), ide.window.rtfInp->font());
    ide.window.showReadBox(false);
  }

  void readLineWaitsForBalancedBrackets() {
    Ide ide;
    MainWindow& w = ide.window;
    bool shownOverTheInput = false;
    QString afterFirstLine;
    // Types once READ has shown its box (evaluation pumps events, so a timer
    // can fire before that); the focus is the window's own, whichever window
    // the platform made active.
    std::function<void()> typeWhenShown = [&] {
      if (!w.rtfRead->isVisible()) return QTimer::singleShot(20, typeWhenShown);
      shownOverTheInput = w.Shape1->isVisible() && !w.rtfInp->isVisible() && w.focusWidget() == w.rtfRead;
      QTest::keyClicks(w.rtfRead, "(A (B)");
      QTest::keyClick(w.rtfRead, Qt::Key_Return);
      afterFirstLine = w.rtfRead->toPlainText();
      QTest::keyClicks(w.rtfRead, "C)");
      QTest::keyClick(w.rtfRead, Qt::Key_Return);
    };
    QTimer::singleShot(50, typeWhenShown);
    ide.m.settings.mgc = 1;  // no collector's note after the result
    ide.enter("(READ)");
    QVERIFY(shownOverTheInput);
    QCOMPARE(afterFirstLine, QStringLiteral("(A (B)\n"));
    QVERIFY2(ide.output().endsWith("(READ)\n(A (B)\nC)\n\n==> (A (B) C)\n"), qPrintable(ide.output()));
    QVERIFY(!w.rtfRead->isVisible() && !w.Shape1->isVisible() && w.rtfInp->isVisible());
    QCOMPARE(w.rtfRead->toPlainText(), QString());
  }

  // A key typed into a long READ line costs no copy of the line: a hundred
  // keys after eight times as many lines take no longer. Copied at every
  // key, they took five times as long.
  void keysTypedIntoALongReadLineCopyNothing() {
    Ide ide;
    MainWindow& w = ide.window;
    ide.m.settings.tInt = 0;  // no time limit for READ's wait
    auto typing = [&](int lines) {
      return testing::fastestOf(3, [&] {
        w.rtfRead->setPlainText(QStringLiteral("(A\n").repeated(lines));
        w.rtfRead->moveCursor(QTextCursor::End);
        return testing::timeOf([&] { QTest::keyClicks(w.rtfRead, QString(100, u'B')); });
      });
    };
    std::chrono::steady_clock::duration few{}, many{};
    QTimer::singleShot(50, [&] {
      few = typing(5000);
      many = typing(40000);
      w.rtfRead->setPlainText("(A");
      w.rtfRead->moveCursor(QTextCursor::End);
      QTest::keyClicks(w.rtfRead, ")");
      QTest::keyClick(w.rtfRead, Qt::Key_Return);
    });
    ide.enter("(READ)");
    QVERIFY2(ide.output().contains("(READ)\n(A)\n"), qPrintable(ide.output().right(100)));
    QVERIFY2(many < 2 * few + std::chrono::milliseconds(20),
             qPrintable(QString("%1 ms, %2 ms").arg(few.count() / 1e6).arg(many.count() / 1e6)));
  }

  // The line's count knows no strings: a "(" between quotes waits for a ")".
  void readLineCountsQuotedBrackets() {
    Ide ide;
    MainWindow& w = ide.window;
    bool handedEarly = true;
    QTimer::singleShot(50, [&] {
      QTest::keyClicks(w.rtfRead, "(A \"(\")");
      QTest::keyClick(w.rtfRead, Qt::Key_Return);
      handedEarly = !w.readText.empty();
      QTest::keyClicks(w.rtfRead, ")");
      QTest::keyClick(w.rtfRead, Qt::Key_Return);
    });
    ide.enter("(READ)");
    QVERIFY(!handedEarly);
    QVERIFY2(ide.output().contains("(READ)\n(A \"(\")\n)\n"), qPrintable(ide.output()));
  }
};

static RegisterTest<InputAidsTest> inputAidsTests;

}  // namespace ql

#include "inputaids_test.moc"
