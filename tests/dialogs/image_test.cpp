// Workspace images with graphics windows, dialogs and controls: written by
// one machine, restored in a fresh one; damaged records are refused before
// anything changes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/atoms.h"
#include "core/convert.h"
#include "dialogs/dialog_fixture.h"
#include "graphics/windows.h"
#include "gui/units.h"
#include "startup/image.h"

namespace ql {
namespace {

// Builds a small workspace in the fixture's machine m, saves it as ws.tvo and checks what reading
// that file does. Both tests call build() and then writeImage(), in that order. The first reads
// the file into a second machine and compares tables and widgets with what build() made, in places
// with m itself. The second reads altered copies back into m, so the objects from build() must
// still be there at the end.
class ImageRecords : public DialogTest {
 protected:
  std::string ini() const override { return "MGC=1\nNWIN=4\nNDLG=12\n"; }

  // A window with a scale, an opacity and a drawn pixel; a dialog with one
  // control of each type, a handler on the button and a hidden check box.
  void build() {
    ASSERT_EQ(run("(GRWCREATE 'W 40 20 \"Картинка\" &H8000000F)"), "W");
    ASSERT_EQ(run("(GRWSCALE 'W 0 100 0 50)"), "W");
    ASSERT_EQ(run("(GRWTRANSPARENT 'W 128)"), "W");
    windowTable(m).formAt(1)->image.setPixel(3, 4, qRgb(255, 0, 0));
    // X and GONE only take up the first dialog and control slots, so D and L land in slot 2.
    // Destroying X later leaves a gap that the image has to keep rather than close up.
    ASSERT_EQ(run("(DLGCREATE 'X 100 100 \"x\")"), "X");
    ASSERT_EQ(run("(DLGADDCONTROL 'X 'GONE 1 0 0 10 10 NIL \"g\" 0)"), "GONE");
    ASSERT_EQ(run("(DLGCREATE 'D 300 200 \"Окно\" &HFF0000)"), "D");
    run("(DLGADDCONTROL 'D 'L 1 10 12 100 20 '(\"Arial\" 10 1 0 1) \"метка\" 2 &HFF)");
    run("(DLGADDCONTROL 'D 'TX 2 10 40 100 40 NIL \"текст\" 1)");
    run("(DLGADDCONTROL 'D 'LS 3 120 10 80 60 NIL)");
    run("(DLGPUTLIST 'LS '(A \"b c\" 3))");
    run("(DLGADDCONTROL 'D 'C 4 120 80 80 20 NIL)");
    run("(DLGPUTLIST 'C '(\"один\" \"два\"))");
    run("(DLGSELITEM 'C 2)");
    run("(DLGADDCONTROL 'D 'B 5 10 90 80 30 NIL \"OK\" 0 NIL NIL 0 T 3)");
    // The value 2 gives the partly checked state, and the final NIL, where the button has T, hides
    // the control.
    run("(DLGADDCONTROL 'D 'K 6 10 130 80 20 NIL \"флажок\" 1 NIL NIL 2 NIL)");
    run("(DLGADDCONTROL 'D 'O1 7 10 150 80 20 NIL \"1\" 0 NIL NIL 0)");
    run("(DLGADDCONTROL 'D 'O2 7 100 150 80 20 NIL \"2\" 0 NIL NIL 1)");
    run("(DEFUN H () (SETQ CLICKED (DLGGETTEXT 'TX)))");
    run("(DEFUN HC () (SETQ CLICKED 'COMBO))");
    ASSERT_EQ(run("(DLGSETEVENT 'B 'H)"), "H");
    ASSERT_EQ(run("(DLGSETEVENT 'C 'HC)"), "HC");
    // The image is saved with CLICKED at NIL, so any other value right after reading would show
    // that a handler had run.
    run("(SETQ CLICKED NIL)");
    ASSERT_EQ(run("(DLGDESTROY 'X)"), "T");  // control slot 1 and dialog slot 1 are free again
    // DLGCREATE was given no position, so repeating its arguments would not bring this one back.
    form(u"D")->move(40, 60);
  }

  std::string writeImage() { return run("(WRITEIMAGE \"ws.tvo\")"); }
};

TEST_F(ImageRecords, WindowsDialogsAndControlsComeBackInAFreshMachine) {
  build();
  ASSERT_EQ(writeImage(), "T");

  // Declared before the machine that points to it, and therefore destroyed after it.
  DialogHost freshHost;
  Machine fresh;
  fresh.host = &freshHost;
  freshHost.machine = &fresh;
  InitLisp(fresh);
  // Drops what start-up may have reported, so the check below covers the reading alone.
  freshHost.messages.clear();
  freshHost.answerYes = true;
  ReadImage(fresh, u"ws.tvo");
  ASSERT_TRUE(freshHost.messages.empty()) << freshHost.messages.front();
  auto eval = [&](const std::string& text) {
    Ref r = EVAL(fresh, ReadExpr(fresh, fromUtf8(text)).get());
    std::string out = fresh.errFlag ? "error: " + toUtf8(fresh.errText) : toUtf8(printDiag(fresh, r.get()));
    fresh.clearFlags();
    return out;
  };

  // The window: hidden, same slot, drawing, opacity, colour and scale.
  WindowTable& windows = windowTable(fresh);
  GraphForm* w = windows.formAt(1);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(windows.slot(1).name, u"W");
  EXPECT_EQ(windows.count, 1);
  EXPECT_EQ(w->drawingWidth(), 40);
  EXPECT_EQ(w->drawingHeight(), 20);
  EXPECT_EQ(w->image.pixel(3, 4), qRgb(255, 0, 0));
  EXPECT_EQ(w->windowTitle(), "[W] Картинка");
  EXPECT_EQ(w->Tag, "128");
  EXPECT_NEAR(w->windowOpacity(), 128 / 255.0, 0.01);
  // Compared with the writer's window, so the test need not know which colour the code &H8000000F
  // yields.
  EXPECT_EQ(w->backColor, windowTable(m).formAt(1)->backColor);
  // The 40 by 20 pixels span 100 by 50 units, 2.5 per pixel, with y growing upwards: the top left
  // corner is (0, 50), the bottom right (100, 0).
  EXPECT_EQ(w->toUser(QPointF(0, 0)), QPointF(0, 50));
  EXPECT_EQ(w->toUser(QPointF(40, 20)), QPointF(100, 0));
  EXPECT_EQ(eval("(GRWSHOW 'W)"), "W");
  EXPECT_EQ(eval("(GRWDESTROY 'W)"), "T");

  // The dialog and its controls: same slots, texts, values, handler.
  Dialogs& d = dialogsOf(fresh);
  DialogForm* f = d.form(2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(d.form(1), nullptr);
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->windowTitle(), "Окно");
  EXPECT_EQ(f->backValue(), 0xFF0000);
  EXPECT_EQ(f->outerSize(), QSize(300, 200));
  EXPECT_EQ(f->pos(), QPoint(40, 60));
  auto widgetOf = [&](const char16_t* name) { return d.widget(d.controlNamed(name)); };
  EXPECT_EQ(d.controlNamed(u"L"), 2);
  auto* label = qobject_cast<QLabel*>(widgetOf(u"L"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "метка");
  EXPECT_EQ(label->geometry(), QRect(10, 12, 100, 20));
  EXPECT_TRUE(label->font().bold());
  EXPECT_TRUE(label->font().underline());
  EXPECT_EQ(label->font().pointSizeF(), 10);
  EXPECT_EQ(alignmentOf(label, Label), 2);
  EXPECT_EQ(foreColor(label), foreColor(dialogsOf(m).widget(2)));
  // Without this, the comparison above would also pass if both labels had merely kept the default
  // colour.
  EXPECT_NE(foreColor(label), templateFore(Label));
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(widgetOf(u"TX"))->toPlainText(), "текст");
  EXPECT_EQ(alignmentOf(widgetOf(u"TX"), TextBox), 1);
  EXPECT_EQ(controlItems(widgetOf(u"LS"), ListBox), QStringList({"A", "b c", "3"}));
  EXPECT_EQ(controlItems(widgetOf(u"C"), ComboBox), QStringList({"один", "два"}));
  // DLGSELITEM counts from 1 and currentItem from 0, so item 2 is index 1.
  EXPECT_EQ(currentItem(widgetOf(u"C"), ComboBox), 1);
  auto* check = qobject_cast<QCheckBox*>(widgetOf(u"K"));
  EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
  // The form itself is hidden, so isVisible() would be false for every control; isVisibleTo(f)
  // tells whether this one would show along with the form.
  EXPECT_FALSE(check->isVisibleTo(f));
  EXPECT_FALSE(d.controls[std::size_t(d.controlNamed(u"K"))].visible);
  EXPECT_FALSE(qobject_cast<QRadioButton*>(widgetOf(u"O1"))->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(widgetOf(u"O2"))->isChecked());
  EXPECT_EQ(d.controls[std::size_t(d.controlNamed(u"B"))].icon, 3);
  EXPECT_FALSE(qobject_cast<QPushButton*>(widgetOf(u"B"))->icon().isNull());
  EXPECT_EQ(eval("(DLGSHOWEVENT 'B)"), "H");
  EXPECT_EQ(eval("CLICKED"), "NIL");  // the combo's handler did not run while it was restored
  // H reads TX, so one click exercises the restored handler, function and text box together.
  qobject_cast<QPushButton*>(widgetOf(u"B"))->click();
  EXPECT_EQ(eval("CLICKED"), "\"текст\"");
  eval("(DLGPUTTEXT 'L 42)");
  EXPECT_EQ(label->text(), "42");
  EXPECT_EQ(eval("(DLGDESTROY 'D)"), "T");
  EXPECT_EQ(eval("(DLGCREATE 'E 10 10 \"e\")"), "E");
}

TEST_F(ImageRecords, DamagedRecordsAreRefusedBeforeAnythingChanges) {
  build();
  ASSERT_EQ(writeImage(), "T");
  const std::string image = readFile("ws.tvo");
  // Set after the image was written, so the file does not hold it and its survival shows that the
  // workspace was not replaced.
  run("(SETQ MARK 1)");
  host.answerYes = true;
  auto refused = [&](const std::string& bytes) {
    writeFile("bad.tvo", bytes);
    host.messages.clear();
    ReadImage(m, u"bad.tvo");
    return host.messages.size() == 1 && host.messages[0] == "Образ bad.tvo поврежден: восстановление отменено";
  };
  // Cuts across the window, dialog and control records.
  const std::size_t window = image.rfind("Картинка") - 100, dialog = image.rfind("Окно") - 40;
  // Steps are coarse through the window record with its picture and fine from the dialog on. The
  // length stays below the full size, so the intact image is not tried.
  for (std::size_t n = window; n < image.size(); n += n < dialog ? 53 : 3)
    ASSERT_TRUE(refused(image.substr(0, n))) << n;
  // A picture that is no BMP.
  std::string bad = image;
  // A BMP begins with the letters BM; changing one byte spoils that signature and keeps the file's
  // length.
  std::size_t bmp = bad.find("BM", image.rfind("Картинка"));
  ASSERT_NE(bmp, std::string::npos);
  bad[bmp] = 'X';
  EXPECT_TRUE(refused(bad));
  // Slots beyond the tables the reader runs with.
  m.settings.nDlg = 1;
  EXPECT_TRUE(refused(image));
  m.settings.nDlg = 12;
  m.settings.nWin = 0;
  EXPECT_TRUE(refused(image));
  EXPECT_EQ(run("MARK"), "1");
  EXPECT_NE(windowTable(m).formAt(1), nullptr);
  EXPECT_NE(form(u"D"), nullptr);
}

}  // namespace
}  // namespace ql
