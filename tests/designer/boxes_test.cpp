// The designer's messages as the user meets them: real modal boxes over the
// frame, read and answered with a press on their button while they wait.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <fstream>

#include "designer/frame.h"
#include "designer/surface.h"
#include "designer/toolbox.h"
#include "gui/qthost.h"
#include "gui/units.h"
#include "window_fixture.h"

namespace ql::design {
namespace {

// The Qt host with its real boxes; only the file choosers answer from a list.
struct BoxHost : QtHost {
  std::deque<Text> files;
  void appendOutput(TextView) override {}
  Text chooseOpenFile(TextView, TextView, TextView) override { return nextFile(files); }
  Text chooseSaveFile(TextView, TextView, TextView) override { return nextFile(files); }
};

class BoxTest : public ::testing::Test {
 protected:
  DesignerState state;
  BoxHost host;
  DesignerFrame* frame = nullptr;
  QTemporaryDir dir;
  QStringList seen;  // the texts of the boxes shown, each answered OK or Yes
  QTimer answerer;

  BoxTest() {
    frame = new DesignerFrame(state, host, DesignerLook{}, nullptr);
    frame->show();
    QCoreApplication::processEvents();
    answerer.setInterval(20);
    // A modal box runs its own event loop inside the call that shows it, so the test is held there
    // and the timer has to press the button. A tick without a visible message box does nothing,
    // and the next one looks again.
    QObject::connect(&answerer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      seen << box->text();
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      QTest::mouseClick(yes ? yes : box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answerer.start();
  }
  // The frame works on state and host, so it has to go before these members do.
  ~BoxTest() override { delete frame; }

  Text path(const char* name) { return txt(dir.filePath(QString::fromUtf8(name))); }
  void placeLabel() {
    frame->frmToolBox->chooseTool(Label);
    QTest::mousePress(frame->frmSamp, Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(frame->frmSamp, {120, 50});
    QTest::mouseRelease(frame->frmSamp, Qt::LeftButton, {}, {120, 50});
  }
};

TEST_F(BoxTest, GenerateNamesTheHandlerItLeftOut) {
  // The parentheses follow the name with no space, which is what makes the generator leave this
  // handler out. The rest of the program is still written: the report of success comes second, and
  // the call that shows the dialog is in the text.
  state.model.codes[1] = {u"_BUT_1", u"(defun _BUT_1_Click()\n  (x))"};
  host.files = {path("a.lsp")};
  frame->mnuGenerate->trigger();
  EXPECT_EQ(seen, (QStringList{"Обработчик события контрола _BUT_1 не включен в программу: в строке DEFUN за "
                               "именем процедуры нет пробела.",
                               "Программный код сгенерирован!"}));
  std::ifstream program(toUtf8(path("a.lsp")));
  std::string text((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("(dlgShow '_Dlg_)"), std::string::npos);
  EXPECT_EQ(text.find("_BUT_1_Click"), std::string::npos);
}

TEST_F(BoxTest, ADamagedDesignIsRefusedAndTheDesignKept) {
  // The design must hold something that a wrongly accepted file would replace.
  placeLabel();
  ASSERT_EQ(state.model.controls.size(), 1u);
  QSize surface = frame->sampWindow->size();
  // The record ends after the width. The temporary stream is closed at the end of the statement,
  // so the file is complete before it is opened.
  std::ofstream(toUtf8(path("bad.dlg"))) << "0 ; _Dlg_ ; 32767\n";
  host.files = {path("bad.dlg")};
  frame->mnuOpen->trigger();
  // There is one box only: the file is checked before the user is asked to give up the existing
  // controls, since that question would have been answered Yes and recorded too.
  EXPECT_EQ(seen, QStringList{"Файл " + dir.filePath("bad.dlg") +
                              " не является файлом диалога или поврежден (строка 1). Диалог не загружен."});
  EXPECT_EQ(state.model.controls.size(), 1u);
  EXPECT_NE(frame->frmSamp->widgetOf(state.model.controls[0]), nullptr);
  EXPECT_EQ(frame->sampWindow->size(), surface);
}

}  // namespace
}  // namespace ql::design
