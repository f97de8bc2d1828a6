// The event-code editor in the frame: the modes, the bracket marking, the
// change mark, the clipboard commands with their enabling, and the file
// commands with their folders.
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "gui/templates.h"
#include "textclicks.h"
#include "window_fixture.h"

namespace ql::design {


class CodeBoxTest : public WindowFixture {
 protected:
  CodeBox* code() { return frame->rtfCode; }
  void eventsMode() {
    // Option[10] switches to the event code; Option[9], used below, goes back to the surface.
    // Pending events are handled before the checks.
    toolbox()->Option[10]->click();
    QCoreApplication::processEvents();
  }
  // The characters whose colour differs from the typing colour.
  QString marked() {
    QString text = code()->toPlainText(), out;
    for (int i = 0; i < text.size(); ++i)
      if (colourAt(code(), i) != qtColor(code()->iForeColor)) out += text[i];
    return out;
  }
};

TEST_F(CodeBoxTest, TheSwitchShowsTheCodeOfTheCurrentEntry) {
  draw(Button, {20, 20}, {120, 50});
  eventsMode();
  EXPECT_TRUE(frame->codeWindow->isVisible());
  EXPECT_FALSE(frame->sampWindow->isVisible());
  EXPECT_TRUE(frame->mnuInsert->isEnabled());
  EXPECT_TRUE(frame->Buttons[6]->isEnabled());
  EXPECT_FALSE(toolbox()->Option[2]->isEnabled());
  EXPECT_EQ(model().currentOwner, u"_BUT_1");
  EXPECT_TRUE(code()->toPlainText().contains(QStringLiteral("(defun _BUT_1_Click  Nil ")));
  // The code shown for the new button is put in by the program, not typed, so it does not count as
  // a change.
  EXPECT_FALSE(model().codeDirty);
  EXPECT_EQ(model().codes[0].owner, u"_Dlg_");
  // Entry 0 belongs to the dialog. Its code is replaced with a mark that would vanish if the
  // second switch filled the entry in again.
  model().codes[0].code = u"(kept)";
  toolbox()->Option[9]->click();
  eventsMode();  // the second click leaves entry 1 alone
  EXPECT_EQ(model().codes[0].code, u"(kept)");
  toolbox()->Option[9]->click();
  EXPECT_FALSE(frame->codeWindow->isVisible());
  EXPECT_TRUE(frame->sampWindow->isVisible());
  for (int n = 3; n <= 6; ++n) EXPECT_FALSE(frame->Buttons[size_t(n)]->isEnabled()) << n;
  EXPECT_FALSE(frame->mnuInsert->isEnabled());
}

TEST_F(CodeBoxTest, AClickNextToABracketMarksItsPair) {
  eventsMode();
  // What counts is the character just before the caret. At 4 in (a (b) c) that is the inner
  // opening bracket, which marks (b); at 9 it is the last closing one, which marks everything. A
  // bracket inside a string is passed over, and nothing is marked without a partner or, as with
  // (a) at 2, when the bracket only comes after the caret.
  struct Case {
    QString text;
    int caret;
    QString marked;
  } cases[] = {
      {"(a (b) c)", 9, "(a (b) c)"},
      {"(a (b) c)", 4, "(b)"},
      {"(a \")\" c)", 9, "(a \")\" c)"},
      {"a)", 2, ""},
      {"(a)", 2, ""},
  };
  for (const Case& c : cases) {
    code()->setPlainText(c.text);
    model().codeDirty = false;
    // Where nothing is marked, the click must also leave the format for further typing as it was.
    QTextCharFormat typing = code()->currentCharFormat();
    clickAfter(code(), c.caret);
    EXPECT_EQ(code()->textCursor().position(), c.caret);
    EXPECT_EQ(marked(), c.marked) << c.text.toStdString();
    if (c.marked.isEmpty()) {
      EXPECT_EQ(code()->currentCharFormat(), typing);
    }
    EXPECT_FALSE(model().codeDirty) << "colours alone are no change";
  }
  // In the same editor a typed letter does set the flag, so the checks above did not pass just
  // because changes went unnoticed.
  QTest::keyClicks(code(), "x");
  EXPECT_TRUE(model().codeDirty);
}

// A caret left just after a marked bracket does not colour the next
// owner's code.
TEST_F(CodeBoxTest, TheNextOwnersCodeIsNotMarked) {
  draw(Button, {20, 20}, {120, 50});
  draw(Button, {20, 80}, {120, 110});
  eventsMode();
  ASSERT_EQ(model().currentOwner, u"_BUT_2");
  code()->setPlainText("(a)");
  clickAfter(code(), 3);
  ASSERT_EQ(marked(), QStringLiteral("(a)"));
  // Left and Right bring the caret back to 3, this time by keys and not by a click.
  QTest::keyClick(code(), Qt::Key_Left);
  QTest::keyClick(code(), Qt::Key_Right);
  QTest::keyClick(toolbox()->cmbCntList, Qt::Key_Up);
  ASSERT_EQ(model().currentOwner, u"_BUT_1");
  EXPECT_TRUE(code()->toPlainText().contains(QStringLiteral("_BUT_1_Click")));
  EXPECT_EQ(marked(), QString());
}

TEST_F(CodeBoxTest, TheClipboardCommandsFollowTheSelection) {
  eventsMode();
  // The clipboard is shared with the whole session; once cleared, it leaves Paste to depend on the
  // cut made here.
  QApplication::clipboard()->clear();
  code()->setPlainText("(setq a 1)");
  EXPECT_FALSE(frame->mnuCut->isEnabled());
  QTextCursor all = code()->textCursor();
  // Anchor 1 and position 5 select setq. After the cut the caret stays at 1, so pasting there
  // restores the text.
  all.setPosition(1);
  all.setPosition(5, QTextCursor::KeepAnchor);
  code()->setTextCursor(all);
  EXPECT_TRUE(frame->mnuCut->isEnabled());
  EXPECT_TRUE(frame->Buttons[4]->isEnabled());
  frame->runCommand(3);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("setq"));
  EXPECT_EQ(code()->toPlainText(), QStringLiteral("( a 1)"));
  EXPECT_TRUE(frame->mnuPaste->isEnabled());
  EXPECT_FALSE(frame->mnuCut->isEnabled());
  frame->runCommand(5);
  EXPECT_EQ(code()->toPlainText(), QStringLiteral("(setq a 1)"));
}

// Right after opening the Template command works on the hidden editor.
TEST_F(CodeBoxTest, TheTemplateGoesIntoTheCodeEditor) {
  code()->setPlainText("(A)");
  code()->moveCursor(QTextCursor::End);
  model().codeDirty = false;
  // Set up before the command, since the picker has to be answered while trigger() is still
  // waiting for it.
  QTimer::singleShot(0, frame, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* picker = dynamic_cast<TemplatePicker*>(w);
      if (!picker || !picker->isVisible()) continue;
      if (picker->lstPatt->count() == 0) {
        picker->Command2->click();
        continue;
      }
      picker->lstPatt->setCurrentRow(0);
      picker->InsertTemplate();
    }
  });
  frame->mnuInsert->trigger();
  EXPECT_FALSE(frame->codeWindow->isVisible());
  EXPECT_GT(code()->toPlainText().size(), 3);
  EXPECT_TRUE(model().codeDirty);
}

TEST_F(CodeBoxTest, FileCommandsRememberTheirFolders) {
  QTemporaryDir dir, other, home;
  QString started = QDir::currentPath();
  Text d = txt(dir.path()), o = txt(other.path());
  QByteArray oldHome = qgetenv("QUILLANE_HOME");
  // The environment belongs to the whole process. A null array means that the variable was not
  // set, as opposed to set but empty, so it is removed and not written back. The guard also acts
  // when an ASSERT leaves the test early.
  auto restore = qScopeGuard([&] { oldHome.isNull() ? qunsetenv("QUILLANE_HOME") : qputenv("QUILLANE_HOME", oldHome); });
  qputenv("QUILLANE_HOME", home.path().toUtf8());
  frame->runCommand(7);  // the first file command starts in the home folder
  EXPECT_EQ(host.folders.back(), txt(home.path()));
  EXPECT_EQ(QDir::currentPath(), home.path());
  draw(Label, {20, 20}, {120, 50});
  // The extension given here is replaced: form.txt is saved as form.dlg, whereas form.LSP below
  // keeps its capitals.
  host.files = {d + u"/form.txt"};
  frame->runCommand(2);  // Save
  EXPECT_TRUE(QFile::exists(dir.filePath("form.dlg")));
  EXPECT_EQ(state.SaveFolder, d);
  host.files = {d + u"/form.LSP"};
  frame->runCommand(7);  // Generate starts where Save ended
  EXPECT_EQ(host.folders.back(), d);
  EXPECT_TRUE(QFile::exists(dir.filePath("form.LSP")));
  EXPECT_EQ(txt(QDir::currentPath()), d);
  host.files = {};
  frame->runCommand(1);  // Open keeps its own folder: the home folder
  EXPECT_EQ(host.folders.back(), txt(home.path()));
  // The file does not exist, yet its folder is remembered and the label stays.
  host.files = {o + u"/none.dlg"};
  frame->runCommand(1);
  EXPECT_EQ(host.messages.back(), u"Не удалось открыть файл " + o + u"/none.dlg");
  EXPECT_EQ(state.OpenFolder, o);
  EXPECT_EQ(model().controls.size(), 1u);
  // Opening the saved design replaces the surface's controls.
  host.script = {u"Да"};
  host.files = {d + u"/form.dlg"};
  frame->runCommand(1);
  ASSERT_EQ(model().controls.size(), 1u);
  EXPECT_NE(surface()->widgetOf(model().controls[0]), nullptr);
  EXPECT_EQ(model().objects(), (std::vector<Text>{u"_Dlg_", u"_LBL_1"}));
  EXPECT_EQ(toolbox()->cmbCntList->count(), 2);
  QDir::setCurrent(started);
}

}  // namespace ql::design
