// Toolbar pictures drawn from a character, for commands the style has no
// fitting picture for.
#pragma once

#include <QIcon>

namespace ql {

// 24 x 24 pixels, navy on transparent.
QIcon glyphIcon(const char16_t* glyph);

// The icon with a grey, faint picture for its disabled state.
QIcon withDisabledForm(const QIcon& icon);

}  // namespace ql
