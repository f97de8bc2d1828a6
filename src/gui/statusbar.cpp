/*
 * Draws a row of text panels and lets a progress bar paint over one of them. Panels are numbered
 * from 1 while the arrays behind them start at 0. A single overlay image, as large as the whole
 * widget, holds what paintOver draws; overlayPanel_ names its panel, 0 for none, and paintEvent
 * lays it over the texts. clsProgBar draws through paintOver, and setText on that panel ends the
 * overlay.
 */
#include "gui/statusbar.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>
#include <qdrawutil.h>

namespace ql {

StatusPanels::StatusPanels(const std::array<int, Count>& widths,
                           const std::array<QString, Count>& tips, QWidget* parent)
    : QWidget(parent), widths_(widths), tips_(tips) {}

void StatusPanels::setText(int panel, const QString& text) {
  texts_[panel - 1] = text;
  if (overlayPanel_ == panel) overlayPanel_ = 0;
  update();
}

void StatusPanels::setGreyed(int panel, bool greyed) {
  greyed_[panel - 1] = greyed;
  update();
}

void StatusPanels::setPanelWidth(int panel, int width) {
  widths_[panel - 1] = width;
  update();
}

// With widths 100, 50 and 80, panel 3 begins at 150.
int StatusPanels::panelLeft(int panel) const {
  int left = 0;
  for (int i = 1; i < panel; ++i) left += widths_[i - 1];
  return left;
}

// The text's margins, left and right, inside its panel.
constexpr int TextLeft = 4, TextRight = 3;

// Glyphs stand at fractional places: the width is rounded up, with a pixel
// to spare, so that the text is never elided.
int StatusPanels::widthFor(const QString& text) const {
  double advance = QFontMetricsF(font()).horizontalAdvance(text);
  // An advance of 41.2 gives 42 + 1 + 4 + 3 = 50.
  return int(std::ceil(advance)) + 1 + TextLeft + TextRight;
}

void StatusPanels::paintOver(int panel, const std::function<void(QPainter&)>& draw) {
  // An overlay for the same panel and size is kept, so a new drawing adds to the earlier one; a
  // change of either starts from transparent.
  if (overlayPanel_ != panel || overlay_.size() != size()) {
    overlay_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    overlay_.fill(Qt::transparent);
  }
  overlayPanel_ = panel;
  QPainter painter(&overlay_);
  painter.setFont(font());
  draw(painter);
  painter.end();
  // repaint draws at once, so progress shows even while the caller keeps the event loop from
  // running.
  repaint();
}

void StatusPanels::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 1; i <= Count; ++i) {
    QRect r(panelLeft(i), 0, panelWidth(i), height());
    qDrawShadePanel(&painter, r, palette(), true, 1);
    QRect inner = r.adjusted(TextLeft, 1, -TextRight, -1);
    QString shown = painter.fontMetrics().elidedText(texts_[i - 1], Qt::ElideRight, inner.width());
    painter.setPen(palette().color(greyed_[i - 1] ? QPalette::Disabled : QPalette::Active,
                                   QPalette::WindowText));
    painter.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, shown);
  }
  if (overlayPanel_) painter.drawImage(0, 0, overlay_);
}

bool StatusPanels::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  auto* help = static_cast<QHelpEvent*>(e);
  for (int i = 1; i <= Count; ++i) {
    int x = help->pos().x() - panelLeft(i);
    if (x >= 0 && x < panelWidth(i) && !tips_[i - 1].isEmpty()) {
      QToolTip::showText(help->globalPos(), tips_[i - 1], this);
      return true;
    }
  }
  QToolTip::hideText();
  e->ignore();
  return true;
}

void clsProgBar::ShowProgress(StatusPanels& bar, int panel) {
  // The place is measured once and reused, so while initialized_ stays set, later changes of panel
  // width or font are not followed.
  if (!initialized_) {
    width_ = bar.panelWidth(panel) - 2;
    height_ = bar.height() - 2;
    left_ = bar.panelLeft(panel) + 1;
    int h = QFontMetrics(bar.font()).height();
    int top = int(std::lround((height_ - h) / 2.0)) + 1;
    textRect_ = QRect(left_, top, width_, h);
    initialized_ = true;
  }
  double fraction = double(value) / std::abs(Max - Min);
  // A fraction of 0.25 over 198 pixels is 49.5, which lround takes to 50.
  int filled = int(std::lround(width_ * fraction));
  // A step that leaves the filled width at the same pixel draws nothing.
  if (filled == lastWidth_) return;
  QString percent = QString::number(std::lround(fraction * 100)) + u'%';
  // Each rectangle is outlined with the default one-pixel pen, its right
  // and bottom edges left out.
  auto box = [](QPainter& p, int x1, int y1, int x2, int y2, const QColor& fill) {
    if (x2 <= x1) return;
    p.setBrush(fill);
    p.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
  };
  bar.paintOver(panel, [&](QPainter& p) {
    p.setPen(Qt::black);
    box(p, left_, 2, left_ + filled, height_, FColor);
    // Starting one pixel back makes the two boxes share a border column.
    box(p, left_ + filled - 1, 2, left_ + width_, height_, BColor);
    p.setPen(tColor);
    p.drawText(textRect_, Qt::AlignCenter, percent);
  });
  lastWidth_ = filled;
}

}  // namespace ql
