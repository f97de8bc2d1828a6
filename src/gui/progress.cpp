/*
 * Draws a progress window entirely by hand. setProgress only stores the values and requests a
 * repaint, showOnTop places and raises the window, and paintEvent later draws from the stored
 * values, using the same static rectangles that callers can query.
 */
#include "gui/progress.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "gui/units.h"

namespace ql {

namespace {

const QColor Blue(0, 0, 255);
constexpr int FrameWidth = 3;  // pixels

}  // namespace

// The window measures 4965 by 1215 twips; the frame runs 10 twips inside
// its edges.
ProgressWindow::ProgressWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(toPixels(4965), toPixels(1215));
  setCursor(Qt::WaitCursor);
  setAutoFillBackground(false);
}

QRect ProgressWindow::labelArea() { return twipsRect(120, 240, 4695, 255); }
QRect ProgressWindow::barArea() { return twipsRect(120, 720, 4695, 255); }
QRect ProgressWindow::frameArea() { return twipsRect(10, 10, 4965 - 60, 1215 - 60); }

void ProgressWindow::setProgress(double percent, const QString& label) {
  percent_ = percent;
  label_ = label;
  update();
}

void ProgressWindow::showOnTop() {
  if (!placed_) {
    // move takes the top-left corner, hence half the window's own extent is subtracted from the
    // screen's centre.
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    placed_ = true;
  }
  show();
  raise();
}

void ProgressWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  QRect bar = barArea();
  p.fillRect(bar, palette().color(QPalette::Base));
  // Adding 0.5 before the cut rounds to the nearest pixel: 313 pixels at 50 percent give 156.5,
  // drawn as 157.
  int filled = int(bar.width() * percent_ / 100 + 0.5);
  p.fillRect(QRect(bar.topLeft(), QSize(filled, bar.height())), Blue);
  QFont font(QStringLiteral("DejaVu Sans"), 9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Blue);
  p.drawText(labelArea(), Qt::AlignCenter, label_);
  QRect f = frameArea();
  p.fillRect(QRect(f.left(), f.top(), f.width(), FrameWidth), Blue);
  // QRect's bottom() is the last row inside, so with a bottom of 76 the strip covers rows 74 to
  // 76.
  p.fillRect(QRect(f.left(), f.bottom() - FrameWidth + 1, f.width(), FrameWidth), Blue);
  p.fillRect(QRect(f.left(), f.top(), FrameWidth, f.height()), Blue);
  p.fillRect(QRect(f.right() - FrameWidth + 1, f.top(), FrameWidth, f.height()), Blue);
}

}  // namespace ql
