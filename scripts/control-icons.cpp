// Draws the 42 button icons of the run-time dialogs (32 x 32 PNG) into the
// folder given: control-icons share/quillane/icons/controls
// The pictures are committed; run this again only to change them.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Draw = std::function<void(QPainter&)>;

const QColor Ink(40, 40, 40), Red(200, 40, 40), Green(40, 150, 60), Blue(40, 90, 200),
    Yellow(235, 190, 40), Grey(150, 150, 150), Brown(150, 100, 50), White(255, 255, 255);

// For stroked shapes: clearing the brush keeps a path or ellipse drawn next from being filled with
// the colour of an earlier step.
void pen(QPainter& p, QColor c, double width) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}
// Pen and brush stay set until the next helper changes them, so several shapes may follow one
// call.
void fill(QPainter& p, QColor c) {
  p.setPen(QPen(Ink, 1.5));
  p.setBrush(c);
}
void polygon(QPainter& p, QColor c, std::initializer_list<QPointF> points) {
  fill(p, c);
  p.drawPolygon(QPolygonF(points));
}
// Centres the text on the whole 32 x 32 picture, whatever is drawn beneath it, and leaves the pen
// in the text's colour.
void glyph(QPainter& p, QColor c, const QString& text, int size) {
  QFont font("DejaVu Sans", size, QFont::Bold);
  p.setFont(font);
  p.setPen(c);
  p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
}
// The outline points right around the origin, which is moved to the centre. With y growing
// downwards a positive angle turns clockwise: 90 points down, -90 up. The painter stays moved and
// turned afterwards.
void arrow(QPainter& p, double angle) {
  p.translate(16, 16);
  p.rotate(angle);
  polygon(p, Blue, {{-12, -4}, {2, -4}, {2, -10}, {13, 0}, {2, 10}, {2, 4}, {-12, 4}});
}
void arc(QPainter& p, QColor c, bool clockwise) {
  pen(p, c, 3);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so a
  // negative span sweeps clockwise. A sweep of 300 degrees leaves a gap of 60.
  p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, (clockwise ? -300 : 300) * 16);
  double a = clockwise ? -30 * M_PI / 180 : 30 * M_PI / 180;
  // The sine is subtracted because y grows downwards: -30 degrees on the radius of 10 gives about
  // (24.7, 21).
  QPointF tip(16 + 10 * std::cos(a), 16 - 10 * std::sin(a));
  polygon(p, c, {tip + QPointF(-5, clockwise ? 2 : -2), tip + QPointF(5, clockwise ? 2 : -2),
                 tip + QPointF(0, clockwise ? -6 : 6)});
}
void star(QPainter& p, QColor c) {
  QPolygonF points;
  for (int i = 0; i < 10; ++i) {
    // Outer and inner corners alternate every 36 degrees, starting at the top: i = 0 gives (16,
    // 2), i = 5 gives the inner corner (16, 22).
    double r = i % 2 ? 6 : 14, a = -M_PI / 2 + i * M_PI / 5;
    points << QPointF(16 + r * std::cos(a), 16 + r * std::sin(a));
  }
  fill(p, c);
  p.drawPolygon(points);
}

// The position in this list becomes the file number, so inserting or moving an entry renumbers the
// pictures after it. Within an entry later shapes cover earlier ones.
std::vector<Draw> icons() {
  return {
      [](QPainter& p) { pen(p, Green, 4), p.drawPolyline(QPolygonF({{6, 17}, {13, 24}, {26, 8}})); },
      [](QPainter& p) { pen(p, Red, 4), p.drawLine(8, 8, 24, 24), p.drawLine(24, 8, 8, 24); },
      [](QPainter& p) { pen(p, Green, 5), p.drawLine(16, 6, 16, 26), p.drawLine(6, 16, 26, 16); },
      [](QPainter& p) { pen(p, Red, 5), p.drawLine(6, 16, 26, 16); },
      [](QPainter& p) { arrow(p, 180); },
      [](QPainter& p) { arrow(p, 0); },
      [](QPainter& p) { arrow(p, -90); },
      [](QPainter& p) { arrow(p, 90); },
      [](QPainter& p) { fill(p, Blue), p.drawEllipse(3, 3, 26, 26), glyph(p, White, "?", 15); },
      [](QPainter& p) { polygon(p, Yellow, {{16, 3}, {30, 28}, {2, 28}}), glyph(p, Ink, "!", 13); },
      [](QPainter& p) { fill(p, Blue), p.drawEllipse(3, 3, 26, 26), glyph(p, White, "i", 15); },
      [](QPainter& p) {
        polygon(p, Red, {{11, 3}, {21, 3}, {29, 11}, {29, 21}, {21, 29}, {11, 29}, {3, 21}, {3, 11}});
        pen(p, White, 3), p.drawLine(10, 16, 22, 16);
      },
      [](QPainter& p) {
        polygon(p, Yellow, {{3, 8}, {12, 8}, {15, 11}, {29, 11}, {29, 27}, {3, 27}});
      },
      [](QPainter& p) {
        polygon(p, White, {{7, 3}, {20, 3}, {26, 9}, {26, 29}, {7, 29}});
        pen(p, Grey, 1.5);
        for (int y = 12; y <= 24; y += 4) p.drawLine(10, y, 23, y);
      },
      [](QPainter& p) {
        fill(p, Blue), p.drawRect(4, 4, 24, 24);
        fill(p, White), p.drawRect(9, 4, 14, 9);
        fill(p, Grey), p.drawRect(8, 18, 16, 10);
      },
      [](QPainter& p) {
        fill(p, White), p.drawRect(9, 3, 14, 10);
        fill(p, Grey), p.drawRect(3, 12, 26, 11);
        fill(p, White), p.drawRect(8, 20, 16, 9);
      },
      [](QPainter& p) {
        // The handle comes first, so that the lens covers its rounded inner end.
        pen(p, Ink, 4), p.drawLine(19, 19, 28, 28);
        fill(p, QColor(200, 230, 255)), p.drawEllipse(4, 4, 17, 17);
      },
      [](QPainter& p) {
        polygon(p, Red, {{16, 3}, {30, 16}, {2, 16}});
        fill(p, Yellow), p.drawRect(6, 16, 20, 13);
        fill(p, Brown), p.drawRect(13, 20, 6, 9);
      },
      [](QPainter& p) { star(p, Yellow); },
      [](QPainter& p) {
        QPainterPath heart;
        // The outline starts and ends at the lower tip (16, 28); its halves mirror each other
        // about x = 16 and meet in the notch at (16, 11).
        heart.moveTo(16, 28);
        heart.cubicTo(2, 18, 2, 6, 10, 6);
        heart.cubicTo(13, 6, 16, 9, 16, 11);
        heart.cubicTo(16, 9, 19, 6, 22, 6);
        heart.cubicTo(30, 6, 30, 18, 16, 28);
        fill(p, Red), p.drawPath(heart);
      },
      [](QPainter& p) {
        fill(p, White), p.drawEllipse(3, 3, 26, 26);
        pen(p, Ink, 2.5), p.drawLine(16, 16, 16, 8), p.drawLine(16, 16, 22, 19);
      },
      [](QPainter& p) {
        p.translate(16, 16);
        fill(p, Grey);
        // Eight turns of 45 degrees bring the painter back to its first direction. The teeth reach
        // from radius 14 in to 6, and the disc of radius 9 drawn next hides their inner ends.
        for (int i = 0; i < 8; ++i) p.drawRect(QRectF(-3, -14, 6, 8)), p.rotate(45);
        p.drawEllipse(QPointF(0, 0), 9, 9);
        fill(p, White), p.drawEllipse(QPointF(0, 0), 4, 4);
      },
      [](QPainter& p) {
        // The half circle ends at y = 11, where the straight sides take over; the body, drawn last
        // from y = 14, covers their feet.
        pen(p, Grey, 3.5), p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16), p.drawLine(9, 11, 9, 15),
            p.drawLine(23, 11, 23, 15);
        fill(p, Yellow), p.drawRect(5, 14, 22, 15);
      },
      [](QPainter& p) {
        fill(p, Yellow), p.drawEllipse(3, 9, 13, 13);
        polygon(p, Yellow, {{15, 13}, {29, 13}, {29, 18}, {26, 18}, {26, 21}, {22, 21}, {22, 18}, {15, 18}});
      },
      [](QPainter& p) {
        fill(p, White), p.drawRect(3, 8, 26, 17);
        pen(p, Ink, 1.5), p.drawPolyline(QPolygonF({{3, 8}, {16, 18}, {29, 8}}));
      },
      [](QPainter& p) {
        QPainterPath bell;
        bell.moveTo(5, 24);
        bell.cubicTo(9, 20, 8, 5, 16, 5);
        bell.cubicTo(24, 5, 23, 20, 27, 24);
        bell.closeSubpath();
        fill(p, Yellow), p.drawPath(bell), p.drawEllipse(13, 24, 6, 5);
      },
      [](QPainter& p) {
        fill(p, White), p.drawRect(4, 5, 24, 23);
        fill(p, Red), p.drawRect(4, 5, 24, 6);
        pen(p, Grey, 1);
        // The lines fall at x = 10, 16, 22 and y = 17, 23; the frame itself closes the last column
        // and row.
        for (int x = 10; x < 28; x += 6) p.drawLine(x, 11, x, 28);
        for (int y = 17; y < 28; y += 6) p.drawLine(4, y, 28, y);
      },
      [](QPainter& p) { polygon(p, Green, {{8, 5}, {27, 16}, {8, 27}}); },
      [](QPainter& p) { fill(p, Blue), p.drawRect(7, 6, 6, 20), p.drawRect(19, 6, 6, 20); },
      [](QPainter& p) { fill(p, Ink), p.drawRect(7, 7, 18, 18); },
      [](QPainter& p) { fill(p, Red), p.drawEllipse(6, 6, 20, 20); },
      [](QPainter& p) { arc(p, Green, true); },
      [](QPainter& p) { arc(p, Blue, false); },
      [](QPainter& p) {
        // Drawn upright around the origin, then turned clockwise, which brings the tip from
        // straight below the centre to the lower left.
        p.translate(16, 16), p.rotate(45);
        fill(p, Yellow), p.drawRect(QRectF(-4, -13, 8, 21));
        polygon(p, Brown, {{-4, 8}, {4, 8}, {0, 15}});
      },
      [](QPainter& p) {
        fill(p, Grey), p.drawRect(8, 9, 16, 20), p.drawRect(5, 5, 22, 4), p.drawRect(13, 2, 6, 3);
        pen(p, Ink, 1.5), p.drawLine(12, 13, 12, 25), p.drawLine(16, 13, 16, 25), p.drawLine(20, 13, 20, 25);
      },
      [](QPainter& p) {
        fill(p, Yellow), p.drawEllipse(7, 2, 18, 18);
        fill(p, Grey), p.drawRect(11, 20, 10, 8);
      },
      [](QPainter& p) { polygon(p, Yellow, {{19, 2}, {6, 18}, {15, 18}, {12, 30}, {26, 12}, {17, 12}}); },
      [](QPainter& p) {
        pen(p, Yellow, 2.5);
        for (int i = 0; i < 8; ++i) {
          // Eight rays, 45 degrees apart, run from radius 10 to 14 and so stay clear of the disc
          // of radius 7.
          double a = i * M_PI / 4;
          p.drawLine(QPointF(16 + 10 * std::cos(a), 16 + 10 * std::sin(a)),
                     QPointF(16 + 14 * std::cos(a), 16 + 14 * std::sin(a)));
        }
        fill(p, Yellow), p.drawEllipse(9, 9, 14, 14);
      },
      [](QPainter& p) {
        QPainterPath moon;
        moon.addEllipse(4, 4, 24, 24);
        QPainterPath bite;
        bite.addEllipse(12, 1, 22, 22);
        // What the second circle overlaps is cut out of the first, leaving a crescent open to the
        // upper right; the cut area stays transparent.
        fill(p, Yellow), p.drawPath(moon.subtracted(bite));
      },
      [](QPainter& p) {
        pen(p, Ink, 3), p.drawLine(7, 3, 7, 29);
        polygon(p, Red, {{8, 4}, {27, 9}, {8, 16}});
      },
      [](QPainter& p) {
        fill(p, Blue), p.drawEllipse(10, 3, 12, 12);
        QPainterPath body;
        body.moveTo(4, 30);
        body.cubicTo(4, 16, 28, 16, 28, 30);
        body.closeSubpath();
        // The fill set for the head still holds, so the body gets the same blue and outline.
        p.drawPath(body);
      },
      [](QPainter& p) {
        fill(p, White), p.drawRect(3, 5, 26, 22);
        pen(p, Ink, 1.5);
        for (int y = 12; y < 27; y += 7) p.drawLine(3, y, 29, y);
        p.drawLine(12, 5, 12, 27);
      },
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing text needs the application object, so it comes before any icon. It also takes Qt's own
  // options out of argc, which is why the arguments are counted afterwards.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: control-icons FOLDER\n", stderr);
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // Creates missing parent folders too. The result is not looked at: without a folder the first
  // save fails and ends the program with 1.
  folder.mkpath(".");
  int n = 0;
  for (const Draw& draw : icons()) {
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    // A painter for each icon, so no colour, shift or rotation carries over to the next.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Painting must be finished before the image is saved.
    painter.end();
    // Counting starts at 01.png. A failed save stops the run, and the pictures already written
    // stay.
    if (!image.save(folder.filePath(QString::asprintf("%02d.png", ++n)))) return 1;
  }
  return 0;
}
