/*
 * Turns drawing requests in user units into pixels of a form's persistent image, and reads pixels
 * back. The shape functions map their points with toPixel or toPixelF, then either set pixels
 * directly or open a painter on the image through beginPainting. Line, box and dot leave the
 * form's current point at their last point; circle and Bézier leave it alone. None of the drawing
 * functions asks the window to repaint: drawLine and drawDot return the rectangle they may have
 * touched for the caller to pass on.
 */
#include "graphics/surface.h"

#include <QPainterPath>
#include <cmath>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "graphics/windows.h"
#include "gui/units.h"
#include "numeric/colour.h"

namespace ql {

namespace {

constexpr double TwoPi = 6.283185307179586;

QPen surfacePen(const GraphForm& form, const QColor& color) {
  QPen pen(color);
  pen.setWidth(form.drawWidth);
  if (form.drawWidth > 1) pen.setCapStyle(Qt::RoundCap);
  return pen;
}

// The pixels a pen of the draw width may cover from `from` to `to`.
QRect penReach(const GraphForm& form, QPoint from, QPoint to) {
  // Half the width plus one spare pixel, so a width of 5 grows the rectangle by 3 on each side.
  int grow = form.drawWidth / 2 + 1;
  return QRect(from, to).normalized().adjusted(-grow, -grow, grow, grow);
}

// A user-unit radius as pixels along x.
double radiusPixels(const GraphForm& form, double r) { return std::abs(form.scaleX(r)); }

// An angle of the circle operation in Qt's sixteenths of a degree.
int sixteenths(double radians) { return int(std::lround(radians * 180 / M_PI * 16)); }

// A one-pixel line between two pixels of the image, set directly. The raster
// engine steps along the major axis in 16.16 fixed point, square caps taking
// in both ends; the same arithmetic gives the same pixels without the cost of
// a painter per line.
void plotThinLine(QImage& image, QPoint from, QPoint to, QRgb color) {
  bool steep = std::abs(to.y() - from.y()) > std::abs(to.x() - from.x());
  auto major = [steep](QPoint p) { return steep ? p.y() : p.x(); };
  auto minor = [steep](QPoint p) { return steep ? p.x() : p.y(); };
  // Walking upwards along the major axis makes a line and its reverse set the same pixels.
  if (major(from) > major(to)) std::swap(from, to);
  int at = major(from), end = major(to);
  // A single-pixel line has no length to divide by, so its step is zero.
  int64_t step = end == at ? 0 : int64_t(minor(to) - minor(from)) * 65536 / (end - at);
  // A rising line starts half a step on. From (0,0) to (4,2) the step is 32768 and the start
  // 16384, which gives y = 0, 0, 1, 1, 2. The walk never passes the end pixels, so the line stays
  // inside the image when both ends do.
  int64_t across = int64_t(minor(from)) * 65536 + (step > 0 ? step - (step >> 1) : 0);
  for (; at <= end; ++at, across += step) {
    int m = int(across >> 16);
    QPoint p = steep ? QPoint(m, at) : QPoint(at, m);
    // There is no bounds check here, and the cast needs 32-bit pixels; drawLine tests both ends
    // first.
    reinterpret_cast<QRgb*>(image.scanLine(p.y()))[p.x()] = color;
  }
}

}  // namespace

// The caller owns the painter and its scope ends the painting. The pen and the empty brush are
// starting values that a caller may replace, as drawDot does.
QPainter& beginPainting(QPainter& p, GraphForm& form, const QColor& color) {
  p.begin(&form.image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(surfacePen(form, color));
  p.setBrush(Qt::NoBrush);
  return p;
}

QBrush fillBrush(int style, const QColor& color) {
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern,  Qt::NoBrush,      Qt::HorPattern,
                                          Qt::VerPattern,    Qt::BDiagPattern, Qt::FDiagPattern,
                                          Qt::CrossPattern,  Qt::DiagCrossPattern};
  // A style outside 0..7 falls back to no brush.
  return QBrush(color, styles[style >= 0 && style < 8 ? style : 1]);
}

void drawCircle(GraphForm& form, double x, double y, double r, const QColor& color, bool hasAngles,
                double start, double end, double aspect) {
  QPointF c = form.toPixelF(x, y);
  double radius = radiusPixels(form, r);
  aspect = std::abs(aspect);
  // The longer axis keeps the radius: with radius 100, aspect 0.5 gives 100 by 50 and aspect 2
  // gives 50 by 100.
  double rx = aspect <= 1 ? radius : radius / aspect;
  double ry = aspect <= 1 ? radius * aspect : radius;
  QRectF box(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
  QPainter p;
  beginPainting(p, form, color);
  p.setBrush(fillBrush(form.fillStyle, form.fillColor));
  if (!hasAngles) {
    p.drawEllipse(box);
    return;
  }
  // The signs must be read before the next lines drop them. A zero angle has no sign to give, so
  // it draws no radius.
  bool startRadius = start < 0, endRadius = end < 0;
  start = std::fmod(std::abs(start), TwoPi);
  end = std::fmod(std::abs(end), TwoPi);
  double span = end - start;
  // An arc through 3 o'clock wraps: from 4.71 to 1.57 the span is -3.14, which becomes 3.14. Equal
  // angles give a full turn.
  if (span <= 0) span += TwoPi;
  if (startRadius && endRadius) {
    // Only with both radii is the figure closed, so only here does the fill brush take effect;
    // drawArc ignores it.
    p.drawPie(box, sixteenths(start), sixteenths(span));
    return;
  }
  p.drawArc(box, sixteenths(start), sixteenths(span));
  auto radiusTo = [&](double angle) {
    // The sine is subtracted because pixel rows grow downwards while angles run counterclockwise.
    p.drawLine(c, QPointF(c.x() + rx * std::cos(angle), c.y() - ry * std::sin(angle)));
  };
  if (startRadius) radiusTo(start);
  if (endRadius) radiusTo(end);
}

QRect drawLine(GraphForm& form, double x1, double y1, double x2, double y2, const QColor& color) {
  QPoint from = form.toPixel(x1, y1), to = form.toPixel(x2, y2);
  const QRect inside = form.image.rect();
  // The direct route overwrites pixels without blending or clipping, so it takes only opaque thin
  // lines with both ends inside the image.
  if (form.drawWidth <= 1 && color.alpha() == 255 && inside.contains(from) && inside.contains(to)) {
    plotThinLine(form.image, from, to, color.rgb());
  } else {
    QPainter p;
    beginPainting(p, form, color);
    p.drawLine(from, to);
  }
  form.currentX = x2;
  form.currentY = y2;
  return penReach(form, from, to);
}

void drawBox(GraphForm& form, double x1, double y1, double x2, double y2, const QColor& color, bool filled) {
  QRect box = QRect(form.toPixel(x1, y1), form.toPixel(x2, y2)).normalized();
  QPainter p;
  beginPainting(p, form, color);
  if (filled) {
    p.fillRect(box, color);
  } else {
    p.setBrush(fillBrush(form.fillStyle, form.fillColor));
    // With a one-pixel pen drawRect reaches one pixel past the rectangle's size, so corners at 10
    // and 20 need a width of 10, not 11, to end on 20.
    p.drawRect(box.adjusted(0, 0, -1, -1).normalized());
  }
  form.currentX = x2;
  form.currentY = y2;
}

QRect drawDot(GraphForm& form, double x, double y, const QColor& color) {
  QPoint at = form.toPixel(x, y);
  if (form.drawWidth <= 1) {
    if (form.image.rect().contains(at)) form.image.setPixel(at, color.rgb());
  } else {
    QPainter p;
    beginPainting(p, form, color);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    double half = form.drawWidth / 2.0;
    // The half-pixel shift centres the disc on the pixel: width 3 at pixel 10 covers 9 to 11.
    p.drawEllipse(QPointF(at) + QPointF(0.5, 0.5), half, half);
  }
  form.currentX = x;
  form.currentY = y;
  return penReach(form, at, at);
}

bool pointColor(const GraphForm& form, double x, double y, QRgb& color) {
  QPoint at = form.toPixel(x, y);
  if (!form.image.rect().contains(at)) return false;
  color = form.image.pixel(at);
  return true;
}

bool borderFill(QImage& image, QPoint seed, QRgb fill, QRgb border) {
  if (!image.rect().contains(seed)) return false;
  // Alpha is forced on both sides of each comparison, so only the colour decides what is border.
  border |= 0xFF000000u;
  if ((image.pixel(seed) | 0xFF000000u) == border) return false;
  const int w = image.width(), h = image.height();
  // Marks filled pixels. Without it they would still count as open whenever the fill differs from
  // the border, and the loop would not end.
  std::vector<uint8_t> done(std::size_t(w) * std::size_t(h));
  auto open = [&](int x, int y) {
    return !done[std::size_t(y) * w + x] &&
           (reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] | 0xFF000000u) != border;
  };
  std::vector<QPoint> stack{seed};
  while (!stack.empty()) {
    QPoint s = stack.back();
    stack.pop_back();
    int y = s.y();
    // Another span may have filled this seed since it was pushed.
    if (!open(s.x(), y)) continue;
    int left = s.x(), right = s.x();
    while (left > 0 && open(left - 1, y)) --left;
    while (right + 1 < w && open(right + 1, y)) ++right;
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = left; x <= right; ++x) {
      row[x] = fill;
      done[std::size_t(y) * w + x] = 1;
    }
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= h) continue;
      // One seed stands for each open run under the span: open pixels 3..5 and 8..9 push 3 and 8.
      for (int x = left; x <= right; ++x)
        if (open(x, ny) && (x == left || !open(x - 1, ny))) stack.emplace_back(x, ny);
    }
  }
  return true;
}

bool drawBezier(GraphForm& form, const std::vector<QPointF>& points) {
  // Accepts 4, 7, 10 and so on, since each further segment starts at the previous end and adds
  // three points.
  if (points.size() < 4 || (points.size() - 1) % 3 != 0) return false;
  QPainterPath path(points[0]);
  for (std::size_t i = 1; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
  QPainter p;
  beginPainting(p, form, form.foreColor);
  p.drawPath(path);
  return true;
}

// A null result means the builtin must stop and return the error state.
GraphForm* drawTarget(Machine& m, Obj* args, bool countOk, const char16_t* countWho,
                      const char16_t* who, const char16_t* tail) {
  if (!countOk) {
    m.fail(Text(countWho) + u": неверное число параметров");
    return nullptr;
  }
  return windowOf(m, first(args), who, tail);
}

double numberArg(Machine& m, Obj* o) {
  // A cached integer skips parsing the name.
  if (o && o->isAtom() && asAtom(o)->numCache == NumCache::Int) return double(asAtom(o)->num.i);
  return StrToDbl(m, nameOf(o));
}

QColor colorArg(Machine& m, Obj* o) {
  return qtColor(int32_t(m.isNil(o) ? 0 : HexToRGB(m, nameOf(o))));
}

Atom* colorAtom(Machine& m, QRgb color) { return colourAtom(m, qRed(color), qGreen(color), qBlue(color)); }

}  // namespace ql
