/*
 * Renders a widget into an image and searches a small patch of it for one of two colours.
 */
#include "gui/probe.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cmath>

#include "gui/units.h"

namespace ql {

int32_t ProbeSelColor(QWidget* control, int32_t x, int32_t y, int32_t c) {
  QImage picture = control->grab().toImage();
  if (picture.isNull()) return -1;
  const int32_t inverse = c ^ 0xFFFFFF;
  const QRgb text = qtColor(c).rgb(), marked = qtColor(inverse).rgb();
  double scale = picture.devicePixelRatio();
  // At a ratio of 1.5, 100 logical pixels become 150 image pixels.
  int px = int(std::lround(toPixels(x) * scale)), py = int(std::lround(toPixels(y) * scale));
  for (int col = px - 10; col <= px + 10; ++col) {
    for (int row = py; row <= py + 10; ++row) {
      if (!picture.valid(col, row)) continue;
      // QColor's rgb() is opaque, so the alpha is forced to 255 before comparing.
      QRgb pixel = picture.pixel(col, row) | 0xFF000000;
      if (pixel == text) return inverse;
      if (pixel == marked) return c;
    }
  }
  return -1;
}

}  // namespace ql
