// Photographs the dialog designer from a real X screen with a designed
// dialog on its surface: designer-shot DESIGNER.png.
#include <QApplication>
#include <QTest>

#include "core/host.h"
#include "designer/frame.h"
#include "designer/surface.h"
#include "designer/toolbox.h"
#include "shot.h"

using namespace ql::design;

namespace {

// Places controls on the design surface by simulated mouse drags, then photographs the frame. The
// tool is chosen anew for each drag, before the press, and the two points are opposite corners in
// frmSamp's own coordinates: {20, 16} to {220, 36} drags out 200 by 20 pixels.
void draw(DesignerFrame& frame, int tool, QPoint from, QPoint to) {
  frame.frmToolBox->chooseTool(tool);
  QTest::mousePress(frame.frmSamp, Qt::LeftButton, {}, from);
  QTest::mouseMove(frame.frmSamp, to);
  QTest::mouseRelease(frame.frmSamp, Qt::LeftButton, {}, to);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  ql::HeadlessHost host;
  DesignerFrame frame(designerState(), host, DesignerLook{}, nullptr);
  frame.show();
  // Events run here first, so the drags reach a window already shown.
  settle(300);
  draw(frame, Label, {20, 16}, {220, 36});
  draw(frame, TextBox, {20, 44}, {220, 100});
  draw(frame, ListBox, {240, 16}, {380, 100});
  draw(frame, ComboBox, {20, 112}, {220, 130});
  draw(frame, CheckBox, {20, 150}, {160, 170});
  draw(frame, OptionButton, {180, 150}, {330, 170});
  draw(frame, Button, {240, 190}, {380, 220});
  Model& model = designerState().model;
  model.selectObject(u"_Dlg_");
  model.selectObject(u"_BUT_1");
  return shoot(&frame, argv[1]) ? 0 : 1;
}
