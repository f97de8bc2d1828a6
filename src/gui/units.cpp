#include "gui/units.h"

namespace ql {

QColor qtColor(int32_t sysColor) {
  return QColor(sysColor & 0xFF, (sysColor >> 8) & 0xFF, (sysColor >> 16) & 0xFF);
}

int32_t sysColor(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

QString fontFamily(TextView name) {
  Text upper = toUpper(name);
  if (upper == u"TAHOMA" || upper == u"MS SANS SERIF") return QStringLiteral("DejaVu Sans");
  if (upper == u"COURIER NEW" || upper == u"COURIER" || upper == u"FIXEDSYS")
    return QStringLiteral("DejaVu Sans Mono");
  return qs(name);
}

QFont boxFont(const BoxStyle& style) {
  QFont font(fontFamily(style.fontName));
  font.setPointSizeF(style.fontSize > 0 ? style.fontSize : 10);
  font.setBold(style.bold);
  font.setItalic(style.italic);
  return font;
}

}  // namespace ql
