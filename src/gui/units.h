// The conversions between the engine's notions and Qt's: Lisp text and
// QString, twips and pixels (15 twips to the pixel), window-system colour
// values (red in the lowest byte) and QColor, and the font names the
// configuration uses mapped to the fonts this build ships with.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "core/settings.h"
#include "platform/text.h"
#include "platform/twips.h"

namespace ql {

inline QString qs(TextView text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}
inline Text txt(const QString& s) { return s.toStdU16String(); }

inline int toPixels(int twips) { return (twips + (twips >= 0 ? 7 : -7)) / TwipsPerPixel; }
inline int toTwips(int pixels) { return pixels * TwipsPerPixel; }
// A control's place as designed in twips.
inline QRect twipsRect(int left, int top, int width, int height) {
  return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

// A window-system colour value (blue first); &H80000000 + index names a
// system colour (such as &H8000000F for the face of buttons), which the
// palette gives.
QColor qtColor(int32_t sysColor);
int32_t sysColor(const QColor& color);
bool isSystemColor(int32_t value);

// The family that stands for a configured font name.
QString fontFamily(TextView name);
QFont boxFont(const BoxStyle& style);

}  // namespace ql
