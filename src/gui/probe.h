// The colour probe of the bracket marking: it looks at a widget as drawn
// (a picture the widget renders of itself, so it needs no screen) around
// a point, for the text colour or its inverse.
#pragma once

#include <cstdint>

class QWidget;

namespace ql {

// x and y are twips relative to the control. Looks at the 21 x 11 pixels
// from 10 left to 10 right of the point and from it 10 down, column by
// column: the first pixel of the text colour c gives c's inverse, the
// first of the inverse gives c; -1 when none matches.
int32_t ProbeSelColor(QWidget* control, int32_t x, int32_t y, int32_t c);

}  // namespace ql
