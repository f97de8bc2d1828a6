/*
 * Paints a closed drop-down box through the widget style, with no real combo box behind it;
 * setText stores the text and asks for the repaint that shows it.
 */
#include "designer/combo.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ql::design {

ExtendedCombo::ExtendedCombo(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ExtendedCombo::setText(const QString& text) {
  text_ = text;
  update();
}

void ExtendedCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.editable = false;
  option.frame = true;
  option.currentText = text_;
  // Must come first: filled later, it would cover frame and label.
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace ql::design
