// Toolbar buttons, with pictures drawn from a character for commands the
// style has no fitting picture for.
#pragma once

#include <QIcon>
#include <QStyle>

class QAction;
class QToolBar;

namespace ql {

// 24 x 24 pixels, navy on transparent.
QIcon glyphIcon(const char16_t* glyph);

// A toolbar button with the glyph's picture, or the style's when there is
// no glyph (greyed when disabled); a separator (nullptr) when there is no tip.
QAction* addToolButton(QToolBar* bar, const char16_t* tip, QStyle::StandardPixmap pixmap,
                       const char16_t* glyph);

}  // namespace ql
