/*
 * Evaluates PSHOW and PHIDE as Lisp text and checks the window they control, by its state and by
 * the pixels of a grabbed picture. The text goes through ReadExpr and EVAL on a Machine whose host
 * is a QtHost, and that host makes and keeps the window. The pointer taken after the first call
 * therefore serves for the later ones.
 */
#include "gui/progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "core/reader.h"
#include "core/eval.h"
#include "gui/qthost.h"
#include "support/lisp_test.h"

namespace ql {
namespace {

struct ProgressHost : QtHost {
  void appendOutput(TextView) override {}
};

QImage picture(ProgressWindow& w) { return w.grab().toImage(); }

struct Progress : ::testing::Test {
  // Declared before the machine, which keeps a pointer to it, so it is destroyed after the
  // machine.
  ProgressHost host;
  Machine m;
  Progress() { m.host = &host; }
  std::string run(const char* text) {
    // Holds the expression while EVAL works on the bare pointer.
    Ref x = ReadExpr(m, fromUtf8(text));
    Ref r = EVAL(m, x.get());
    return testing::outcome(m, r.get());
  }
};

TEST_F(Progress, PshowFillsTheBarAndWritesTheLabel) {
  EXPECT_EQ(run("(PSHOW 50)"), "T");
  ProgressWindow* w = host.progressWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->label(), QStringLiteral("50%"));
  EXPECT_EQ(w->size(), QSize(331, 81));
  QImage image = picture(*w);
  QRect bar = ProgressWindow::barArea();
  int y = bar.center().y();
  const QColor blue(0, 0, 255);
  EXPECT_EQ(image.pixelColor(bar.left() + 2, y), blue);
  // At 50 the fill ends mid-bar; sampling two pixels to either side leaves room for rounding.
  EXPECT_EQ(image.pixelColor(bar.left() + bar.width() / 2 - 2, y), blue);
  EXPECT_EQ(image.pixelColor(bar.left() + bar.width() / 2 + 2, y), w->palette().color(QPalette::Base));
  EXPECT_EQ(image.pixelColor(bar.right() - 2, y), w->palette().color(QPalette::Base));
  // The blue frame, 3 pixels wide, a pixel inside the edges; white between.
  QRect f = ProgressWindow::frameArea();
  EXPECT_EQ(f.topLeft(), QPoint(1, 1));
  for (int d = 0; d < 3; ++d) EXPECT_EQ(image.pixelColor(f.left() + d, 40), blue) << d;
  EXPECT_EQ(image.pixelColor(f.left() + 3, 40), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(0, 40), QColor(Qt::white));
  EXPECT_EQ(run("(PSHOW 33.3)"), "T");
  EXPECT_EQ(w->label(), QStringLiteral("33%"));
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
}

// Hidden and shown again, the window stays where it was.
TEST_F(Progress, PhideKeepsThePlace) {
  EXPECT_EQ(run("(PHIDE)"), "T");
  ProgressWindow* w = host.progressWindow();
  ASSERT_NE(w, nullptr) << "PHIDE makes the window, hidden";
  EXPECT_FALSE(w->isVisible());
  run("(PSHOW 10)");
  // Moved off its first place, so a window placed anew would be noticed.
  w->move(w->pos() + QPoint(17, 9));
  QPoint place = w->pos();
  run("(PHIDE)");
  EXPECT_FALSE(w->isVisible());
  run("(PSHOW 20)");
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->pos(), place);
}

}  // namespace
}  // namespace ql
