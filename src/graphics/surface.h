// Drawing on a graphics window's persistent image, in the window's user
// coordinates: the picture box's operations (circle and arc, line, box,
// point) with the form's pen and fill settings, the border fill and the
// Bézier curves, and the shared steps of the drawing builtins (argument
// count, then the window rule).
#pragma once

#include <QPainter>
#include <vector>

#include "core/builtins.h"
#include "core/machine.h"
#include "graphics/graphform.h"

namespace ql {

// A painter on the window's image: no antialiasing, the surface's pen.
QPainter& beginPainting(QPainter& p, GraphForm& form, const QColor& color);
// The brush of fill style 0..7 in a colour.
QBrush fillBrush(int style, const QColor& color);

// Circle (x, y), r, colour, start, end, aspect: angles in radians counter-
// clockwise from 3 o'clock (hasAngles false for a whole figure); a negative
// angle draws the radius to it.
void drawCircle(GraphForm& form, double x, double y, double r, const QColor& color, bool hasAngles,
                double start, double end, double aspect);
// Line and dot give the pixels they may have changed.
QRect drawLine(GraphForm& form, double x1, double y1, double x2, double y2, const QColor& color);
// Line B (filled by the fill settings) and Line BF (filled with the colour).
void drawBox(GraphForm& form, double x1, double y1, double x2, double y2, const QColor& color, bool filled);
QRect drawDot(GraphForm& form, double x, double y, const QColor& color);
// The colour at a user point; false outside the image.
bool pointColor(const GraphForm& form, double x, double y, QRgb& color);
// Fills from a pixel outwards, 4-connected, up to pixels of exactly the
// border colour; false when the seed has it or lies outside.
bool borderFill(QImage& image, QPoint seed, QRgb fill, QRgb border);
// Cubic Bézier segments through 1 + 3k pixel points in the fore colour and
// draw width; false for any other count.
bool drawBezier(GraphForm& form, const std::vector<QPointF>& points);

// The window for a drawing builtin: the count check (count message
// countWho + ": неверное число параметров"), then the window rule.
GraphForm* drawTarget(Machine& m, Obj* args, bool countOk, const char16_t* countWho,
                      const char16_t* who, const char16_t* tail = u" - не окно");

// Sleeps ms milliseconds without letting events run; a negative pause or
// one beyond 32 bits is none.
void pauseFor(double ms);

// Argument readers: a number from the name, a colour through HexToRGB.
double numberArg(Machine& m, Obj* o);
QColor colorArg(Machine& m, Obj* o);
// "&HRRGGBB" of a colour.
Atom* colorAtom(Machine& m, QRgb color);

}  // namespace ql
