// The dialog form (frmDialog): a top-level window of fixed outer size with
// no minimise, maximise or close button, whose controls are children placed
// in pixels. Each control is named by its family and index ("Label1_1"),
// carries its control-table slot as its Tag, and keeps the colour values it
// was given. The form reports its controls' events through its signals: a
// click (also a program's change of a check box's or option button's value
// or of a list's or combo box's current item), a change of a text box's
// text, and a key a text box is about to take.
#pragma once

#include <QWidget>
#include <array>

#include "dialogs/dialogs.h"

class QPixmap;

namespace ql {

class DialogForm : public QWidget {
  Q_OBJECT
 public:
  explicit DialogForm(Machine& m);
  // Clears the machine's error flag, nothing else.
  void clearDialogError() { m_.errFlag = false; }
  // The outer size in pixels, frame and caption included.
  void setOuterSize(double width, double height);
  QSize outerSize() const;
  // The back colour as the window system's value (system colours too).
  void setBackValue(int32_t value);
  int32_t backValue() const { return back_; }
  // A new control of the type, the next index of its family; nullptr for a
  // type outside 1..7.
  QWidget* loadControl(int type, int slot);
  QWidget* control(int type, int index) const;
  // Every control of a family, by index.
  QList<QWidget*> family(int type) const;
  // Re-applies the outer size once the frame is known.
  void fitFrame();

 signals:
  void clicked(QWidget* control);
  void textChanged(QWidget* control);
  void keyTyped(QWidget* control, int code);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Machine& m_;
  std::array<int, 8> counts_{};  // elements per family, the template counted
  double outerWidth_ = 0, outerHeight_ = 0;
  int32_t back_ = 0;
};

// The family name of a type ("Label1" … "Option1"), "" for no type.
QString familyName(int type);
// The template colours: fore (absent for a button) and back.
bool hasForeColor(int type);
int32_t templateFore(int type);
int32_t templateBack(int type);

// The control settings shared by creation, the builtins and the appliers.
int controlTag(const QWidget* control);
void placeControl(QWidget* control, int type, double left, double top, double width, double height);
void setControlText(QWidget* control, int type, const QString& text);
QString controlText(const QWidget* control, int type);
// Alignment 0..2 (labels, text boxes) or 0..1 (check and option); false
// when out of range, nothing changed.
bool setAlignment(QWidget* control, int type, int align);
int alignmentOf(const QWidget* control, int type);
// A check box 0 clear, 1 checked, 2 greyed (false otherwise); an option
// button selected or cleared.
bool setCheckValue(QWidget* control, int value);
void setOptionValue(QWidget* control, bool selected);
// A check box's 0, 1 or 2; an option button's -1 selected, 0 not.
int controlValue(const QWidget* control, int type);
void setControlFont(QWidget* control, const QString& name, double size, bool bold, bool italic,
                    bool underline);
// Fore (not for a button) and back colours as window-system values.
void setForeColor(QWidget* control, int32_t value);
void setBackColor(QWidget* control, int32_t value);
int32_t foreColor(const QWidget* control);
int32_t backColor(const QWidget* control);

// A font list (name size bold italic underline); NIL or a shorter one
// keeps the font.
void applyFontList(Machine& m, QWidget* control, Obj* font);

// The items of a list or combo box.
QStringList controlItems(const QWidget* control, int type);
void clearItems(QWidget* control, int type);
void addItem(QWidget* control, int type, const QString& item);
// The texts of a list's elements as items; a dotted or circular list ends
// where it stops or comes round.
void addItems(Machine& m, QWidget* control, int type, Obj* items);
void removeItem(QWidget* control, int type, int position);
// The current position (-1 none) and its change, which raises the click.
int currentItem(const QWidget* control, int type);
void setCurrentItem(QWidget* control, int type, int position);

// The button icons, numbered from 1, read once from the share folder.
const std::vector<QPixmap>& controlIcons();
void setButtonIcon(QWidget* button, int number);

}  // namespace ql
