// The design surface's geometry as plain arithmetic in twips: the rubber
// band, the places of the eight handles, a handle dragged over the surface
// or into the selected control, a drop, and the file names the frame's save
// commands force an extension on.
#pragma once

#include <array>
#include <optional>

#include "platform/text.h"

namespace ql::design {

inline constexpr int HandleSize = 135;  // twips
inline constexpr int MinDragHeight = 300;  // m1, m2 and m5 dragged into a control

struct Rect {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};
struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// A pointer move while the band is drawn: the band's rectangle; a move left
// of or above the anchor takes the anchor with it.
Rect bandStep(Point& anchor, Point pointer);
// The control placed at a release: from the anchor to the pointer, never
// smaller than 0.
Rect placedRect(Point anchor, Point pointer);

// The top-left corners of m1..m8 around a control.
std::array<Point, 8> handlePlaces(const Rect& control);

// Handle h (1..8) dragged over the surface to (x, y): the control's new
// rectangle. Edges dragged past the opposite one stop there at size 0.
Rect surfaceHandleDrag(int h, const Rect& control, double x, double y);
// Handle h dragged into the selected control to (x, y) in its coordinates:
// the new rectangle, or nothing when the drag leaves it as it is.
std::optional<Rect> DragResizeHandle(int h, const Rect& control, double x, double y);

// Where a control grabbed at `grab` (its own coordinates) lands.
inline Point dropPlace(Point pointer, Point grab) { return {pointer.x - grab.x, pointer.y - grab.y}; }

// The name with the extension (".dlg", ".lsp") unless it already ends in
// it in any letter case; a file part's own last extension is replaced.
Text forceExtension(TextView name, TextView extension);

}  // namespace ql::design
