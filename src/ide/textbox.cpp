/*
 * Adds optional callbacks to a plain-text editor's event handlers; where one is unset, the editor
 * behaves as usual. In these handlers an event is kept from the editor only when onKey returns
 * true or when onRightClick is set and takes a right press.
 */
#include "ide/textbox.h"

#include <QMouseEvent>

namespace ql {

void TextBox::keyPressEvent(QKeyEvent* e) {
  if (onKey && onKey(e)) return;
  QPlainTextEdit::keyPressEvent(e);
}

void TextBox::keyReleaseEvent(QKeyEvent* e) {
  QPlainTextEdit::keyReleaseEvent(e);
  if (onKeyUp) onKeyUp(e);
}

void TextBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && onRightClick) {
    // The editor does not see this press, so it cannot move the caret or the selection.
    onRightClick(e->position().toPoint());
    return;
  }
  QPlainTextEdit::mousePressEvent(e);
}

// The caret has moved to the click before the window hears of it.
void TextBox::mouseReleaseEvent(QMouseEvent* e) {
  QPlainTextEdit::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && onClick) onClick();
  if (onMouseUp) onMouseUp();
}

void TextBox::mouseMoveEvent(QMouseEvent* e) {
  if (onMouseMove) onMouseMove(e->position().toPoint());
  QPlainTextEdit::mouseMoveEvent(e);
}

void TextBox::focusInEvent(QFocusEvent* e) {
  if (onFocus) onFocus();
  QPlainTextEdit::focusInEvent(e);
}

}  // namespace ql
