#include "ide/textbox.h"

#include <QMouseEvent>

namespace ql {

void TextBox::keyPressEvent(QKeyEvent* e) {
  if (onKey && onKey(e)) return;
  QPlainTextEdit::keyPressEvent(e);
}

void TextBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && onRightClick) {
    onRightClick(e->position().toPoint());
    return;
  }
  QPlainTextEdit::mousePressEvent(e);
}

void TextBox::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove();
  QPlainTextEdit::mouseMoveEvent(e);
}

void TextBox::focusInEvent(QFocusEvent* e) {
  if (onFocus) onFocus();
  QPlainTextEdit::focusInEvent(e);
}

}  // namespace ql
