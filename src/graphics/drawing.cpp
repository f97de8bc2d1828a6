// The drawing builtins: arcs, circles, ellipses, lines, boxes, points, the
// border fill, Bézier curves, the pen and fill settings, clearing and
// refreshing. A drawn window is marked for repainting at the next pump;
// GRWREFRESH repaints at once.
#include <chrono>
#include <cmath>
#include <thread>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/dispatch.h"
#include "core/structure.h"
#include "graphics/surface.h"
#include "graphics/windows.h"

namespace ql {

namespace {

// Argument 0 is the window; the builtins below number their own parameters from 1.
Obj* arg(Obj* args, int n) { return argAt(args, n); }
double num(Machine& m, Obj* args, int n) { return numberArg(m, argAt(args, n)); }

// Marks the whole image, for shapes whose drawing call hands back no rectangle. GRWLINE and
// GRWPSET pass drawn() the area they touched instead.
void refreshed(GraphForm& form) { form.drawn(form.image.rect()); }

// drawTarget receives the outcome of the count test, and a null form ends the builtin with
// m.errState before a coordinate is converted. The other builtins here open the same way.
Ref grwArc(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 7, u"grwArc", u"grwArc");
  if (!f) return m.errState;
  // Arguments 4 and 5 go with the true flag that asks for an arc; GRWCIRCLE passes false and zeros
  // there. The closing 1 stands where GRWARCE passes its argument 6 and GRWELLIPSE its argument 5.
  drawCircle(*f, num(m, args, 1), num(m, args, 2), num(m, args, 3), colorArg(m, arg(args, 6)), true,
             num(m, args, 4), num(m, args, 5), 1);
  refreshed(*f);
  return first(args);
}

Ref grwArcE(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 8, u"grwArcE", u"grwArcE");
  if (!f) return m.errState;
  drawCircle(*f, num(m, args, 1), num(m, args, 2), num(m, args, 3), colorArg(m, arg(args, 7)), true,
             num(m, args, 4), num(m, args, 5), num(m, args, 6));
  refreshed(*f);
  return first(args);
}

Ref grwCircle(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 5, u"grwCircle", u"grwCircle");
  if (!f) return m.errState;
  drawCircle(*f, num(m, args, 1), num(m, args, 2), num(m, args, 3), colorArg(m, arg(args, 4)), false, 0,
             0, 1);
  refreshed(*f);
  return first(args);
}

Ref grwEllipse(Machine& m, Obj* args) {
  GraphForm* f =
      drawTarget(m, args, ArgCount(m, args) == 6, u"grwEllipse", u"grwEllipse", u" - не окно!");
  if (!f) return m.errState;
  drawCircle(*f, num(m, args, 1), num(m, args, 2), num(m, args, 3), colorArg(m, arg(args, 4)), false, 0,
             0, num(m, args, 5));
  refreshed(*f);
  return first(args);
}

// With argument 3 nil the line runs from the form's current point to (x1, y1), and argument 4 is
// not looked at. With the current point at (10, 20), the arguments 50 60 NIL NIL draw from (10,
// 20) to (50, 60).
Ref grwLine(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 6, u"grwLine", u"grwLine");
  if (!f) return m.errState;
  double x1 = num(m, args, 1), y1 = num(m, args, 2);
  if (m.isNil(arg(args, 3)))
    f->drawn(drawLine(*f, f->currentX, f->currentY, x1, y1, colorArg(m, arg(args, 5))));
  else
    f->drawn(drawLine(*f, x1, y1, num(m, args, 3), num(m, args, 4), colorArg(m, arg(args, 5))));
  return first(args);
}

// Shared by GRWRECT and GRWFRECT. The two names go to drawTarget separately because GRWFRECT
// spells them differently, "grwFrect" and "grwFRect", so they can't be merged without changing
// what it is given.
Ref box(Machine& m, Obj* args, const char16_t* countWho, const char16_t* who, bool filled) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 6, countWho, who);
  if (!f) return m.errState;
  drawBox(*f, num(m, args, 1), num(m, args, 2), num(m, args, 3), num(m, args, 4),
          colorArg(m, arg(args, 5)), filled);
  refreshed(*f);
  return first(args);
}

Ref grwRect(Machine& m, Obj* args) { return box(m, args, u"grwRect", u"grwRect", false); }
Ref grwFRect(Machine& m, Obj* args) { return box(m, args, u"grwFrect", u"grwFRect", true); }

Ref grwPset(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 4, u"grwPset", u"grwPset");
  if (!f) return m.errState;
  f->drawn(drawDot(*f, num(m, args, 1), num(m, args, 2), colorArg(m, arg(args, 3))));
  return first(args);
}

Ref grwPoint(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 3, u"grwPoint", u"grwPoint");
  if (!f) return m.errState;
  QRgb color;
  // color has no value until pointColor returns true, so the nil answer must come before it is
  // used.
  if (!pointColor(*f, num(m, args, 1), num(m, args, 2), color)) return m.nil;
  return colorAtom(m, color);
}

Ref grwFill(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 5, u"grwFill", u"grwFill");
  if (!f) return m.errState;
  double x = num(m, args, 1), y = num(m, args, 2);
  QColor fill = colorArg(m, arg(args, 3)), border = colorArg(m, arg(args, 4));
  // borderFill works on image pixels, hence toPixel, which applies the user scale and rounds. When
  // it returns false nothing is marked for repainting, yet the builtin still answers with the
  // window.
  if (borderFill(f->image, f->toPixel(x, y), fill.rgb(), border.rgb())) {
    refreshed(*f);
    m.host->waitPass(0);
  }
  return first(args);
}

// The points of GRWBEZIER's list in pixels; false unless it is a proper
// list of numbers in pairs.
bool bezierPoints(Machine& m, GraphForm& f, Obj* list, std::vector<QPointF>& points) {
  std::vector<double> values;
  Obj* p = list;
  // The size limit makes a circular list end: the loop stops once 3000001 numbers are held. p is
  // then still a pair, so the test below refuses the list.
  for (; p && p->isPair() && values.size() <= 3000000; p = asPair(p)->cdr)
    values.push_back(numberArg(m, asPair(p)->car));
  // p is whatever ended the loop, and only nil there means a proper list. An odd count such as (10
  // 20 30) leaves a coordinate without its partner and is refused too; points is still untouched
  // in both cases.
  if (!m.isNil(p) || values.size() % 2) return false;
  for (std::size_t i = 0; i < values.size(); i += 2) points.emplace_back(f.toPixel(values[i], values[i + 1]));
  return true;
}

// Answers 1 or 0 rather than the window. A list that bezierPoints refuses never reaches
// drawBezier, but the window is marked for repainting either way.
Ref grwBezier(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 2, u"grwBezier", u"grwBezier");
  if (!f) return m.errState;
  std::vector<QPointF> points;
  bool drawn = bezierPoints(m, *f, arg(args, 1), points) && drawBezier(*f, points);
  refreshed(*f);
  m.host->waitPass(0);
  return MakeFixed(m, drawn ? 1 : 0);
}

// A nil argument leaves its setting as it was, and the fifth argument may be left out. A width
// below 1 becomes 1, while a fill style outside 0..7 is ignored: width 0 gives a pen of 1, style 9
// keeps the old style.
Ref grwSetParm(Machine& m, Obj* args) {
  int n = ArgCount(m, args);
  GraphForm* f = drawTarget(m, args, n == 4 || n == 5, u"grwSetParm", u"grwSetParm");
  if (!f) return m.errState;
  if (Obj* width = arg(args, 1); !m.isNil(width)) f->drawWidth = std::max<int>(1, StrToInt(m, nameOf(width)));
  if (Obj* style = arg(args, 2); !m.isNil(style)) {
    int s = StrToInt(m, nameOf(style));
    if (s >= 0 && s <= 7) f->fillStyle = s;
  }
  if (Obj* fill = arg(args, 3); !m.isNil(fill)) f->fillColor = colorArg(m, fill);
  if (n == 5 && !m.isNil(arg(args, 4))) f->foreColor = colorArg(m, arg(args, 4));
  return first(args);
}

Ref grwCls(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 1, u"grwCls", u"grwCls");
  if (!f) return m.errState;
  f->clearPicture();
  // The turtle's pen and the current point go back to 0, 0. Its turn Fi, the user scale and the
  // pen and fill settings survive the clearing.
  f->Trx = f->Try = 0;
  f->currentX = f->currentY = 0;
  return first(args);
}

Ref grwRefresh(Machine& m, Obj* args) {
  GraphForm* f = drawTarget(m, args, ArgCount(m, args) == 2, u"grwRefresh", u"grwRefresh");
  if (!f) return m.errState;
  // The repaint has to come before the pause: pauseFor blocks this thread, so no waiting paint
  // event is handled while it sleeps.
  f->repaint();
  pauseFor(numberArg(m, arg(args, 1)));
  return first(args);
}

// The array lives as long as the program, so the span exported at the end of the file can point
// into it.
const Binding drawingBindings[] = {
    {u"GRWARC", grwArc, u"GRWARC"},           {u"GRWARCE", grwArcE, u"GRWARCE"},
    {u"GRWCIRCLE", grwCircle, u"GRWCIRCLE"},  {u"GRWELLIPSE", grwEllipse, u"GRWELLIPSE"},
    {u"GRWLINE", grwLine, u"GRWLINE"},        {u"GRWRECT", grwRect, u"GRWRECT"},
    {u"GRWFRECT", grwFRect, u"GRWFRECT"},     {u"GRWPSET", grwPset, u"GRWPSET"},
    {u"GRWPOINT", grwPoint, u"GRWPOINT"},     {u"GRWFILL", grwFill, u"GRWFILL"},
    {u"GRWBEZIER", grwBezier, u"GRWBEZIER"},  {u"GRWSETPARM", grwSetParm, u"GRWSETPARM"},
    {u"GRWCLS", grwCls, u"GRWCLS"},           {u"GRWREFRESH", grwRefresh, u"GRWREFRESH"},
};

}  // namespace

void pauseFor(double ms) {
  // The negated comparison also turns away NaN. Anything below 1 ms, or above the largest 32-bit
  // int, returns at once instead of being clamped: 0.9 doesn't sleep, 2.5 sleeps 3 ms.
  if (!(ms >= 1) || ms > 2147483647.0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::llround(ms)));
}

// A const object at namespace scope is private to its file by default; extern lets other files
// link to the table.
extern const std::span<const Binding> graphicsDrawingTable = drawingBindings;

}  // namespace ql
