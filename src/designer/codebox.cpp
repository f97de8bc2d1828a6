/*
 * Keeps the event-code box and the model in step. The box registers itself as the model's editor,
 * and a change of its plain text reaches the model through codeChanged(). Mouse moves leave their
 * position in twips for the release handler, which marks the bracket pair there.
 */
#include "designer/codebox.h"

#include <QMouseEvent>
#include <cmath>

#include "gui/brackets.h"
#include "gui/units.h"

namespace ql::design {

CodeBox::CodeBox(Model& model, int32_t foreColor, int32_t backColor, QWidget* parent)
    : QPlainTextEdit(parent), iForeColor(foreColor), model_(model) {
  QPalette colours = palette();
  colours.setColor(QPalette::Base, qtColor(backColor));
  colours.setColor(QPalette::Text, qtColor(foreColor));
  setPalette(colours);
  setTypingColour(this, iForeColor);
  setMouseTracking(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
  connect(this, &QPlainTextEdit::selectionChanged, this, [this] {
    if (selectionChanged) selectionChanged();
  });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    if (selectionChanged) selectionChanged();
  });
  model_.editor = this;
}

CodeBox::~CodeBox() {
  // A newer box may have registered itself meanwhile; its entry must survive the end of this one.
  if (model_.editor == this) model_.editor = nullptr;
}

Text CodeBox::text() const { return txt(toPlainText()); }

// Calls codeChanged() even when the new text equals the old, a case textEdited() passes over.
void CodeBox::setText(TextView text) {
  // The new text takes the caret's format, which may be a marked bracket's.
  setCurrentCharFormat(QTextCharFormat());
  setTypingColour(this, iForeColor);
  setPlainText(qs(text));
  lastText_ = toPlainText();
  model_.codeChanged();
}

// A change of colours alone leaves the code as it was.
void CodeBox::textEdited() {
  QString now = toPlainText();
  if (now == lastText_) return;
  lastText_ = now;
  model_.codeChanged();
}

void CodeBox::mouseMoveEvent(QMouseEvent* e) {
  QPointF at = e->position();
  LastMouseX = int32_t(std::lround(at.x() * TwipsPerPixel));
  LastMouseY = int32_t(std::lround(at.y() * TwipsPerPixel));
  QPlainTextEdit::mouseMoveEvent(e);
}

void CodeBox::mouseReleaseEvent(QMouseEvent* e) {
  // The base class settles caret and selection first, so the test below sees the final state: a
  // drag that selected text marks nothing.
  QPlainTextEdit::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && !textCursor().hasSelection())
    markBracketPair(this, LastMouseX, LastMouseY, iForeColor);
}

}  // namespace ql::design
