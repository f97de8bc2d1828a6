// Photographs the X screen once a window shows on it: polls the screen
// until enough of it differs from the empty background, then writes the
// picture once it has settled. screen-grab OUT.png [SECONDS] [SETTLE_MS];
// exit 1 when nothing showed.
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>

namespace {

// The share of pixels that differ from the top-left one.
double coveredShare(const QImage& image) {
  QRgb background = image.pixel(0, 0);
  long covered = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) covered += image.pixel(x, y) != background;
  return double(covered) / ((image.width() / 4) * (image.height() / 4));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fputs("usage: screen-grab OUT.png [SECONDS]\n", stderr);
    return 2;
  }
  int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  int settle = argc > 3 ? std::atoi(argv[3]) : 1000;
  QDeadlineTimer deadline(seconds * 1000);
  QImage shot;
  while (!deadline.hasExpired()) {
    QThread::msleep(500);
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (!shot.isNull() && coveredShare(shot) > 0.2) {
      QThread::msleep(settle);  // let the window finish painting
      shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
      return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
  }
  std::fputs("screen-grab: no window showed\n", stderr);
  return 1;
}
