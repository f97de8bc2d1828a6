/*
 * Computes rectangles for drawing, placing and resizing controls, and gives file names their
 * extension, without touching a widget or the model. Handles are numbered 1 to 8 clockwise from
 * the top middle, an order shared by handlePlaces, HandleEdges and the switch in DragResizeHandle.
 * Surface drags take positions on the surface, while DragResizeHandle takes positions measured
 * from the control's own corner.
 */
#include "designer/geometry.h"

#include <algorithm>
#include <cmath>

namespace ql::design {

// The size is measured before the anchor moves. From anchor (100, 100) to pointer (70, 130) the
// band is 30 by 30 at (70, 100), and the next step measures from that new anchor.
Rect bandStep(Point& anchor, Point pointer) {
  Rect band{anchor.x, anchor.y, std::abs(pointer.x - anchor.x), std::abs(pointer.y - anchor.y)};
  if (pointer.x < anchor.x) band.left = anchor.x = pointer.x;
  if (pointer.y < anchor.y) band.top = anchor.y = pointer.y;
  return band;
}

// A pointer left of or above the anchor gives size 0 and does not flip the rectangle: (100, 100)
// to (70, 130) is 0 wide and 30 high.
Rect placedRect(Point anchor, Point pointer) {
  return {anchor.x, anchor.y, std::max(0.0, pointer.x - anchor.x), std::max(0.0, pointer.y - anchor.y)};
}

std::array<Point, 8> handlePlaces(const Rect& control) {
  // Integer division cuts towards zero, as the handles' places want.
  long l = std::lround(control.left), t = std::lround(control.top);
  long w = std::lround(control.width), h = std::lround(control.height);
  // Centres the handle on the side: left 1000 and width 1000 give 1000 + 865 / 2 = 1432. For a
  // control 100 wide, -35 / 2 gives -17, so the handle juts out on both sides.
  long midX = l + (w - HandleSize) / 2, midY = t + (h - HandleSize) / 2;
  long right = l + w, bottom = t + h, outL = l - HandleSize, outT = t - HandleSize;
  auto p = [](long x, long y) { return Point{double(x), double(y)}; };
  return {p(midX, outT), p(right, outT), p(right, midY),  p(right, bottom),
          p(midX, bottom), p(outL, bottom), p(outL, midY), p(outL, outT)};
}

namespace {

// The edges a handle governs: -1 the left (top) edge, 1 the right (bottom)
// edge, 0 none.
struct Governs {
  int x, y;
};
constexpr Governs HandleEdges[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

// Moves one edge of the span [start, start + size) to p; past the other
// edge it stops there.
void moveEdge(int edge, double& start, double& size, double p) {
  // The far edge is fixed first because moving the near one changes start. With a span from 100 to
  // 300, the near edge dragged to 350 stops at 300 with size 0, and the far edge dragged to 50
  // leaves start 100 with size 0.
  double end = start + size;
  if (edge > 0) {
    size = std::max(0.0, p - start);
  } else if (edge < 0) {
    start = std::min(p, end);
    size = end - start;
  }
}

}  // namespace

Rect surfaceHandleDrag(int h, const Rect& control, double x, double y) {
  if (h < 1 || h > 8) return control;
  Rect r = control;
  // The axes are independent: an edge value of 0 leaves its axis untouched, so a side handle
  // changes one dimension and a corner handle two.
  moveEdge(HandleEdges[h - 1].x, r.left, r.width, std::round(x));
  moveEdge(HandleEdges[h - 1].y, r.top, r.height, std::round(y));
  return r;
}

std::optional<Rect> DragResizeHandle(int h, const Rect& c, double x, double y) {
  Rect r = c;
  switch (h) {
    case 1:
    case 2:
      // Handles 1 and 2 can only lower the top edge here. With height 500, y = 50 gives top + 50
      // and height 450, while y = 250 would leave 250, under MinDragHeight, and is refused.
      if (y <= 0 || c.height - y < MinDragHeight) return std::nullopt;
      r.top = c.top + y;
      r.height = c.height - y;
      if (h == 2) r.width = x;
      break;
    case 3: r.width = x; break;
    case 4:
      if (y <= 0) return std::nullopt;
      r.height = y;
      r.width = x;
      break;
    case 5:
      if (y <= 0 || y < MinDragHeight) return std::nullopt;
      r.height = y;
      break;
    case 6:
      r.height = y;
      // x is relative to the old left edge, so moving left by x and narrowing by x keeps the right
      // edge in place; a negative x widens the control.
      r.left = c.left + x;
      r.width = c.width - x;
      break;
    case 7:
      r.left = c.left + x;
      r.width = c.width - x;
      break;
    case 8:
      r.top = c.top + y;
      r.left = c.left + x;
      r.width = c.width - x;
      r.height = c.height - y;
      break;
    default: return std::nullopt;
  }
  r.width = std::max(0.0, r.width);
  r.height = std::max(0.0, r.height);
  return r;
}

Text forceExtension(TextView name, TextView extension) {
  // Only the name's ending is lowered, so the extension must be passed in lower case. A name
  // ending in ".DLG" comes back unchanged.
  if (name.size() >= extension.size() && toLower(name.substr(name.size() - extension.size())) == extension)
    return Text(name);
  size_t slash = name.rfind(u'/');
  size_t fileStart = slash == TextView::npos ? 0 : slash + 1;
  TextView folder = name.substr(0, fileStart);
  // The dot is sought in the file part alone, so "/my.dir/plan" becomes "/my.dir/plan.dlg". Just
  // the last extension goes: "plan.v2.txt" becomes "plan.v2.dlg".
  TextView file = name.substr(fileStart);
  size_t dot = file.rfind(u'.');
  if (dot != TextView::npos) file = file.substr(0, dot);
  if (folder.empty() && slash == TextView::npos) return Text(file) + Text(extension);
  return Text(folder) + Text(file) + Text(extension);
}

}  // namespace ql::design
