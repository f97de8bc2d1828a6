/*
 * Runs Lisp drawing calls against one white 60 by 40 window named W and checks what pen walks,
 * flood fill, text output and key reading leave behind. Each test starts from a new window made in
 * the constructor, sends forms through run(), and then looks at the returned text, at the fields
 * of the form or at pixels of its image. Pen, colour, scale and pending keys carry over from call
 * to call within a test, so the order of the calls matters.
 */
#include <QTest>

#include "graphics/pictures.h"
#include "graphics_fixture.h"

namespace ql {
namespace {

class TurtleTest : public GraphicsTest {
 protected:
  TurtleTest() { run("(GRWCREATE 'W 60 40 \"t\" &HFFFFFF)"); }
  GraphForm& f() { return *form("W"); }
  // The mask drops the alpha byte, so opaque black, 0xFF000000, compares equal to 0.
  QRgb at(int x, int y) { return f().image.pixel(x, y) & 0xFFFFFF; }
};

TEST_F(TurtleTest, MovesDrawAndLeaveThePen) {
  EXPECT_EQ(run("(GRWDRAW 'W NIL)"), "W");
  EXPECT_EQ(run("(GRWDRAW 'W '(U 10 R 20))"), "W");
  EXPECT_EQ(f().Trx, 20);
  EXPECT_EQ(f().Try, 10);
  EXPECT_EQ(at(0, 5), 0u);
  EXPECT_EQ(at(10, 10), 0u);
  // NR and BNU both end where they began, so Trx stays 20; only BD moves the pen for good, taking
  // Try from 10 to 0.
  EXPECT_EQ(run("(GRWDRAW 'W '(NR 5 BNU 9 BD 10))"), "W");
  EXPECT_EQ(f().Trx, 20);
  EXPECT_EQ(f().Try, 0);
  EXPECT_EQ(run("(GRWDRAW 'W '(u -3))"), "W");
  EXPECT_EQ(f().Try, -3);
}

TEST_F(TurtleTest, UnrecognisedElementsStopTheWalk) {
  EXPECT_EQ(run("(GRWDRAW 'W '(U 10 20))"), "error: Нераспознанная графическая команда - 20");
  // U 10 was carried out before 20 was refused, and the error does not undo it.
  EXPECT_EQ(f().Try, 10);
  EXPECT_EQ(run("(GRWDRAW 'W '(NBU))"), "error: Нераспознанная графическая команда - NBU");
  EXPECT_EQ(run("(GRWDRAW 'W '((A)))"), "error: Нераспознанная графическая команда - ");
  EXPECT_EQ(run("(GRWDRAW 'W)"), "error: grwDraw: неверное число параметров");
  EXPECT_EQ(run("(GRWDRAW 'A '(U))"), "NIL");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "A - не окно!");
}

TEST_F(TurtleTest, MoveTurnAndColour) {
  run("(GRWDRAW 'W '(M + 10 5))");
  EXPECT_EQ(QPointF(f().Trx, f().Try), QPointF(10, 5));
  run("(GRWDRAW 'W '(M - 10 5))");
  EXPECT_EQ(QPointF(f().Trx, f().Try), QPointF(0, 0));
  run("(GRWDRAW 'W '(M +10 5))");
  EXPECT_EQ(QPointF(f().Trx, f().Try), QPointF(10, 5));
  run("(GRWDRAW 'W '(M 0 0 C &HFF0000 R 10))");
  EXPECT_EQ(f().foreColor, QColor(255, 0, 0));
  EXPECT_EQ(at(5, 0), 0xFF0000u);
  // A quarter turn makes R draw what U draws.
  QImage up;
  run("(GRWCLS 'W)");
  run("(GRWDRAW 'W '(M 20 20 U 10))");
  up = f().image;
  run("(GRWCLS 'W)");
  run("(GRWDRAW 'W '(M 20 20 T 90 R 10))");
  EXPECT_EQ(f().image, up);
  // T sets the angle and does not add to it: after T 90 a relative T 0 would leave Fi at 90.
  run("(GRWDRAW 'W '(T 0))");
  EXPECT_EQ(f().Fi, 0);
}

TEST_F(TurtleTest, FillAtThePen) {
  run("(GRWRECT 'W 10 10 30 30 &H000000)");
  run("(GRWDRAW 'W '(M 20 20 P &HFFFF00 &H000000))");
  EXPECT_EQ(at(20, 20), 0xFFFF00u);
  EXPECT_EQ(at(5, 5), 0xFFFFFFu);
  // The pen now stands on the black outline itself, the border colour of the fill, so that pixel
  // must stay black.
  run("(GRWDRAW 'W '(M 10 10 P &H00FF00 &H000000))");
  EXPECT_EQ(at(10, 10), 0u);
}

TEST_F(TurtleTest, TextMeasuresAndPrints) {
  EXPECT_EQ(run("(GRWTEXTW 'W \"\")"), "0");
  std::string h = run("(GRWTEXTH 'W \"abc\")");
  EXPECT_EQ(h.find('.'), std::string::npos) << h;
  EXPECT_GT(std::stoi(h), 5);
  run("(GRWSCALE 'W 0 1 0 1)");
  std::string scaled = run("(GRWTEXTH 'W \"abc\")");
  EXPECT_NE(scaled.find('.'), std::string::npos) << scaled;
  EXPECT_GT(std::stod(scaled), 0);
  run("(GRWCLS 'W)");
  run("(GRWSCALE 'W 0 60 0 40)");
  EXPECT_EQ(run("(GRWSETPARM 'W 1 1 &H0 &H0000FF)"), "W");
  EXPECT_EQ(run("(GRWPRINT 'W 0 40 \"Ww\" &HFF0000)"), "W");
  // The red given to GRWPRINT holds for that one text; the form keeps the blue from GRWSETPARM.
  EXPECT_EQ(f().foreColor, QColor(0, 0, 255));
  bool red = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) red = red || at(x, y) == 0xFF0000u;
  EXPECT_TRUE(red);
  EXPECT_GT(f().currentX, 0);
  EXPECT_EQ(run("(GRWFONT 'W \"Courier New\" 20 0 NIL)"), "W");
  EXPECT_TRUE(f().font.bold());
  EXPECT_EQ(run("(GRWFONT 'A 1 2 3 4)"), "error: grwFont: Атом A - не окно!");
}

TEST_F(TurtleTest, KeysComeOnceWithTheirModifiers) {
  EXPECT_EQ(run("(GRWINKEY 'W)"), "0");
  QTest::keyClick(f().Picture1, Qt::Key_A);
  EXPECT_EQ(run("(GRWINKEY 'W)"), "65");
  EXPECT_EQ(run("(GRWINKEY 'W)"), "0");
  QTest::keyClick(f().Picture1, Qt::Key_Control);
  QTest::keyClick(f().Picture1, Qt::Key_A);
  // Ctrl stays pending after its release and adds 256 to the next key: 65 + 256 = 321. Shift adds
  // 512 in the same way, giving 577 below.
  EXPECT_EQ(run("(GRWINKEY 'W)"), "321");
  QTest::keyClick(f().Picture1, Qt::Key_Shift);
  EXPECT_EQ(run("(GRWINKEY 'W)"), "0");
  QTest::keyClick(f().Picture1, Qt::Key_A);
  EXPECT_EQ(run("(GRWINKEY 'W)"), "577");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(run("(GRWINKEY 'W 50)"), "0");
  EXPECT_GE(clock.elapsed(), 50);
  EXPECT_EQ(run("(GRWINKEY)"), "error: grwInkey: неверное число параметров");
}

}  // namespace
}  // namespace ql
