// A generated program loaded with RDS builds its dialog with the run-time
// builtins; its handlers answer the user, and the button's hides the dialog
// so that the load ends. A second run replaces the first dialog.
#include <QPushButton>
#include <QRadioButton>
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
    int ticks = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      DialogForm* dialog = form(u"DLG1");
      if (++ticks > 100) m.brkFlag = true;  // never shown: no endless wait
      if (pressed || !dialog || !dialog->isVisible()) return;
      pressed = true;
      QTest::keyClick(widget(u"_TXT_1"), Qt::Key_A);
      QTest::mouseClick(widget(u"_BUT_1"), Qt::LeftButton);
    });
    user.start(50);
    std::string result = run("(RDS \"" DESIGNER_GOLDEN "/every.lsp\")");
    EXPECT_TRUE(pressed);
    return result;
  }
};

TEST_F(GeneratedProgramTest, BuildsTheDesignedDialog) {
  ASSERT_EQ(run("(RDS \"" QUILLANE_SOURCE_SHARE "/lib/dialogs.lsp\")"), "T");
  EXPECT_EQ(runProgram(), "T");
  EXPECT_EQ(run("Clicks"), "1");
  EXPECT_EQ(run("LastKey"), "(97)");

  DialogForm* dialog = form(u"DLG1");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isHidden());
  EXPECT_EQ(dialog->windowTitle(), "Анкета");
  EXPECT_EQ(run("(PROPLIST '_LBL_1)"),
            "(CONTROL OWNER DLG1 TYPE 1 LEFT 10 TOP 20 WIDTH 100 HEIGHT 30 FONT (\"Tahoma\" 8.25 1 0 0) "
            "FORECOLOR &H80000012 BACKCOLOR &H8000000F TEXT \"Метка-1\" ALIGN 0 VISIBLE T)");
  EXPECT_EQ(plistAt(u"_LST_1", 16), "&HFF");
  EXPECT_EQ(plistAt(u"_LST_1", 18), "&H0");
  EXPECT_EQ(widgetAs<QRadioButton>(u"_OPT_1")->text(), "say \"hi\"");
  EXPECT_EQ(run("(DLGSHOWEVENT '_BUT_1)"), "_BUT_1_CLICK");
  EXPECT_EQ(run("(DLGSHOWEVENT '_LST_1)"), "NIL");
  EXPECT_FALSE(widgetAs<QPushButton>(u"_BUT_1")->icon().isNull());
  EXPECT_TRUE(widgetAs<QPushButton>(u"_BUT_2")->icon().isNull());

  // Run again: the first dialog goes, a new one takes its name.
  EXPECT_EQ(runProgram(), "T");
  EXPECT_NE(form(u"DLG1"), dialog);
  EXPECT_EQ(run("Clicks"), "1");
}

}  // namespace
}  // namespace ql
