#include "gui/units.h"

#include <QApplication>
#include <QPalette>

namespace ql {

namespace {

// The window-system colours a program names by &H800000nn.
QColor systemColor(int index) {
  QPalette p = QApplication::palette();
  switch (index) {
    case 5: return p.color(QPalette::Base);         // window
    case 8: return p.color(QPalette::Text);         // window text
    case 15: return p.color(QPalette::Button);      // button face
    case 18: return p.color(QPalette::ButtonText);  // button text
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    default: return p.color(QPalette::Window);
  }
}

}  // namespace

QColor qtColor(int32_t sysColor) {
  if (uint32_t(sysColor) >> 24 == 0x80) return systemColor(sysColor & 0xFF);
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
