/*
 * Translates colour values and configured font names into Qt's types, and colours back again.
 * qtColor() sends values marked as system colours through a role table to the application's
 * palette and unpacks the others byte by byte, while sysColor() packs a QColor in the same byte
 * order.
 */
#include "gui/units.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <iterator>

namespace ql {

namespace {

// The window-system colours &H80000000 + index, as the palette's roles
// stand for them.
QColor paletteColor(uint32_t index) {
  // Indexed by the system colour's number: 5 gives Base, 15 gives Button, and 25 or more falls
  // back to Window.
  static const QPalette::ColorRole roles[] = {
      QPalette::Mid,         QPalette::Dark,        QPalette::Highlight,   QPalette::Mid,
      QPalette::Button,      QPalette::Base,        QPalette::Shadow,      QPalette::ButtonText,
      QPalette::Text,        QPalette::HighlightedText, QPalette::Mid,     QPalette::Midlight,
      QPalette::Dark,        QPalette::Highlight,   QPalette::HighlightedText, QPalette::Button,
      QPalette::Dark,        QPalette::PlaceholderText, QPalette::ButtonText, QPalette::WindowText,
      QPalette::Light,       QPalette::Shadow,      QPalette::Midlight,    QPalette::ToolTipText,
      QPalette::ToolTipBase,
  };
  QPalette palette = QGuiApplication::palette();
  if (index >= std::size(roles)) return palette.color(QPalette::Window);
  return palette.color(roles[index]);
}

}  // namespace

// The cast makes the shift bring in zeros, so a negative value compares correctly with 0x80.
bool isSystemColor(int32_t value) { return (uint32_t(value) >> 24) == 0x80; }

QColor qtColor(int32_t sysColor) {
  if (isSystemColor(sysColor)) return paletteColor(uint32_t(sysColor) & 0xFFFFFF);
  return QColor(sysColor & 0xFF, (sysColor >> 8) & 0xFF, (sysColor >> 16) & 0xFF);
}

// QColor(130, 130, 180) becomes 0xB48282. Alpha is lost, and the zero top byte means the result
// never reads as a system colour.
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
  // QFont accepts only sizes above 0, so other values become 10 points.
  font.setPointSizeF(style.fontSize > 0 ? style.fontSize : 10);
  font.setBold(style.bold);
  font.setItalic(style.italic);
  return font;
}

}  // namespace ql
