// The built-in editor: its files, the questions before losing changes, the
// state of its save and clipboard commands, bracket marking, and the main
// window's commands for it and for the external editor.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTimer>
#include <QToolBar>
#include <sys/stat.h>

#include "gui/templates.h"
#include "ide/editor.h"
#include "ide/ide_test.h"
#include "startup/init.h"
#include "support/timing.h"

namespace ql {

namespace {

void typeInto(EditorWindow& e, const QString& text) {
  e.rtfMain->setFocus();
  QTest::keyClicks(e.rtfMain, text);
}

// An "or" of the two save commands, so its negation is the strong form: `!saveEnabled(e)` holds
// only when the toolbar button and the menu command are both off.
bool saveEnabled(EditorWindow& e) { return e.button(4)->isEnabled() || e.mnuSave->isEnabled(); }

// The editor shown with a file of the home folder loaded.
void openFile(Ide& ide, const QString& name, const QByteArray& bytes) {
  ide.write(name, bytes);
  ide.window.showEditor();
  // The path is queued before Open() because the file dialog is answered from `host.files`; with
  // nothing queued the dialog counts as cancelled and no file would be loaded.
  ide.host.files.push_back(txt(ide.path(name)));
  ide.window.editor().Open();
}

}  // namespace

// The tests drive the editor through its own commands and read the results from the widgets, the
// disk and the test host. The host takes its replies from `answers` and `files`, which must be
// filled before the command that asks, and records what was asked in `messages` and `dialogs`.
// With no answer queued a question gets Yes. No test shares an Ide with another, but the clipboard
// and the environment belong to the whole process, so tests that use them set or clear them first.
class EditorTest : public QObject {
  Q_OBJECT

 private slots:
  void initLispLeavesOneBlankInTheInputLook() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    QCOMPARE(e.windowTitle(), QStringLiteral("Quillane - редактор"));
    QVERIFY(!(e.windowFlags() & Qt::WindowCloseButtonHint));
    // This text stands in the box before the second InitLisp, so the single blank found afterwards
    // shows that starting again replaces the contents.
    e.rtfMain->setPlainText("(old)");
    ide.write("quillane.ini", "iBackColor=255\niForeColor=65280\n");
    qputenv("QUILLANE_INI", ide.path("quillane.ini").toUtf8());
    InitLisp(ide.m);
    // The variable is process-wide; left set, it would point later tests at a file in this test's
    // temporary folder.
    qunsetenv("QUILLANE_INI");
    QCOMPARE(e.rtfMain->toPlainText(), QStringLiteral(" "));
    QCOMPARE(e.iForeColor, ide.m.settings.inputStyle.foreColor);
    QCOMPARE(e.rtfMain->palette().color(QPalette::Base), qtColor(ide.m.settings.inputStyle.backColor));
    QCOMPARE(colourAt(e.rtfMain, 0), qtColor(ide.m.settings.inputStyle.foreColor));
    QCOMPARE(e.Toolbar1->actions().size(), EditorWindow::ButtonCount);
    // Numbers 3 and 6 have no button, so button() gives null for them and a loop over the toolbar
    // must not dereference its result unchecked.
    for (int n : {3, 6}) QVERIFY(!e.button(n));
    for (int n : {7, 8, 9}) QVERIFY(!e.button(n)->isEnabled());
    QVERIFY(!saveEnabled(e));
    QVERIFY(e.button(5)->isEnabled());
  }

  void internalEditorReplacesTheMainWindow() {
    Ide ide;
    ide.window.showEditor();
    QVERIFY(ide.window.editor().isVisible());
    QVERIFY(!ide.window.isVisible());
    ide.window.editor().Close();
    QVERIFY(!ide.window.editor().isVisible());
    QVERIFY(ide.window.isVisible());
    QVERIFY(ide.host.messages.empty());
  }

  void clickMarksTheWholeExpression() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    BoxStyle style;
    style.foreColor = 0x800000;
    e.resetText(style);
    ide.window.showEditor();
    // Eight characters, with a closing bracket at index 3 inside the string. A matcher that
    // ignored quotes would pair brackets wrongly here; the true pair is 0 and 7.
    const QString text = "(\"a)\" b)";
    e.rtfMain->setPlainText(text);
    // With the caret at 0 there is no bracket before it, so nothing is marked although an opening
    // bracket follows.
    clickAfter(e.rtfMain, 0);
    for (int i = 0; i < text.size(); ++i) QCOMPARE(colourAt(e.rtfMain, i), qtColor(0x800000));
    // The caret lands at 8, just after the last bracket, which marks indexes 0 to 7, both brackets
    // included. Marking must leave the caret where the click put it.
    clickAfter(e.rtfMain, int(text.size()));
    QCOMPARE(e.rtfMain->textCursor().position(), int(text.size()));
    // The probe's pale inverse would hardly show on white: the highlight marks.
    const QColor highlight = e.rtfMain->palette().color(QPalette::Highlight);
    for (int i = 0; i < text.size(); ++i) QCOMPARE(colourAt(e.rtfMain, i), highlight);
    // A second click at the same place takes the marking off again, giving the text its own colour
    // back.
    clickAfter(e.rtfMain, int(text.size()));
    for (int i = 0; i < text.size(); ++i) QCOMPARE(colourAt(e.rtfMain, i), qtColor(0x800000));
  }

  // Marking a pair reads the text between its brackets, never the whole
  // file: a click at the end of a file eight times as long takes no longer.
  // Reading the whole text for each, fifty clicks took eight times as long.
  void aClickInABigFileReadsOnlyThePair() {
    const QString line = "(DEFUN F (X) (COND ((EQ X 1) \"a(b\") (T (+ X 1))))\n";
    QColor lastLine, lineBefore, highlight;
    auto clicking = [&](int lines) {
      // Each trial builds a new window and text outside the timed part, so only the clicks are
      // measured; the fastest trial counts, which damps noise from a loaded machine.
      return testing::fastestOf(3, [&] {
        Ide ide;
        EditorWindow& e = ide.window.editor();
        ide.window.showEditor();
        e.rtfMain->setPlainText(line.repeated(lines));
        // The position between the last bracket and the final newline. A line is 50 characters, so
        // 5000 lines make 250000 and this is 249999.
        int end = int(line.size()) * lines - 1;
        e.rtfMain->moveCursor(QTextCursor::End);  // in sight
        clickAfter(e.rtfMain, end);
        highlight = e.rtfMain->palette().color(QPalette::Highlight);
        // The first character of the last line, the bracket that opens the clicked pair: 249999 -
        // 50 + 1 = 249950 in the smaller file. The next probe, at 249948, is the closing bracket
        // of the line before, which must stay unmarked.
        lastLine = colourAt(e.rtfMain, end - int(line.size()) + 1);
        lineBefore = colourAt(e.rtfMain, end - int(line.size()) - 1);
        return testing::timeOf([&] {
          // The handler is called directly, without mouse events, and the caret does not move, so
          // every call works on the same pair and marking alternates with unmarking.
          for (int i = 0; i < 50; ++i) e.rtfMain->onClick();
        });
      });
    };
    auto small = clicking(5000), big = clicking(40000);
    QCOMPARE(lastLine, highlight);
    QVERIFY(lineBefore != highlight);
    // The fixed 20 ms absorbs timer noise when the times are tiny. If the small file takes 5 ms,
    // the limit is 30 ms, while time growing with the file would need 40 ms.
    QVERIFY2(big < 2 * small + std::chrono::milliseconds(20),
             qPrintable(QString("%1 ms, %2 ms").arg(small.count() / 1e6).arg(big.count() / 1e6)));
  }

  void saveAsNamesGetTheLispExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("bare") << "prog" << "prog.lsp";
    // The extension is matched without regard to case, so this name is kept as typed. The next row
    // shows that a different extension is not replaced but gets the new one appended.
    QTest::newRow("capitals") << "prog.LSP" << "prog.LSP";
    QTest::newRow("other extension") << "prog.txt" << "prog.txt.lsp";
  }
  void saveAsNamesGetTheLispExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    typeInto(e, "(a)");
    ide.host.files.push_back(txt(ide.path(typed)));
    e.SaveFileAs();
    // The trailing blank is the one a fresh editor starts with: typing goes in at the caret before
    // it. Other tests here expect the same "(a) ".
    QCOMPARE(ide.lines(written), QStringList{"(a) "});
    QCOMPARE(qs(e.EditFile), ide.path(written));
    QCOMPARE(e.StatusBar1->text(6), ide.path(written));
    QCOMPARE(qs(e.SaveDir), ide.home.path());
    QCOMPARE(qs(ide.host.dialogs.back().title), QStringLiteral("Сохраняем файл"));
    QCOMPARE(qs(ide.host.dialogs.back().filter), QStringLiteral("Файлы lsp (*.lsp)|*.lsp"));
    QVERIFY(!e.flgDirty);
  }

  // Old files in Windows-1251 open readable and are written back in UTF-8,
  // keeping a private file private.
  void cp1251FileSavesAsUtf8WithItsPermissions() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    openFile(ide, "old.lsp", QByteArray("(PRINT \"\xcf\xf0\xe8\xe2\xe5\xf2\")\r\n"));
    // The carriage return is gone as well: the box holds plain newlines whatever line ends the
    // file had.
    QCOMPARE(e.rtfMain->toPlainText(), QStringLiteral("(PRINT \"Привет\")\n"));
    QCOMPARE(qs(ide.host.dialogs.back().title), QStringLiteral("Открываем файл"));
    QCOMPARE(qs(ide.host.dialogs.back().folder), ide.home.path());
    QCOMPARE(qs(e.OpenDir), ide.home.path());
    QCOMPARE(e.StatusBar1->text(6), ide.path("old.lsp"));
    ::chmod(ide.path("old.lsp").toUtf8().constData(), 0600);
    // The mode was narrowed after the file had been opened, so a mode remembered from loading
    // would be out of date; Save has to keep the one the file has now. The typed x goes in at the
    // start, where the caret stands after loading.
    typeInto(e, "x");
    QVERIFY(e.button(4)->isEnabled());
    e.Save();
    QCOMPARE(ide.lines("old.lsp"), QStringList{"x(PRINT \"Привет\")"});
    struct stat s{};
    ::stat(ide.path("old.lsp").toUtf8().constData(), &s);
    // The mask drops the file type bits from st_mode and leaves the permissions with the set-id
    // and sticky bits, so any extra bit would fail the comparison too.
    QCOMPARE(int(s.st_mode & 07777), 0600);
    QVERIFY(!saveEnabled(e));
  }

  void closeWithYesOnANamelessTextRunsSaveAs() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    typeInto(e, "(a)");
    e.Close();  // Yes, then the Save As dialog is cancelled
    QCOMPARE(qs(ide.host.messages.back()), QStringLiteral("Сохранить перед завершением?"));
    QCOMPARE(qs(ide.host.dialogs.back().title), QStringLiteral("Сохраняем файл"));
    QVERIFY(e.isVisible());
    // The save commands are off although nothing was written. They do not decide whether Close
    // asks: the next Close puts its question all the same and is stopped by Cancel.
    QVERIFY(!saveEnabled(e));
    ide.host.answers = {Host::Answer::Cancel};
    e.Close();
    QVERIFY(e.isVisible());
    ide.host.files.push_back(txt(ide.path("kept")));
    e.Close();  // Yes: saved, and the editor stays
    QCOMPARE(ide.lines("kept.lsp"), QStringList{"(a) "});
    QVERIFY(e.isVisible());
    // The count is taken after the successful save, so the comparison below proves that closing a
    // saved text asks nothing more.
    std::size_t asked = ide.host.messages.size();
    e.Close();
    QVERIFY(!e.isVisible());
    QCOMPARE(ide.host.messages.size(), asked);
  }

  void closeWithNoDropsTheChangesButKeepsTheText() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    typeInto(e, "(a)");
    ide.host.answers = {Host::Answer::No};
    e.Close();
    QVERIFY(!e.isVisible());
    // Closing only hid the window, and showing it again does not reset the box, so the text
    // refused for saving is still there.
    ide.window.showEditor();
    QCOMPARE(e.rtfMain->toPlainText(), QStringLiteral("(a) "));
  }

  // Coming back from the picker activates the editor, which forgets the typing.
  void templateCommandClearsTheTypingMark() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    typeInto(e, "(a)");
    QVERIFY(e.flgDirty);
    // Template() waits until the picker is closed, so the call that hides it must be scheduled
    // beforehand; placed after Template(), it would never be reached.
    QTimer::singleShot(0, &e, [&] { ide.window.templatePicker().hide(); });
    e.Template();
    // The picker is bound to the editor's box. The cast gives both sides of the comparison the
    // same pointer type.
    QCOMPARE(ide.window.templatePicker().rtfBox, static_cast<QPlainTextEdit*>(e.rtfMain));
    e.Close();
    QVERIFY(ide.host.messages.empty());
    QVERIFY(!e.isVisible());
  }

  void newAsksOnlyAboutAChangedNamedText() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    typeInto(e, "(a)");
    // The text is changed but has no file name, so it is cleared without a question; only a
    // changed text with a name is asked about.
    e.New();
    QVERIFY(ide.host.messages.empty());
    QCOMPARE(e.rtfMain->toPlainText(), QString());
    openFile(ide, "named.lsp", "(b)\n");
    typeInto(e, "x");
    ide.host.answers = {Host::Answer::No};
    e.New();
    // Comparing the whole list also shows that opening the file after the first New() asked
    // nothing. The answer No still clears the text and the name, and leaves the file on disk as it
    // was.
    QCOMPARE(ide.host.messages, std::vector<Text>{u"Сохранить перед очисткой? (Да/Нет)"});
    QCOMPARE(e.rtfMain->toPlainText(), QString());
    QVERIFY(e.EditFile.empty());
    QCOMPARE(e.StatusBar1->text(6), QString());
    QCOMPARE(ide.lines("named.lsp"), QStringList{"(b)"});
  }

  void saveAsOntoAnExistingFileAsks() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.write("there.lsp", "(old)\n");
    ide.window.showEditor();
    typeInto(e, "(new)");
    ide.host.files.push_back(txt(ide.path("there.lsp")));
    ide.host.answers = {Host::Answer::No};
    e.SaveFileAs();
    QCOMPARE(qs(ide.host.messages.back()),
             QStringLiteral("Файл ") + ide.path("there.lsp") + QStringLiteral(" существует. Перезаписать (Да/Нет)?"));
    QCOMPARE(ide.lines("there.lsp"), QStringList{"(old)"});
    // A refused overwrite must not adopt the chosen name, or the text would be taken for the
    // contents of a file it was never written to.
    QVERIFY(e.EditFile.empty());
  }

  void aFailedWriteSaysSoAndKeepsTheName() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    typeInto(e, "(a)");
    // The folder does not exist, so the write fails. The name already ends in .lsp, which is why
    // the message can be compared with the path unchanged.
    QString path = ide.path("missing/prog.lsp");
    ide.host.files.push_back(txt(path));
    e.SaveFileAs();
    QCOMPARE(qs(ide.host.messages.back()), QStringLiteral("Не удалось записать файл ") + path);
    QVERIFY(e.EditFile.empty());
  }

  void clipboardCommandsFollowTheSelection() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    // Starting from an empty clipboard, the paste command found enabled further down owes its
    // state to the Cut and not to something an earlier test left behind.
    QApplication::clipboard()->clear();
    e.rtfMain->setPlainText("(abc)\n(de)");
    QTextCursor c = e.rtfMain->textCursor();
    c.setPosition(1);
    // Anchor 1 and caret 4 select "abc". The cursor is a copy, so nothing is selected in the box
    // until setTextCursor() hands it back.
    c.setPosition(4, QTextCursor::KeepAnchor);
    e.rtfMain->setTextCursor(c);
    QVERIFY(e.mnuCut->isEnabled() && e.button(8)->isEnabled());
    e.Cut();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
    QCOMPARE(e.rtfMain->toPlainText(), QStringLiteral("()\n(de)"));
    QVERIFY(!e.mnuCopy->isEnabled() && e.mnuPaste->isEnabled());
    // Cut called as a command does not set the typing mark, nor does it count as typing later; the
    // key press at the end of this test does set it.
    QVERIFY(!e.flgDirty);
    c = e.rtfMain->textCursor();
    // Position 6 in "()\n(de)" lies just before the last bracket.
    c.setPosition(6);
    e.rtfMain->setTextCursor(c);
    e.Paste();
    QCOMPARE(e.rtfMain->toPlainText(), QStringLiteral("()\n(deabc)"));
    // Line and column both count from one. The pasted text moves the caret from 6 to 9, and the
    // second line starts at 3, so the column is 9 - 3 + 1 = 7.
    QCOMPARE(e.StatusBar1->text(5), QStringLiteral("2 : 7"));
    QTest::keyClick(e.rtfMain, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(e.rtfMain->toPlainText(), QStringLiteral("()\n(deabcabc)"));
    QVERIFY(e.flgDirty);
  }

  void insertKeySwitchesOverwriting() {
    Ide ide;
    EditorWindow& e = ide.window.editor();
    ide.window.showEditor();
    e.rtfMain->setPlainText("abc");
    e.rtfMain->setFocus();
    // The key panels name their keys, greyed while off.
    QCOMPARE(QStringList({e.StatusBar1->text(1), e.StatusBar1->text(2), e.StatusBar1->text(3)}),
             QStringList({"INS", "CAPS", "NUM"}));
    QVERIFY(e.StatusBar1->greyed(1));
    QTest::keyClick(e.rtfMain, Qt::Key_Insert);
    QVERIFY(!e.StatusBar1->greyed(1));
    // Overwriting replaces the "a" under the caret instead of pushing it along, and the caret
    // moves on to column 2.
    QTest::keyClick(e.rtfMain, Qt::Key_X);
    QCOMPARE(e.rtfMain->toPlainText(), QStringLiteral("xbc"));
    QCOMPARE(e.StatusBar1->text(5), QStringLiteral("1 : 2"));
    QTest::keyClick(e.rtfMain, Qt::Key_Insert);
    QVERIFY(e.StatusBar1->greyed(1));
    QCOMPARE(e.StatusBar1->text(1), QStringLiteral("INS"));
    QVERIFY(e.StatusBar1->greyed(2));  // no X server's lock keys offscreen
  }

  void externalEditorFollowsTheSetting() {
    Ide ide;
    // A copy, so that settingsInForce() can be given a new path while the machine keeps its own
    // settings. The path is then stored in the machine as well before runExternalEditor() is
    // called.
    Settings s = ide.m.settings;
    s.extEditor = txt(ide.path("none"));
    ide.window.settingsInForce(s);
    QVERIFY(ide.host.messages.empty());  // the configuration's reader says it
    QVERIFY(!ide.window.mnuExtEd.enabled());
    ide.m.settings.extEditor = s.extEditor;
    ide.window.runExternalEditor();
    QCOMPARE(qs(ide.host.messages.back()),
             QStringLiteral("Файл ") + ide.path("none") + QStringLiteral(" не найден!"));

    // The program runs with no arguments while the window is hidden.
    ide.write("edit.sh", "#!/bin/sh\necho $# > \"$(dirname \"$0\")/ran\"\n");
    ::chmod(ide.path("edit.sh").toUtf8().constData(), 0700);
    s.extEditor = txt(ide.path("edit.sh"));
    ide.window.settingsInForce(s);
    QVERIFY(ide.window.mnuExtEd.enabled());
    ide.m.settings.extEditor = s.extEditor;
    ide.m.busyFlag = true;  // the command does not wait for the evaluation
    ide.window.runExternalEditor();
    // The script writes its argument count to a file beside itself. Reading that file straight
    // after the call works only because runExternalEditor() returns once the program has ended.
    QCOMPARE(ide.lines("ran"), QStringList{"0"});
    QVERIFY(ide.window.isVisible());
    s.extEditor.clear();  // a later start without the key disables it again
    ide.window.settingsInForce(s);
    QVERIFY(!ide.window.mnuExtEd.enabled());
  }
};

static RegisterTest<EditorTest> registered;

}  // namespace ql

#include "editor_test.moc"
