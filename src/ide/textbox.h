// The text boxes of the main window: a plain-text box that hands its key
// presses, clicks, mouse moves and focus to the window before it handles
// them itself.
#pragma once

#include <QPlainTextEdit>
#include <functional>

namespace ql {

class TextBox : public QPlainTextEdit {
 public:
  explicit TextBox(QWidget* parent) : QPlainTextEdit(parent) {}

  std::function<bool(QKeyEvent*)> onKey;  // true: the key is consumed
  std::function<void(QKeyEvent*)> onKeyUp;
  std::function<void(QPoint)> onRightClick;
  std::function<void(QPoint)> onMouseMove;  // the point in the box's text area
  std::function<void()> onClick;            // the left button released
  std::function<void()> onMouseUp;
  std::function<void()> onFocus;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent*) override {}
};

}  // namespace ql
