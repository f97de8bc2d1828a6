/*
 * Sends Lisp drawing commands to a 100 by 80 window W and checks the printed result or error, the
 * colours read back with GRWPOINT, or the pixels of the form's image. Some tests also set the
 * form's fields or call the C++ drawing functions directly. The current point, scale and pen carry
 * over between the commands of one test, while each test starts with a new white window.
 */
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>
#include <sstream>

#include "graphics/surface.h"
#include "graphics_fixture.h"

namespace ql {
namespace {

class DrawingTest : public GraphicsTest {
 protected:
  DrawingTest() { run("(GRWCREATE 'W 100 80 \"d\" &HFFFFFF)"); }
  std::string point(int x, int y) {
    return run("(GRWPOINT 'W " + std::to_string(x) + " " + std::to_string(y) + ")");
  }
};

TEST_F(DrawingTest, CountAndWindowMessagesOfEveryBuiltin) {
  // Messages are compared to the letter, uneven spelling included: grwFrect for a wrong count but
  // grwFRect for a wrong window. GRWSETPARM is tried with three and six arguments, just outside
  // the four and five it accepts.
  const std::pair<const char*, const char*> cases[] = {
      {"(GRWARC 'W 1)", "grwArc: неверное число параметров"},
      {"(GRWARC 'A 1 2 3 4 5 6)", "grwArc: Атом A - не окно"},
      {"(GRWARCE 'A 1 2 3 4 5 6 7)", "grwArcE: Атом A - не окно"},
      {"(GRWCIRCLE 'A 1 2 3 4)", "grwCircle: Атом A - не окно"},
      {"(GRWELLIPSE 'A 1 2 3 4 5)", "grwEllipse: Атом A - не окно!"},
      {"(GRWLINE 'A 1 2 3 4 5)", "grwLine: Атом A - не окно"},
      {"(GRWRECT 'A 1 2 3 4 5)", "grwRect: Атом A - не окно"},
      {"(GRWFRECT 'W 1 2 3 4)", "grwFrect: неверное число параметров"},
      {"(GRWFRECT 'A 1 2 3 4 5)", "grwFRect: Атом A - не окно"},
      {"(GRWPSET 'A 1 2 3)", "grwPset: Атом A - не окно"},
      {"(GRWPOINT 'A 1 2)", "grwPoint: Атом A - не окно"},
      {"(GRWFILL 'A 1 2 3 4)", "grwFill: Атом A - не окно"},
      {"(GRWBEZIER 'A 1)", "grwBezier: Атом A - не окно"},
      {"(GRWSETPARM 'W 1 2)", "grwSetParm: неверное число параметров"},
      {"(GRWSETPARM 'W 1 2 3 4 5)", "grwSetParm: неверное число параметров"},
      {"(GRWCLS 'A)", "grwCls: Атом A - не окно"},
      {"(GRWREFRESH 'W)", "grwRefresh: неверное число параметров"},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(run(text), std::string("error: ") + expected) << text;
}

TEST_F(DrawingTest, PointsReadBackAndNilIsBlack) {
  EXPECT_EQ(run("(GRWPSET 'W 5 6 &H12AB34)"), "W");
  EXPECT_EQ(point(5, 6), "&H12AB34");
  run("(GRWPSET 'W 3/2 7 NIL)");
  EXPECT_EQ(point(3, 7), "&H000000");
  EXPECT_EQ(point(100, 0), "NIL");
  EXPECT_EQ(point(-1, 0), "NIL");
}

TEST_F(DrawingTest, LineGoesOnFromTheCurrentPoint) {
  run("(GRWLINE 'W 0 0 10 10 &HFF0000)");
  // With NIL for the second point the first one is the end, and the line starts where the last one
  // stopped: from 10,10 to 20,10, through 15,10.
  run("(GRWLINE 'W 20 10 NIL NIL &H00FF00)");
  EXPECT_EQ(point(15, 10), "&H00FF00");
  run("(GRWCLS 'W)");
  EXPECT_EQ(point(15, 10), "&HFFFFFF");
  // GRWCLS also puts the current point back to 0,0, so this line runs down column 0 through 0,3.
  // From the old point 20,10 it would miss that pixel.
  run("(GRWLINE 'W 0 5 NIL NIL &H0000FF)");
  EXPECT_EQ(point(0, 3), "&H0000FF");
}

// Lines set directly and lines of the painter have the same pixels: ends on,
// next to and beyond every edge, in pixels and under a scale, pens of width
// 1 and 2.
TEST_F(DrawingTest, LinesHaveThePaintersPixels) {
  GraphForm& f = *form("W");  // 100 x 80
  auto sameAsPainter = [&](const std::vector<QPointF>& ends, const char* what) {
    for (QPointF a : ends)
      for (QPointF b : ends) {
        f.image.fill(Qt::white);
        {
          QPainter p;
          beginPainting(p, f, Qt::red);
          // The painter gets ends already converted to pixels, while drawLine below takes user
          // units and has to arrive at the same pixels itself.
          p.drawLine(f.toPixel(a.x(), a.y()), f.toPixel(b.x(), b.y()));
        }
        const QImage expected = f.image.copy();
        f.image.fill(Qt::white);
        drawLine(f, a.x(), a.y(), b.x(), b.y(), Qt::red);
        std::ostringstream line;
        line << what << ", width " << f.drawWidth << ": " << a.x() << "," << a.y() << " to " << b.x()
             << "," << b.y();
        // A failed ASSERT leaves only the lambda, so the next width or the scaled round still
        // runs.
        ASSERT_EQ(f.image, expected) << line.str();
      }
  };
  std::vector<QPointF> pixels;
  for (double x : {-3, 0, 1, 7, 50, 98, 99, 103})
    for (double y : {-2, 0, 3, 41, 78, 79, 84}) pixels.push_back({x, y});
  for (int width : {1, 2}) {
    f.drawWidth = width;
    sameAsPainter(pixels, "pixels");
  }
  f.drawWidth = 1;
  run("(GRWSCALE 'W -1 3 2 -2)");
  std::vector<QPointF> user;
  // The shift by 0.3 and -0.4 puts the ends off whole pixels, so both ways must also round alike.
  for (QPointF p : pixels) user.push_back(f.toUser(p + QPointF(0.3, -0.4)));
  sameAsPainter(user, "scaled");
}

// Every drawing reaches the screen: a paint covering its pixels follows it,
// again when the same pixels are drawn once more.
TEST_F(DrawingTest, DrawnPixelsAreRepainted) {
  struct Paints : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } paints;
  run("(GRWSHOW 'W)");
  GraphForm& f = *form("W");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.Picture1->installEventFilter(&paints);
  for (int round = 0; round < 2; ++round) {
    // Paints still due from showing the window or from the round before are let through first, so
    // the cleared region collects only later ones.
    QCoreApplication::processEvents();
    paints.painted = QRegion();
    run("(GRWLINE 'W 10 20 30 25 &HFF0000)");
    run("(GRWPSET 'W 60 70 &H00FF00)");
    // The line spans columns 10 to 30 and rows 20 to 25, a box of 21 by 6. All of it must have
    // been painted; painting more is allowed.
    QCoreApplication::processEvents();
    // Picture1 shows the image one pixel in from its frame.
    EXPECT_TRUE((QRegion(11, 21, 21, 6) - paints.painted).isEmpty()) << "round " << round;
    EXPECT_TRUE(paints.painted.contains(QPoint(61, 71))) << "round " << round;
  }
}

TEST_F(DrawingTest, SetParmKeepsTheForeColourWithFourArguments) {
  run("(GRWSETPARM 'W 1 1 &H0 &HFF0000)");
  EXPECT_EQ(run("(GRWSETPARM 'W NIL NIL NIL)"), "W");
  // Width 0 and fill style 9 do not take effect, though the colour in the same call does; NIL
  // above leaves a setting as it was.
  EXPECT_EQ(run("(GRWSETPARM 'W 0 9 &H00FF00)"), "W");
  GraphForm& f = *form("W");
  EXPECT_EQ(f.foreColor, QColor(255, 0, 0));
  EXPECT_EQ(f.drawWidth, 1);
  EXPECT_EQ(f.fillStyle, 1);
  EXPECT_EQ(f.fillColor, QColor(0, 255, 0));
}

TEST_F(DrawingTest, BoxesOutlineFillAndFillStyle) {
  // Fill style 0 makes GRWRECT fill its inside with the fill colour; GRWFRECT uses its own colour
  // throughout, its far corner 40,40 included.
  run("(GRWSETPARM 'W 1 0 &H00FF00)");
  run("(GRWRECT 'W 10 10 20 20 &HFF0000)");
  EXPECT_EQ(point(10, 15), "&HFF0000");
  EXPECT_EQ(point(15, 15), "&H00FF00");
  run("(GRWFRECT 'W 30 30 40 40 &H0000FF)");
  EXPECT_EQ(point(35, 35), "&H0000FF");
  EXPECT_EQ(point(40, 40), "&H0000FF");
}

TEST_F(DrawingTest, FillStaysInsideItsBorder) {
  // A closed square, and a diagonal line the fill must not pass.
  run("(GRWRECT 'W 10 10 30 30 &H000000)");
  EXPECT_EQ(run("(GRWFILL 'W 20 20 &HFF0000 &H000000)"), "W");
  EXPECT_EQ(point(20, 20), "&HFF0000");
  EXPECT_EQ(point(11, 29), "&HFF0000");
  EXPECT_EQ(point(5, 5), "&HFFFFFF");
  run("(GRWCLS 'W)");
  // Pixels of this line touch only at their corners, so a fill that also stepped diagonally would
  // leak through to 60,40.
  run("(GRWLINE 'W 50 0 99 49 &H000000)");
  run("(GRWFILL 'W 99 0 &H00FF00 &H000000)");
  EXPECT_EQ(point(98, 1), "&H00FF00");
  EXPECT_EQ(point(60, 40), "&HFFFFFF");
  // A seed of the border colour fills nothing.
  run("(GRWFILL 'W 50 0 &H00FF00 &H000000)");
  EXPECT_EQ(point(50, 0), "&H000000");
}

TEST_F(DrawingTest, BorderFillOfALargeOpenAreaIsQuick) {
  QImage image(1000, 1000, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(borderFill(image, QPoint(500, 500), qRgb(1, 2, 3), qRgb(0, 0, 0)));
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(image.pixel(0, 999), qRgb(1, 2, 3));
}

TEST_F(DrawingTest, BezierNeedsOneAndThreeTimesKPoints) {
  // Four points are 1 + 3 * 1, and all lie on row 0, so the curve is a straight line through 15,0.
  // The malformed lists and the plain number give 0, not an error.
  EXPECT_EQ(run("(GRWBEZIER 'W '(0 0 10 0 20 0 30 0))"), "1");
  EXPECT_EQ(point(15, 0), "&H000000");
  EXPECT_EQ(run("(GRWBEZIER 'W '(0 0 10 10))"), "0");
  EXPECT_EQ(run("(GRWBEZIER 'W '(0 0 10 0 20 0 30))"), "0");
  EXPECT_EQ(run("(GRWBEZIER 'W '(0 0 10 0 20 0 30 . 0))"), "0");
  EXPECT_EQ(run("(GRWBEZIER 'W 5)"), "0");
}

TEST_F(DrawingTest, ScaledDrawingAndCirclesUseUserUnits) {
  run("(GRWSCALE 'W 0 100 0 80)");
  run("(GRWPSET 'W 50 60 &HFF0000)");
  // User y grows upwards: 60 of 80 is row 80 - 60 = 20. Reading the image itself keeps GRWPOINT
  // out of the check.
  EXPECT_EQ(form("W")->image.pixel(50, 20), qRgb(255, 0, 0));
  run("(GRWCLS 'W)");
  run("(GRWPSET 'W 10 10 &H0000FF)");
  EXPECT_EQ(form("W")->image.pixel(10, 70), qRgb(0, 0, 255));
  run("(GRWCIRCLE 'W 50 40 20 &HFF0000)");
  EXPECT_EQ(form("W")->image.pixel(70, 40), qRgb(255, 0, 0));
  EXPECT_EQ(form("W")->image.pixel(50, 40), qRgb(255, 255, 255));
}

TEST_F(DrawingTest, RefreshPausesOnlyForAPositiveTime) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(run("(GRWREFRESH 'W -5)"), "W");
  // A time too large for 32 bits counts as no pause, just as a negative one does.
  EXPECT_EQ(run("(GRWREFRESH 'W 99999999999)"), "W");
  EXPECT_LT(clock.elapsed(), 1000);
  clock.restart();
  run("(GRWREFRESH 'W 50)");
  EXPECT_GE(clock.elapsed(), 50);
}

}  // namespace
}  // namespace ql
