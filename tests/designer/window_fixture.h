// The designer's frame on the offscreen screen, over a host that answers
// the file, font and colour choosers with prepared answers.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <deque>

#include "core/host.h"
#include "designer/codebox.h"
#include "designer/frame.h"
#include "designer/surface.h"
#include "designer/toolbox.h"
#include "gui/qthost.h"
#include "gui/units.h"

namespace ql::design {

// The name a file chooser gives next; empty, as cancelled, when none is left.
inline Text nextFile(std::deque<Text>& files) {
  if (files.empty()) return {};
  Text name = files.front();
  files.pop_front();
  return name;
}

// The program's own font dialog, run modally.
struct RealFontDialog : QtHost {
  void appendOutput(TextView) override {}
};

struct AnsweringHost : HeadlessHost {
  std::deque<Text> files;  // the next names the file choosers give
  std::optional<FontChoice> font;
  bool realFontDialog = false;  // the font chooser is the program's own dialog
  std::optional<uint32_t> colour;
  std::vector<Text> folders;  // where each file chooser started
  Text chooseOpenFile(TextView, TextView folder, TextView) override { return next(folder); }
  Text chooseSaveFile(TextView, TextView folder, TextView) override { return next(folder); }
  std::optional<FontChoice> chooseFont(TextView caption, const std::optional<FontChoice>& start) override {
    return realFontDialog ? RealFontDialog().chooseFont(caption, start) : font;
  }
  std::optional<uint32_t> chooseColor(TextView, std::optional<uint32_t>) override { return colour; }
  Text next(TextView folder) {
    folders.emplace_back(folder);
    return nextFile(files);
  }
};

class WindowFixture : public ::testing::Test {
 protected:
  DesignerState state;
  AnsweringHost host;
  DesignerFrame* frame = nullptr;

  WindowFixture() { open(); }
  ~WindowFixture() override { delete frame; }

  void open() {
    delete frame;
    state.model.dlgName.clear();
    frame = new DesignerFrame(state, host, DesignerLook{}, nullptr);
    frame->show();
    QCoreApplication::processEvents();
  }

  Model& model() { return state.model; }
  Surface* surface() { return frame->frmSamp; }
  Toolbox* toolbox() { return frame->frmToolBox; }

  // A band drawn with a tool from one surface pixel to another.
  void draw(int tool, QPoint from, QPoint to) {
    toolbox()->chooseTool(tool);
    QTest::mousePress(surface(), Qt::LeftButton, {}, from);
    if (from != to) QTest::mouseMove(surface(), to);
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, to);
  }
  Control& last() { return model().controls.back(); }

  // A drag as the window system delivers it: the press goes to the widget
  // under the pointer at a point of the source (or of its inner widget
  // there), the move and the release to whoever then holds the pointer.
  void drag(QWidget* source, QPoint grab, QPoint to) {
    QWindow* window = frame->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, source->mapTo(frame, grab));
    QTest::mouseMove(window, surface()->mapTo(frame, to));
    QTest::mouseRelease(window, Qt::LeftButton, {}, surface()->mapTo(frame, to));
  }

  // The grid row with that caption, -1 when it has none.
  int row(const QString& caption) {
    QTableWidget* grid = toolbox()->griMain;
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 0)->text() == caption) return r;
    return -1;
  }
  QStringList captions() {
    QStringList all;
    QTableWidget* grid = toolbox()->griMain;
    for (int r = 0; r < grid->rowCount(); ++r) all << grid->item(r, 0)->text();
    return all;
  }
  QString value(const QString& caption) { return toolbox()->griMain->item(row(caption), 1)->text(); }

  // Types a value into a row's text editor and presses Enter.
  void enter(const QString& caption, const QString& typed) {
    toolbox()->griMain->setCurrentCell(row(caption), 1);
    toolbox()->OpenCellEditor(Qt::Key_Return);
    ASSERT_TRUE(toolbox()->txtMain->isVisible());
    toolbox()->txtMain->setText(typed);
    QTest::keyClick(toolbox()->txtMain, Qt::Key_Return);
  }
};

}  // namespace ql::design
