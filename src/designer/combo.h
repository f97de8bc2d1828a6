// The extended combo of the design surface: a drop-down box that only
// shows its display text, in its own font and colours, at any height the
// designer gives it. It takes no input; the surface handles its presses.
#pragma once

#include <QWidget>

namespace ql::design {

class ExtendedCombo : public QWidget {
 public:
  explicit ExtendedCombo(QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  // Lays the box out again after its geometry changed.
  void relayout() { update(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

}  // namespace ql::design
