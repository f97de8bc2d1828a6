// What the tests of the boxes one types Lisp into share: the colour of a
// character and a click just after a position, as the user makes it.
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

namespace ql {

// The colour of the character at a 0-based position.
inline QColor colourAt(const QPlainTextEdit* box, int pos) {
  QTextCursor c(box->document());
  c.setPosition(pos + 1);
  QTextCharFormat f = c.charFormat();
  if (!f.hasProperty(QTextFormat::ForegroundBrush)) return box->palette().color(QPalette::Text);
  return f.foreground().color();
}

// Moves the mouse over the box to just after a position, then clicks there.
inline void clickAfter(QPlainTextEdit* box, int pos) {
  QTextCursor c(box->document());
  c.setPosition(pos);
  QPoint at(box->cursorRect(c).left(), box->cursorRect(c).top() + 2);
  QMouseEvent move(QEvent::MouseMove, at, box->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(box->viewport(), &move);
  QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace ql
