// The progress window of PSHOW and PHIDE: a small frameless window above
// all others, without a taskbar entry, showing a caption line and a bar.
// It is made at its first use, centred on the screen then, and afterwards
// only hidden and shown again where it was.
#pragma once

#include <QWidget>

namespace ql {

class ProgressWindow : public QWidget {
 public:
  ProgressWindow();
  // Fills the bar to `percent` of its width and sets the caption line;
  // the picture shows at the next pass over the events.
  void setProgress(double percent, const QString& label);
  // Shows the window without taking the focus; centred the first time.
  void showOnTop();
  QString label() const { return label_; }

  // The places of the window's parts, in pixels.
  static QRect labelArea();
  static QRect barArea();
  static QRect frameArea();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  double percent_ = 0;
  bool placed_ = false;
};

}  // namespace ql
