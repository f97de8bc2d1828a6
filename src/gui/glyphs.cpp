/*
 * Makes toolbar actions whose icons carry both an enabled and a disabled picture. addToolButton
 * takes the picture from glyphIcon or from the style, and passes it through withDisabledForm
 * before adding the action.
 */
#include "gui/glyphs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>

#include "gui/units.h"

namespace ql {

QIcon glyphIcon(const char16_t* glyph) {
  QPixmap picture(24, 24);
  // A new pixmap's contents are undefined until filled.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  QFont font(fontFamily(u"Tahoma"));
  font.setPixelSize(18);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(0, 0, 128));
  p.drawText(picture.rect(), Qt::AlignCenter, qs(glyph));
  return QIcon(picture);
}

namespace {

// The style's own disabled pictures can look like the enabled ones: a
// disabled button shows its picture grey and faint.
QIcon withDisabledForm(const QIcon& icon) {
  // In this format colour is not premultiplied by alpha, so the two can be changed independently
  // below.
  QImage picture = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      // Lifts each grey into the upper half, 128 to 255: black gives 128, and navy, whose qGray is
      // 20, gives 138. Alpha falls to two fifths, 255 to 102.
      int grey = 128 + qGray(line[x]) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
    }
  }
  QIcon both;
  both.addPixmap(icon.pixmap(24, 24), QIcon::Normal);
  both.addPixmap(QPixmap::fromImage(picture), QIcon::Disabled);
  return both;
}

}  // namespace

QAction* addToolButton(QToolBar* bar, const char16_t* tip, QStyle::StandardPixmap pixmap,
                       const char16_t* glyph) {
  // Tested first: a separator needs no picture, and the other arguments are ignored.
  if (!tip) {
    bar->addSeparator();
    return nullptr;
  }
  QIcon icon = withDisabledForm(glyph ? glyphIcon(glyph) : QApplication::style()->standardIcon(pixmap));
  return bar->addAction(icon, qs(tip));
}

}  // namespace ql
