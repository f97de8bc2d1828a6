// A generated program loaded with RDS builds its dialog with the run-time
// builtins; its handlers answer the user, and the button's hides the dialog
// so that the load ends. A second run replaces the first dialog.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/dialog_fixture.h"

namespace ql {
namespace {

class GeneratedProgramTest : public DialogTest {
 protected:
  // Loads the golden program while a user types into its text box and then
  // presses its button.
  std::string runProgram() {
    bool pressed = false;
    QTimer::singleShot(100, [&] {
      QWidget* text = widget(u"_TXT_1");
      QWidget* button = widget(u"_BUT_1");
      if (!text || !button) return;
      QTest::keyClick(text, Qt::Key_A);
      QTest::mouseClick(button, Qt::LeftButton);
      pressed = true;
    });
    std::string result = run("(RDS \"" DESIGNER_GOLDEN "/every.lsp\")");
    EXPECT_TRUE(pressed);
    return result;
  }
};

TEST_F(GeneratedProgramTest, BuildsTheDesignedDialog) {
  ASSERT_EQ(run("(RDS \"" QUILLANE_SOURCE_SHARE "/lib/dialogs.lsp\")"), "7");
  EXPECT_EQ(runProgram(), "(DLG1)");
  EXPECT_EQ(run("Clicks"), "1");
  EXPECT_EQ(run("LastKey"), "(97)");

  DialogForm* dialog = form(u"DLG1");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isHidden());
  EXPECT_EQ(dialog->windowTitle(), "Анкета");
  EXPECT_EQ(run("(PROPLIST '_LBL_1)"),
            "(CONTROL OWNER DLG1 Type 1 Left 10 Top 20 Width 100 Height 30 Font (\"Tahoma\" 8.25 1 0 0) "
            "ForeColor &H80000012 BackColor &H8000000F TEXT \"Метка-1\" ALIGN 0 VISIBLE T)");
  EXPECT_EQ(plistAt(u"_TXT_1", 15), "(\"Поле_ввода-1a\")");
  EXPECT_EQ(plistAt(u"_OPT_1", 15), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(plistAt(u"_LST_1", 14), "&H0");
  EXPECT_EQ(run("(DLGSHOWEVENT '_BUT_1)"), "_BUT_1_Click");
  EXPECT_FALSE(widgetAs<QPushButton>(u"_BUT_1")->icon().isNull());
  EXPECT_TRUE(widgetAs<QPushButton>(u"_BUT_2")->icon().isNull());

  // Run again: the first dialog goes, a new one takes its name.
  EXPECT_EQ(runProgram(), "(DLG1)");
  EXPECT_NE(form(u"DLG1"), dialog);
  EXPECT_EQ(run("Clicks"), "1");
}

}  // namespace
}  // namespace ql
