// The property grid's in-place editors: the text box for typed values, the
// Nil/T chooser and the "..." button that opens the font and colour
// choosers or the icon picker. Every change goes straight to the selected
// object; values a control cannot take are not applied.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

#include "designer/codebox.h"
#include "designer/frame.h"
#include "designer/iconpicker.h"
#include "designer/numbers.h"
#include "designer/surface.h"
#include "designer/toolbox.h"
#include "gui/units.h"

namespace ql::design {

namespace {

// Swaps red and blue and leaves green in place: 0x112233 becomes 0x332211.
int32_t windowColour(uint32_t rgb) {
  return int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

}  // namespace

Control* Toolbox::selectedControl() { return surface ? surface->selectedControl() : nullptr; }

// The item's rectangle is relative to the grid's viewport, so it is mapped to the toolbox, whose
// coordinates the editors are placed in. Without an item the result is null, and OpenCellEditor
// then opens nothing.
QRect Toolbox::cellRect() const {
  QTableWidgetItem* item = griMain->item(recordedRow, recordedColumn);
  if (!item) return {};
  QRect cell = griMain->visualItemRect(item);
  return QRect(griMain->viewport()->mapTo(const_cast<Toolbox*>(this), cell.topLeft()), cell.size());
}

void Toolbox::setCell(const QString& text) {
  if (QTableWidgetItem* item = griMain->item(recordedRow, recordedColumn)) item->setText(text);
}

// Shared end of an edit: the grid was disabled while the editor was open and must be enabled
// before it can take the focus.
void Toolbox::closeEditor(QWidget* editor) {
  editor->hide();
  griMain->setEnabled(true);
  griMain->setFocus();
}

// Opens the editor that the row's kind calls for over the recorded cell. The early returns leave
// the grid enabled, since no editor would be there to enable it again.
void Toolbox::OpenCellEditor(int key, const QString& typed) {
  if (key == Qt::Key_Escape || recordedColumn == 0) return;
  if (recordedRow < 0 || recordedRow >= griMain->rowCount()) return;
  QRect cell = cellRect();
  if (cell.isNull()) return;
  QString current = griMain->item(recordedRow, recordedColumn)->text();
  switch (RowEditorKind[size_t(recordedRow)]) {
    case 0:
      txtMain->setGeometry(cell);
      savedText = current;
      // Return edits the present value, while another key starts afresh with what was typed.
      // Semicolons are removed because they separate the fields of a design file record.
      txtMain->setText(key == Qt::Key_Return ? current : QString(typed).remove(u';'));
      txtMain->end(false);
      txtMain->show();
      txtMain->raise();
      txtMain->setFocus();
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      // Sets the button against the cell's right edge. QRect's right() is the last pixel inside,
      // hence the + 1: a cell from 100, 80 wide, has right() 179, and a button 20 wide starts at
      // 160.
      cmdMain->setGeometry(cell.right() + 1 - cmdMain->width(), cell.top(), cmdMain->width(), cell.height());
      cmdMain->show();
      cmdMain->raise();
      cmdMain->setFocus();
      break;
    case 5:
      cmbMain->clear();
      cmbMain->addItem(QStringLiteral("Nil"));
      cmbMain->addItem(QStringLiteral("T"));
      cmbMain->setGeometry(cell.left(), cell.top(), griMain->columnWidth(1), cmbMain->sizeHint().height());
      cmbMain->show();
      cmbMain->raise();
      cmbMain->setCurrentText(current);
      cmbMain->setFocus();
      break;
    default: return;
  }
  griMain->setEnabled(false);
}

// With a control, applies its values to the surface before the repaint; with nullptr only the
// repaint is done.
void Toolbox::showChange(Control* c) {
  if (!surface) return;
  if (c) {
    surface->apply(*c);
    surface->showResizing(*c);
  }
  surface->update();
}

// Takes pixels for codes 1 to 4 and stores twips. Places may be negative, sizes may not. A refused
// number returns before showChange, so the control keeps its value.
void Toolbox::applyNumber(int code, double number) {
  Control* c = selectedControl();
  if (!c) {
    // The dialog: only its outer size has rows.
    if (model_.selected.type != Dialog || number < 0 || (code != 3 && code != 4)) return;
    (code == 3 ? model_.dialog.width : model_.dialog.height) = std::round(number * TwipsPerPixel);
    if (frame) frame->showDialogSize();
    return;
  }
  double twips = number * TwipsPerPixel;
  switch (code) {
    case 1: c->left = twips; break;
    case 2: c->top = twips; break;
    case 3:
      if (twips < 0) return;
      c->width = twips;
      break;
    case 4:
      if (twips < 0) return;
      c->height = twips;
      break;
    case 7:
      if (number != 0 && number != 1 && number != 2) return;
      // The value is kept twice, in tag field 2 and in the control, and both must change together.
      SetTagField(c->tag, decimal(int(number)), 2);
      c->value = int16_t(number);
      break;
    case 8:
      if (number != 0 && number != 1 && number != 2) return;
      c->alignment = int16_t(number);
      break;
    default: return;
  }
  showChange(c);
}

// The cell shows the text as typed, while the object gets it without white space at the ends.
void Toolbox::applyText() {
  QString typed = txtMain->text();
  setCell(typed);
  Text value = txt(typed.trimmed());
  int code = RowPropertyCode[size_t(recordedRow)];
  Control* c = selectedControl();
  bool onDialog = !c && model_.selected.type == Dialog;
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8: applyNumber(code, leadingNumber(value)); break;
    case 5:
      if (c) {
        c->text = value;
        showChange(c);
      } else if (onDialog) {
        model_.dialog.caption = value;
        if (frame) frame->showDialogSize();
      }
      break;
    case 6:
      if (c) {
        c->text = value;
        showChange(c);
      }
      break;
    case -1:
      if (c || onDialog) {
        rename(value);
        // rename() closes the editor on each of its ways out, so the call at the end is skipped.
        return;
      }
      break;
    default: break;
  }
  closeEditor(txtMain);
}

// Writes the new name into the tag, then looks for it in the object list; an empty or listed name
// puts the old one back into tag and cell. Case is ignored, so "ok" clashes with "OK".
void Toolbox::rename(const Text& name) {
  Control* c = selectedControl();
  Text& tag = c ? c->tag : model_.dialog.tag;
  Text old = GetTagField(tag, 1);
  auto refuse = [&] {
    SetTagField(tag, old, 1);
    setCell(qs(old));
    closeEditor(txtMain);
  };
  if (name.empty()) {
    refuse();
    return;
  }
  SetTagField(tag, name, 1);
  for (const Text& entry : model_.objects()) {
    if (!equalsIgnoreCase(entry, name)) continue;
    refuse();
    // Comes after refuse(), so the old name is back and the editor closed while the message shows.
    host_.message(u"Имя " + name + u" уже используется!");
    return;
  }
  // The list goes by name, so the new entry must stand in it before selectObject is given that
  // name.
  model_.removeObject(old);
  model_.addObject(name);
  syncList();
  if (!c) model_.dlgName = name;
  model_.selectObject(name);
  syncList();
  QApplication::processEvents();
  closeEditor(txtMain);
}

void Toolbox::cancelText() {
  closeEditor(txtMain);
  // savedText was taken when the text box opened, before any typing.
  setCell(savedText);
}

void Toolbox::applyChoice() {
  QString chosen = cmbMain->currentText();
  setCell(chosen);
  cmbMain->hide();
  griMain->setEnabled(true);
  bool truth = chosen.compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0;
  Control* c = selectedControl();
  if (!c) return;
  switch (RowPropertyCode[size_t(recordedRow)]) {
    case 7:
      SetTagField(c->tag, truth ? u"1" : u"0", 2);
      c->value = truth ? -1 : 0;
      showChange(c);
      break;
    // Tag field 6 is the one controlRecord writes at the end of a control's record.
    case 10: SetTagField(c->tag, truth ? u"T" : u"Nil", 6); break;
    default: break;
  }
}

void Toolbox::runCellDialog() {
  int kind = RowEditorKind[size_t(recordedRow)];
  Control* c = selectedControl();
  bool onDialog = !c && model_.selected.type == Dialog;
  if (kind == 1 && c) {
    FontChoice start{c->font.name, c->font.size, c->font.bold, c->font.italic};
    if (std::optional<FontChoice> font = host_.chooseFont(u"Шрифт", start)) {
      setCell(qs(font->name));
      // FontChoice is started without an underline, so the control's own is carried over.
      c->font = {font->name, font->size, font->bold, font->italic, c->font.underline};
      if (surface) {
        surface->apply(*c);
        if (c->type == ComboBox) surface->setComboFont(*c);
        surface->showResizing(*c);
        surface->update();
        surface->setFocus();
      }
    }
  } else if ((kind == 2 && c) || (kind == 3 && (c || onDialog))) {
    // A reference to the colour being edited lets one path serve all three. The condition above
    // ensures that c is there for kind 2, and either c or the dialog for kind 3.
    int32_t& colour = kind == 2 ? c->fore : c ? c->back : model_.dialog.back;
    if (std::optional<uint32_t> rgb = host_.chooseColor(u"Цвет", std::nullopt)) {
      colour = windowColour(*rgb);
      setCell(QStringLiteral("&H") + qs(hexDigits(colour)));
      if (c) showChange(c);
      else if (frame) frame->showDialogSize();
    }
  } else if (kind == 4 && c) {
    IconPicker& picker = IconPicker::instance();
    // The picker is a shared instance. With its Tag emptied first, a Tag found after the modal run
    // comes from this run and not an earlier one.
    picker.Tag.clear();
    picker.onAccept = [this](int picture) {
      // The selection is asked for again when a picture is accepted, instead of relying on the
      // pointer taken before the picker opened.
      if (Control* button = selectedControl()) {
        SetTagField(button->tag, decimal(picture), 3);
        showChange(button);
      }
    };
    picker.showModalOver(frame ? static_cast<QWidget*>(frame) : this);
    // The handler holds this toolbox, so it must not stay behind in the shared picker.
    picker.onAccept = nullptr;
    if (!picker.Tag.isEmpty()) {
      setCell(picker.Tag);
      if (Control* button = selectedControl()) SetTagField(button->tag, txt(picker.Tag), 3);
    }
  }
  griMain->setEnabled(true);
  cmdMain->hide();
}

// Works only on a row with the icon editor, kind 4. Empties tag field 3, which controlRecord
// writes as a button's icon field, and the cell with it.
void Toolbox::removeIcon() {
  if (RowEditorKind[size_t(recordedRow)] != 4) return;
  if (Control* c = selectedControl()) {
    SetTagField(c->tag, u"", 3);
    showChange(c);
  }
  setCell({});
  griMain->setEnabled(true);
  cmdMain->hide();
}

void Toolbox::hideButtonEditor() {
  cmdMain->hide();
  griMain->setEnabled(true);
}

}  // namespace ql::design
