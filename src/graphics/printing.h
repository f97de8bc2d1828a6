// Printing a graphics window's picture: the form's "Печатать" asks for a
// printer (or a PDF file) and paints the drawing on one page, stretched
// inside a 5 % margin on every side.
#pragma once

#include <QImage>
#include <QPainter>

#include "core/machine.h"
#include "graphics/graphform.h"

namespace ql {

// Paints the image over 90 % of a page of this size, 5 % in from each edge,
// its aspect not kept.
void paintOnPage(QPainter& p, const QImage& image, QSizeF page);

// The form's "Печатать".
void printFromMenu(Machine& m, GraphForm& form);

}  // namespace ql
