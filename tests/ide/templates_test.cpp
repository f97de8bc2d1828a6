// Code templates: reading the template file, the picker's lines, search and
// insertion into a plain-text box, and the main window's command.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "gui/templates.h"
#include "ide/ide_test.h"
#include "platform/paths.h"

namespace ql {

namespace {

// Feeds one sample template file through the parser and the picker, then checks what reaches a
// text box, the clipboard and the main window. In the sample :# starts a comment, :: a group and :
// a template; other lines are body text of the template above them. Picker writes it to a
// temporary file and opens a picker over that. The list is sorted, so row 0 is defun and row 1 is
// let, and the insertion tests rely on this order. They set rtfBox and a row first, since
// InsertTemplate works from both.
const char* const Fixture =
    ":# a comment\n"
    ": orphan above every group\n"
    "(ORPHAN)\n"
    ":: Формы\n"
    ": let Локальные переменные\n"
    "(LET ((X 1))\n"
    ":# a comment between body lines\n"
    "  X)\n"
    ": defun Определение функции\n"
    "(DEFUN F (X) X)\n"
    ":: Равные\n"
    ": bb второй\n"
    "(B)\n"
    ": aa первый\n"
    "(A)\n"
    ": solo\n"
    "(S)\n";

// A picker over the fixture, written to a temporary file.
struct Picker {
  // The file is closed before the picker gets its path, so the text is on disk by then. The picker
  // sits behind a pointer because its construction has to wait for the file.
  Picker(const QByteArray& text = Fixture) {
    QFile f(dir.path() + "/patterns.patt");
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    picker = std::make_unique<TemplatePicker>(std::filesystem::path(f.fileName().toStdString()));
  }
  QStringList lines() const {
    QStringList l;
    for (int i = 0; i < picker->lstPatt->count(); ++i) l << picker->lstPatt->item(i)->text();
    return l;
  }
  void select(int row) { picker->lstPatt->setCurrentRow(row); }
  // Declared before picker and so destroyed after it: the folder stays as long as the picker
  // lives.
  QTemporaryDir dir;
  std::unique_ptr<TemplatePicker> picker;
};

// A box holding the text with the caret at a position.
void setBox(QPlainTextEdit& box, const QString& text, int caret) {
  box.setPlainText(text);
  // textCursor() gives a copy, so the moved cursor has to be set back on the box.
  QTextCursor c = box.textCursor();
  c.setPosition(caret);
  box.setTextCursor(c);
}

}  // namespace

class TemplatesTest : public QObject {
  Q_OBJECT

 private slots:
  void fileLinesAreClassified() {
    TemplateFile f = parseTemplates(QString::fromUtf8(Fixture).replace("\n", "\r\n"));
    QCOMPARE(f.groups, (QStringList{"Формы", "Равные"}));
    QCOMPARE(int(f.templates.size()), 6);
    // Groups count from 1; 0 marks a template above the first group, such as orphan.
    QCOMPARE(f.templates[0].group, 0);
    QCOMPARE(f.templates[1].name, QStringLiteral("let Локальные переменные"));
    // The comment between the two body lines drops out, and the CRLF input ends up with plain line
    // feeds.
    QCOMPARE(f.templates[1].body, QStringLiteral("(LET ((X 1))\n  X)\n"));
    QCOMPARE(f.templates[5].group, 2);
  }

  void whatGoesBeyondTheLimitsIsDropped() {
    QString text = "::g\n";
    for (int i = 0; i < 301; ++i) text += QStringLiteral(": t%1 x\n").arg(i);
    for (int i = 0; i < 101; ++i) text += QStringLiteral("line %1\n").arg(i);
    for (int i = 0; i < 200; ++i) text += QStringLiteral("::h%1\n").arg(i);
    TemplateFile f = parseTemplates(text);
    QCOMPARE(int(f.templates.size()), 300);
    QCOMPARE(f.groups.size(), 200);
    // g and h0 to h198 make 200 groups; h199 is the one too many.
    QCOMPARE(f.groups.back(), QStringLiteral("h198"));

    TemplateFile long_ = parseTemplates(": first\n::g\n: t x\n" + QString("l\n").repeated(101));
    QCOMPARE(long_.templates[1].body.count(u'\n'), 100);
  }

  void keyWordsAlignTheirDashes() {
    Picker p;
    // Sorted by character codes: "defun" before "let".
    QCOMPARE(p.lines(), (QStringList{"defun - Определение функции", "let   - Локальные переменные"}));
    // lstNum maps a row to the template's index in the file: row 0 is defun, the third one read,
    // hence 2.
    QCOMPARE(p.picker->lstNum, (std::vector<int>{2, 1}));
    p.picker->Combo1->setCurrentIndex(1);
    // Index 1 is the second group, the one a template's group field calls 2. solo has no
    // description, but its line keeps the dash.
    p.picker->selectGroup(1);
    QCOMPARE(p.lines(), (QStringList{"aa   - первый", "bb   - второй", "solo - "}));
    QFontMetrics metrics(p.picker->lstPatt->font());
    // The expected extent is the line's width with two wide letters as a margin, or 0 when that
    // fits the viewport, so the check does not depend on the font in use.
    int widest = metrics.horizontalAdvance("aa   - первыйШШ");
    QCOMPARE(p.picker->scrollExtent, widest > p.picker->lstPatt->viewport()->width() ? widest : 0);
  }

  void equalKeyWordsNeedNoPadding() {
    QCOMPARE(templateLines({}), QStringList());
    CodeTemplate a{"abc first", "", 1}, b{"xyz second", "", 1};
    QCOMPARE(templateLines({&a, &b}), (QStringList{"abc - first", "xyz - second"}));
  }

  void searchIgnoresLetterCaseAndDoesNotWrap() {
    Picker p;
    TemplatePicker& t = *p.picker;
    QVERIFY(!t.cmdFst->isEnabled());
    t.txtSearch->setText("LET");
    QVERIFY(t.cmdFst->isEnabled() && !t.cmdNxt->isEnabled());
    QTest::keyClick(t.txtSearch, Qt::Key_Return);
    QCOMPARE(t.lstPatt->currentRow(), 1);
    QVERIFY(t.cmdNxt->isEnabled());
    t.txtSearch->setText(" - ");
    t.FindFirst();
    QCOMPARE(t.lstPatt->currentRow(), 0);
    t.FindNext();
    QCOMPARE(t.lstPatt->currentRow(), 1);
    t.FindNext();
    QCOMPARE(t.lstPatt->currentRow(), 1);
    QVERIFY(!t.cmdNxt->isEnabled());
    // Row 1 reads "let   - ..." with three spaces together, so a literal search would move there
    // from row 0. A blank text has to leave the row alone.
    t.txtSearch->setText("   ");
    t.lstPatt->setCurrentRow(0);
    t.FindFirst();
    QCOMPARE(t.lstPatt->currentRow(), 0);
  }

  void insertionIndentsByTheCaretsColumn_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("result");
    // The indent is the caret's column less 1 on the first line and the column plus 1 on the
    // second: column 3 gives 2 here, while caret 5 below is column 2 of line two and gives 3. The
    // body ends in a line break, so a line holding just the indent follows it.
    QTest::newRow("first line, third character")
        << "abcdef" << 3 << "abc\n  (DEFUN F (X) X)\n  \ndef";
    QTest::newRow("start of the second line") << "ab\ncd" << 3 << "ab\n\n (DEFUN F (X) X)\n \ncd";
    QTest::newRow("second column of the second line")
        << "ab\ncd" << 5 << "ab\ncd\n   (DEFUN F (X) X)\n   \n";
    // Position 0 is taken as 1, so the template lands after x. The empty box has no character to
    // step over.
    QTest::newRow("caret at the very start") << "xy" << 0 << "x\n(DEFUN F (X) X)\n\ny";
    QTest::newRow("empty box") << "" << 0 << "\n(DEFUN F (X) X)\n\n";
  }
  void insertionIndentsByTheCaretsColumn() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, result);
    Picker p;
    QPlainTextEdit box;
    setBox(box, text, caret);
    p.picker->rtfBox = &box;
    p.select(0);
    p.picker->show();
    p.picker->InsertTemplate();
    QCOMPARE(box.toPlainText(), result);
    QCOMPARE(box.textCursor().position(), std::max(caret, 1));
    QVERIFY(!p.picker->isVisible());
  }

  void clipboardGetsTheLinesWithoutIndent() {
    Picker p;
    QPlainTextEdit box;
    setBox(box, "ab\ncd", 5);
    p.picker->rtfBox = &box;
    p.select(1);
    p.picker->InsertTemplate();
    // The two spaces before X) belong to the template. The box's indent of 3 is left out, while
    // the closing line break is kept.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("(LET ((X 1))\n  X)\n\n"));
    QApplication::clipboard()->setText("kept");
    p.picker->chkSave->setChecked(false);
    p.select(0);
    p.picker->InsertTemplate();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
  }

  void okWithNothingSelectedBeeps() {
    Picker p;
    QPlainTextEdit box;
    setBox(box, "ab", 1);
    p.picker->rtfBox = &box;
    p.picker->show();
    p.picker->lstPatt->setCurrentRow(-1);
    QTest::mouseClick(p.picker->Command1, Qt::LeftButton);
    QCOMPARE(p.picker->beeps, 1);
    QCOMPARE(box.toPlainText(), QStringLiteral("ab"));
    QVERIFY(p.picker->isVisible());
  }

  void noFileOrNoGroupLeavesThePickerEmpty() {
    TemplatePicker missing(std::filesystem::path("/nonexistent/patterns.patt"));
    QCOMPARE(missing.Combo1->count(), 0);
    QCOMPARE(missing.lstPatt->count(), 0);
    // The template falls into group 0, which has no entry in Combo1, so it is not listed.
    Picker headerless(": t x\n(T)\n");
    QCOMPARE(headerless.picker->Combo1->count(), 0);
    QCOMPARE(headerless.picker->lstPatt->count(), 0);
  }

  // The user's own file in the home folder comes before the shipped one.
  void theHomeFoldersFileComesFirst() {
    Ide ide;
    QCOMPARE(QString::fromStdString(templateFilePath().filename().string()),
             QStringLiteral("patterns.patt"));
    // With no file in the home folder yet, the path has to lead to another existing one. The same
    // call after the write gives the new file, so the choice is made per call.
    QVERIFY(QString::fromStdString(templateFilePath().string()) != ide.path("Patt/patterns.patt"));
    QVERIFY(std::filesystem::is_regular_file(templateFilePath()));
    QDir(ide.home.path()).mkdir("Patt");
    ide.write("Patt/patterns.patt", Fixture);
    QCOMPARE(QString::fromStdString(templateFilePath().string()), ide.path("Patt/patterns.patt"));
  }

  void mainWindowsCommandWaitsForTheEvaluation() {
    Ide ide;
    ide.m.busyFlag = true;
    ide.window.clickButton(6);
    QVERIFY(!ide.window.frmAskPatt);
    ide.m.busyFlag = false;
    QDir(ide.home.path()).mkdir("Patt");
    ide.write("Patt/patterns.patt", Fixture);
    ide.window.rtfInp->setPlainText("(A)");
    ide.window.rtfInp->moveCursor(QTextCursor::End);
    // Queued before the click, because a timer fires only inside an event loop and the one it
    // finds is the command's own: the text is checked right after clickButton returns.
    QTimer::singleShot(0, &ide.window, [&] {
      TemplatePicker& t = ide.window.templatePicker();
      t.lstPatt->setCurrentRow(0);
      t.InsertTemplate();
    });
    ide.window.clickButton(6);
    QCOMPARE(ide.window.templatePicker().rtfBox, static_cast<QPlainTextEdit*>(ide.window.rtfInp));
    QCOMPARE(ide.input(), QStringLiteral("(A)\n  (DEFUN F (X) X)\n  \n"));
  }
};

static RegisterTest<TemplatesTest> registered;

}  // namespace ql

#include "templates_test.moc"
