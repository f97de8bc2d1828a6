// What the screenshot tools share: waiting while events run, and a picture
// of a window's frame taken from the screen.
#pragma once

#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

inline void settle(int ms) {
  QEventLoop wait;
  QTimer::singleShot(ms, &wait, &QEventLoop::quit);
  wait.exec();
}

// After 1.5 s for the window to paint; false when nothing could be saved.
inline bool shoot(QWidget* window, const char* file) {
  settle(1500);
  QRect frame = window->frameGeometry();
  QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  return !shot.isNull() && shot.save(QString::fromLocal8Bit(file));
}
