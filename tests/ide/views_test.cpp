// The object and variables views over the boxes, the configuration
// command and the popup's font and colour commands.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "core/atoms.h"
#include "gui/configdialog.h"
#include "ide/assolist.h"
#include "ide/ide_test.h"
#include "ide/objectlist.h"

namespace ql {

namespace {

// The object view's row whose column 0 reads `name`; 0 when none does.
int objectRow(ObjectList* list, const QString& name) {
  // Row 0 is the heading, so RowCount() is one more than the number of objects and 0 is free to
  // mean not found. CellText() reads the current cell, so the search moves it and leaves it in
  // column 0 of the row found.
  for (int row = 1; row < list->RowCount(); ++row) {
    list->setCurRow(row);
    list->setCurCol(0);
    if (list->CellText() == name) return row;
  }
  return 0;
}

// Reading moves the list's current cell, so a CurCol() after this tells of the lookup and not of
// an earlier click.
QString objectCell(ObjectList* list, int row, int col) {
  list->setCurRow(row);
  list->setCurCol(col);
  return list->CellText();
}

// Selects a row's cell as the user does, and gives the details shown.
QStringList select(ObjectList* list, int row, int col) {
  // A marker, so that a caption left from an earlier selection cannot pass for this one's.
  list->setDetailCaption("-");
  QTableView* table = list->table();
  table->setCurrentIndex(QModelIndex());  // so that the click changes the current cell
  // The list counts its heading as row 0 and the table model does not, hence row - 1.
  QModelIndex at = table->model()->index(row - 1, col);
  // The click goes by a point in the viewport, so the cell has to be scrolled into view before
  // visualRect() is asked for it.
  table->scrollTo(at);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(at).center());
  return {list->DetailCaption(), list->DetailText()};
}

// Rows count from 1, as in select(). What the click does depends on the column: 0 is the delete
// mark, 1 the name and 2 the value.
void clickVariable(AssocList* list, int row, int col) {
  QTableView* table = list->table();
  table->scrollTo(table->model()->index(row - 1, col));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualRect(table->model()->index(row - 1, col)).center());
}

QString assoCell(AssocList* list, int row, int col) {
  list->setCurRow(row);
  list->setCurCol(col);
  return list->CellText();
}

}  // namespace

class ViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void objectView() {
    Ide ide;
    MainWindow& w = ide.window;
    // The inputs give one object for each case below: a function, a value, a complex number, a
    // property list, an empty one and an atom with nothing attached.
    for (const char* input : {"(DEFUN F (X) X)", "(CSETQ S \"abc\")", "(SETQ Z #C(1 2))",
                              "(SPROPL 'P '(C 1))", "(SPROPL 'Q NIL)", "'PLAIN"})
      ide.enter(input);
    // SPROPL with NIL leaves no list at all here; the atom NIL as a property
    // list is set directly.
    assign(ide.m.objList.find(u"Q")->plist, ide.m.nil);
    w.button(15).action->trigger();
    ObjectList* list = &w.objectList();
    QVERIFY(list->isVisible() && !w.rtfInp->isVisible());
    QCOMPARE(list->RowCount(), int(ide.m.objList.count()) + 1);
    // The list reaches from the top of the output box down to the status bar, beyond the output
    // box's own height.
    QCOMPARE(list->geometry(), QRect(w.rtfRes->x(), w.rtfRes->y(), w.rtfRes->width(),
                                     w.StatusBar1->y() - w.rtfRes->y()));
    int f = objectRow(list, "F");
    QCOMPARE(objectCell(list, f, 1), QStringLiteral("EXPR;"));
    // The details leave out the function's name: (DEFUN F (X) X) becomes its parameters and body,
    // ((X) X).
    QCOMPARE(select(list, f, 1), (QStringList{"Определяющее выражение функции F", "((X) X)"}));
    QCOMPARE(list->CurCol(), 1);
    int s = objectRow(list, "S");
    QVERIFY(objectCell(list, s, 1).startsWith(QStringLiteral("APVAL;")));
    QCOMPARE(select(list, s, 0), (QStringList{"Значение", "\"abc\""}));
    int text = objectRow(list, "\"abc\"");
    QVERIFY(text > 0);
    QCOMPARE(objectCell(list, text, 1), QStringLiteral("STRING;"));
    // With no value, function or properties to show, the caption is the object's own text and the
    // details are empty.
    QCOMPARE(select(list, text, 0), (QStringList{"\"abc\"", ""}));
    QCOMPARE(objectCell(list, objectRow(list, "#C(1 2)"), 1), QString());
    QCOMPARE(objectCell(list, objectRow(list, "P"), 2), QStringLiteral("(C 1)"));
    int q = objectRow(list, "Q");
    // A NIL property list leaves the cell blank, yet a click still names it in the details.
    QCOMPARE(objectCell(list, q, 2), QString());
    QCOMPARE(select(list, q, 0), (QStringList{"Список нестандартных свойств атома Q", "NIL"}));
    QCOMPARE(select(list, objectRow(list, "PLAIN"), 0), (QStringList{"PLAIN", ""}));
    QCOMPARE(objectCell(list, objectRow(list, "CAR"), 1), QStringLiteral("SUBR;"));
    QVERIFY(!w.mnuExit.enabled());

    w.mnuObj.action->trigger();  // hides it
    QVERIFY(!list->isVisible() && w.rtfInp->isVisible() && w.rtfInp->hasFocus());
    QVERIFY(w.mnuExit.enabled());
    // Entered while the list is hidden, so it can be found below only if showing the list fills it
    // again.
    ide.enter("'NEWCOMER");
    w.mnuObj.action->trigger();
    QVERIFY(objectRow(list, "NEWCOMER") > 0);
  }

  void columnWidthsGoToThePositionFile() {
    Ide ide;
    ide.window.objectList().setColumnWidths("150;60;400;");
    QCOMPARE(ide.window.objectList().ColumnWidths(), QStringLiteral("150;60;400;"));
    ide.host.saveWindowPosition();
    // The widths come after the file's first four lines, one to a line with a space in front; just
    // the last keeps its semicolon.
    QStringList pos = ide.lines("quillane.pos");
    QCOMPARE(pos.mid(4), (QStringList{" 150", " 60", " 400;"}));
  }

  void noGlobalVariable() {
    Ide ide;
    ide.window.button(16).action->setEnabled(true);  // as if clicked anyway
    // Called directly, because the command has to cope with an empty context even when it is on:
    // it gives a message and the input box stays in view.
    ide.window.showVariables();
    QCOMPARE(ide.host.messages, std::vector<Text>{u"Глобальных переменных нет"});
    QVERIFY(!ide.window.assocList().isVisible() && ide.window.rtfInp->isVisible());
  }

  void variablesView() {
    Ide ide;
    MainWindow& w = ide.window;
    QVERIFY(!w.button(16).enabled() && !w.mnuAsso.enabled());
    // With its quotes this value prints as 79 characters and is shown whole. The 78 letters of B
    // print as 80 and get " ..." after them.
    ide.enter("(SETQ A \"" + QString(77, u'x') + "\")");
    ide.enter("(SETQ B \"" + QString(78, u'y') + "\")");
    QVERIFY(w.button(16).enabled() && w.mnuAsso.enabled());
    w.button(16).action->trigger();
    AssocList* list = &w.assocList();
    QVERIFY(list->isVisible() && !w.rtfInp->isVisible());
    // Newest first: B, then *, bound by the cycle to the first result, then A.
    QCOMPARE(list->RowCount(), 4);
    QCOMPARE(assoCell(list, 1, 1), QStringLiteral("B"));
    QCOMPARE(assoCell(list, 1, 2), "\"" + QString(78, u'y') + QStringLiteral("\" ..."));  // 80 printed
    QCOMPARE(assoCell(list, 2, 1), QStringLiteral("*"));
    QCOMPARE(assoCell(list, 3, 1), QStringLiteral("A"));
    QCOMPARE(assoCell(list, 3, 2), "\"" + QString(77, u'x') + "\"");
    QCOMPARE(list->table()->columnWidth(0), AssocList::MarkWidth);
    clickVariable(list, 1, 1);
    clickVariable(list, 2, 2);
    QVERIFY(ide.host.messages.empty());
    // One No is queued. Once it is used up the host answers Yes, so the later clicks delete
    // without more set-up.
    ide.host.answers = {Host::Answer::No};
    clickVariable(list, 1, 0);
    QCOMPARE(ide.host.messages, std::vector<Text>{u"Удалить переменную B (Да/Нет)?"});
    QCOMPARE(ide.m.globCount, 3);
    // Row 1 is deleted twice, first B and then *, since the rows below move up. A is left.
    for (int left : {2, 1}) {
      clickVariable(list, 1, 0);  // Yes
      QCOMPARE(ide.m.globCount, left);
      QCOMPARE(list->RowCount(), left + 1);
    }
    QCOMPARE(assoCell(list, 1, 1), QStringLiteral("A"));
    // Deleting the last variable also closes the view and turns its commands off, as there is
    // nothing left to show.
    clickVariable(list, 1, 0);
    QCOMPARE(ide.m.globCount, 0);
    QVERIFY(!ide.m.globCtx.get() || ide.m.isNil(ide.m.globCtx.get()));
    QCOMPARE(list->RowCount(), 2);  // row 1 cleared, not removed
    QCOMPARE(assoCell(list, 1, 1), QString());
    QVERIFY(!list->isVisible() && w.rtfInp->isVisible() && w.rtfRes->isVisible());
    QVERIFY(!w.mnuAsso.enabled() && !w.button(16).enabled());
    QVERIFY(w.mnuExit.enabled());
  }

  // Two bindings of one name: deleting the older row unlinks the older
  // binding, so the variable keeps the newer value.
  void deletingAnOlderDuplicate() {
    Ide ide;
    MainWindow& w = ide.window;
    ide.enter("(SETQ X 1)");
    ide.enter("(SETQ Y 5)");
    // A binding is a list of name and value, here (X 2). It goes in front of the older ones, so a
    // lookup from the front meets it first.
    Ref newer = ide.m.cons(MakeAtom(ide.m, u"X"), ide.m.cons(MakeAtom(ide.m, u"2"), nullptr).get());
    ide.m.globCtx = ide.m.cons(newer.get(), ide.m.globCtx.get());
    // The count is kept apart from the list, so a binding added by hand needs it raised by hand
    // too.
    ide.m.globCount = 4;  // X (newer), Y, *, X (older)
    w.showVariables();
    AssocList* list = &w.assocList();
    QCOMPARE(assoCell(list, 1, 1), QStringLiteral("X"));
    QCOMPARE(assoCell(list, 4, 1), QStringLiteral("X"));
    // Row 4 has to map to the fourth binding. A deletion that took the first match by name would
    // hit the newer X in row 1 and leave the value 1.
    clickVariable(list, 4, 0);
    QCOMPARE(ide.m.globCount, 3);
    QCOMPARE(list->RowCount(), 4);
    QCOMPARE(assoCell(list, 1, 2), QStringLiteral("2"));
    w.showVariables();  // hidden
    w.showVariables();  // shown afresh
    QCOMPARE(list->RowCount(), 4);
    QCOMPARE(assoCell(list, 1, 2), QStringLiteral("2"));
    QCOMPARE(assoCell(list, 2, 1), QStringLiteral("Y"));
    w.showVariables();
    // The evaluator has to agree with the rows: X still has its newer value.
    ide.enter("X");
    QVERIFY(ide.output().endsWith("\n==> 2\n"));
  }

  void tooltipOverTheMarks() {
    Ide ide;
    ide.enter("(SETQ A 1)");
    ide.window.showVariables();
    QWidget* viewport = ide.window.assocList().table()->viewport();
    // x 5 lies over the mark column and x 60 to the right of it, where the hint has to be cleared
    // again.
    QTest::mouseMove(viewport, QPoint(5, 5));
    QCOMPARE(ide.window.assocList().table()->toolTip(), QStringLiteral("Удалить переменную"));
    QTest::mouseMove(viewport, QPoint(60, 5));
    QCOMPARE(ide.window.assocList().table()->toolTip(), QString());
  }

  void commandsAsEnabled() {
    Ide ide;
    MainWindow& w = ide.window;
    for (int n : {15, 23}) QVERIFY(w.button(n).enabled());
    QVERIFY(!w.button(20).enabled() && !w.mnuWindow.enabled());
    for (Command* c : {&w.mnuObj, &w.mnuConfig, &w.mnuFont, &w.mnuBackColor, &w.mnuForeColor})
      QVERIFY(c->enabled());
  }

  // The command shows the dialog modally with nothing changed yet; while
  // an evaluation runs it does nothing.
  void configurationCommand() {
    Ide ide;
    MainWindow& w = ide.window;
    ConfigDialog& config = w.configDialog();
    QVERIFY(config.flgChange);  // filled by the start-up
    QCOMPARE(config.txtLex->text(), QStringLiteral("10000"));
    bool shownUnchanged = false;
    // Set before the trigger, which returns only when the dialog has closed; without this click
    // the test would hang. The result goes into a flag because a failing QVERIFY would leave just
    // the lambda, not the test.
    QTimer::singleShot(50, [&] {
      shownUnchanged = config.isVisible() && config.isModal() && !config.flgChange;
      config.Command1->click();  // nothing changed: hides, writes nothing
    });
    w.button(23).action->trigger();
    QVERIFY(shownUnchanged);
    QVERIFY(!config.isVisible());
    QVERIFY(!QFile::exists(ide.path("quillane.ini")));
    QVERIFY(ide.host.messages.empty());
    ide.m.busyFlag = true;
    // No timer waits to close a dialog this time, so the command has to return at once.
    w.mnuConfig.action->trigger();
    QVERIFY(!config.isVisible());
    ide.m.busyFlag = false;
  }

  void popupColours() {
    Ide ide;
    MainWindow& w = ide.window;
    ide.enter("(CAR '(A))");
    w.popupBox = w.rtfRes;
    ide.host.colours = {0xFF0000, 0x00FF00};  // red, green
    w.mnuForeColor.action->trigger();
    // The chooser's 0xFF0000 is stored with red in the low byte, as 0x0000FF, which the file shows
    // as 255. Green is the middle byte and stays 0x00FF00, or 65280.
    QCOMPARE(w.oForeColor, 0x0000FF);
    QTextCursor c(w.rtfRes->document());
    // charFormat() describes the character before the cursor, so this checks that text already in
    // the box takes the new colour.
    c.setPosition(2);
    QCOMPARE(c.charFormat().foreground().color(), qtColor(0x0000FF));
    QVERIFY(ide.lines("quillane.ini").contains("oForeColor=255"));
    QCOMPARE(ide.host.messages.back(), Text(u"Чтобы изменения вступили в силу, перезапустите программу."));
    // popupBox tells the commands which box to work on. The keys in the file start with o for the
    // output box and i for the input box.
    w.popupBox = w.rtfInp;
    w.mnuBackColor.action->trigger();
    QCOMPARE(w.rtfInp->palette().color(QPalette::Base), qtColor(0x00FF00));
    QVERIFY(ide.lines("quillane.ini").contains("iBackColor=65280"));
    QVERIFY(QFile::exists(ide.path("quillane.bak")));
    std::size_t shown = ide.host.messages.size();
    // Both queued colours are used up, so the chooser gives none. It is still logged in choosers,
    // but no message follows.
    w.mnuForeColor.action->trigger();  // cancelled
    QCOMPARE(ide.host.messages.size(), shown);
    QCOMPARE(ide.host.choosers, (std::vector<Text>{u"Цвет текста", u"Цвет фона", u"Цвет текста"}));
  }

  // The font command gives the box's text the output's colour, whichever
  // box it is; the size is written with its fraction.
  void popupFont() {
    Ide ide;
    MainWindow& w = ide.window;
    w.rtfInp->setPlainText("(A)");
    w.popupBox = w.rtfInp;
    ide.host.fonts = {FontChoice{u"DejaVu Sans", 9.75, true, false}};
    w.mnuFont.action->trigger();
    // fontStarts holds the font the chooser was opened with, here the one in use before the
    // choice.
    QCOMPARE(qs(ide.host.fontStarts[0].name), QStringLiteral("Courier"));
    QCOMPARE(w.rtfInp->font().family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(w.rtfInp->font().bold());
    QStringList ini = ide.lines("quillane.ini");
    QVERIFY2(ini.contains("iFontName=DejaVu Sans") && ini.contains("iFontSize=9.75") &&
                 ini.contains("iFontBold=1"),
             qPrintable(ini.join('|')));
  }

  // The box's menu and the font dialog as the user meets them: OK without
  // a change leaves the box's font as it was, upright.
  void fontDialogLeftAsItWasKeepsTheFont() {
    Ide ide;
    ide.host.realFontDialog = true;
    MainWindow& w = ide.window;
    QFont before = w.rtfRes->font();
    Text name = w.resFontName;
    bool pressedOk = false;
    QTimer poll;
    // The click on the menu item does not return until the dialog closes, so OK has to be pressed
    // from a timer that looks for the dialog every 50 ms.
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      // A null dialog means it is not up yet. pressedOk keeps a later tick from pressing OK a
      // second time.
      if (pressedOk || !dialog) return;
      pressedOk = true;
      QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    poll.start();
    QTest::mouseClick(w.rtfRes->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QVERIFY(w.mnuClip->isVisible());
    // actionGeometry() is in the menu's own coordinates, the same ones the click uses.
    QTest::mouseClick(w.mnuClip, Qt::LeftButton, {}, w.mnuClip->actionGeometry(w.mnuFont.action).center());
    QVERIFY(pressedOk);
    QFont after = w.rtfRes->font();
    QVERIFY(!after.italic());
    QCOMPARE(after.bold(), before.bold());
    QCOMPARE(after.family(), before.family());
    QCOMPARE(after.pointSizeF(), before.pointSizeF());
    QCOMPARE(w.resFontName, name);
  }

  // With a missing library the change shows but is not written.
  void aNewColourWithAMissingLibrary() {
    Ide ide;
    MainWindow& w = ide.window;
    // A relative path is taken from the test's own folder: the message below names the file by its
    // full path, without the "./".
    w.configDialog().txtLib->setText("./missing.lsp");
    w.popupBox = w.rtfRes;
    ide.host.colours = {0xFF0000};
    w.mnuBackColor.action->trigger();
    QCOMPARE(w.rtfRes->palette().color(QPalette::Base), QColor(Qt::red));
    QCOMPARE(qs(ide.host.messages.back()), "Файл " + ide.path("missing.lsp") + " не существут!");
    QVERIFY(!QFile::exists(ide.path("quillane.ini")));
  }
};

static RegisterTest<ViewsTest> viewsTests;

}  // namespace ql

#include "views_test.moc"
