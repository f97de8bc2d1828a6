// Draws the icons of the programs that open files (48 x 48 PNG) into the
// folder given: program-icons share/quillane/icons
// ostrane.png stands for the development environment, drovel.png for
// scripts. The pictures are committed; run this again only to change them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

QImage canvas() {
  QImage image(48, 48, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

void letters(QPainter& p, const QRectF& place, const QString& text, int size, QColor color) {
  p.setFont(QFont("DejaVu Sans", size, QFont::Bold));
  p.setPen(color);
  p.drawText(place, Qt::AlignCenter, text);
}

// A blue tile holding a pair of parentheses.
QImage environment() {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(20, 50, 120), 2));
  p.setBrush(QColor(40, 90, 200));
  p.drawRoundedRect(QRectF(3, 3, 42, 42), 8, 8);
  letters(p, QRectF(3, 1, 42, 42), "( )", 17, Qt::white);
  return image;
}

// A page with a prompt on it.
QImage script() {
  QImage image = canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(32, 3), QPointF(41, 12), QPointF(41, 45), QPointF(8, 45)}));
  p.drawLine(QPointF(32, 3), QPointF(32, 12));
  p.drawLine(QPointF(32, 12), QPointF(41, 12));
  letters(p, QRectF(8, 14, 33, 28), "›_", 14, QColor(40, 150, 60));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: program-icons FOLDER\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  const bool saved = environment().save(folder.filePath("ostrane.png")) && script().save(folder.filePath("drovel.png"));
  return saved ? 0 : 1;
}
