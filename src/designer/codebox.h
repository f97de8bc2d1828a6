// The event-code editor frmEditEventCode: the box rtfCode in which the
// user writes the code of one owner. It tells the model of every change of
// its text (not of colours alone), marks the bracket pair clicked next to,
// and reports changes of its selection so the frame can enable Cut, Copy
// and Paste.
#pragma once

#include <QPlainTextEdit>
#include <functional>

#include "designer/model.h"

namespace ql::design {

class CodeBox : public QPlainTextEdit, public CodeEditor {
 public:
  // The input box's text colour and background, window-system values.
  CodeBox(Model& model, int32_t foreColor, int32_t backColor, QWidget* parent = nullptr);
  ~CodeBox() override;

  Text text() const override;
  void setText(TextView text) override;

  std::function<void()> selectionChanged;
  int32_t iForeColor;
  int32_t LastMouseX = 0, LastMouseY = 0;  // twips

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void textEdited();

  Model& model_;
  QString lastText_;
};

}  // namespace ql::design
