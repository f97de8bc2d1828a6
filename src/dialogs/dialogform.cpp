/*
 * Builds the dialog window and its seven kinds of control on Qt widgets, and offers the functions
 * that read and change a control's settings. loadControl makes the widget, names it by family and
 * index, and wires its Qt signals and the event filter to the form's own signals, which tell which
 * control was clicked, changed or typed into. The setting functions take the type beside the
 * widget and cast by it unchecked, so the type must be the one the control was created with. Some
 * setters raise the form's signals, and others block them on purpose.
 */
#include "dialogs/dialogform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextOption>
#include <cmath>
#include <unordered_set>

#include "core/structure.h"
#include "gui/shell.h"
#include "gui/units.h"
#include "platform/paths.h"

namespace ql {

namespace {

// A check box the user toggles between clear and checked; greyed is the
// program's alone.
class TwoStateCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  // Qt calls this when the user toggles the box. Setting the greyed state makes a QCheckBox
  // tristate, after which the default step would let the user click into grey; here grey goes to
  // checked, and checked to clear.
  void nextCheckState() override {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
};

// System colour values have the high bit set and are negative as int32_t, hence the casts.
constexpr int32_t ButtonFace = int32_t(0x8000000F), ButtonText = int32_t(0x80000012),
                  WindowText = int32_t(0x80000008), WindowBack = int32_t(0x80000005);

bool isTextFamily(int type) { return type == TextBox || type == ListBox || type == ComboBox; }

QFont templateFont() {
  QFont font(fontFamily(u"MS Sans Serif"));
  font.setPointSizeF(8.25);
  return font;
}

// Sizes are rounded to whole pixels and kept in 1..32767, so a width of 0 still gives a one-pixel
// widget. A coordinate may be zero or negative and is clamped to the 16-bit range instead.
int pixels(double v) { return std::max(1, int(std::nearbyint(std::min(v, 32767.0)))); }
int position(double v) { return int(std::nearbyint(std::clamp(v, -32768.0, 32767.0))); }

// The widget has no parent yet and belongs to the caller until loadControl attaches it to the
// form. A type with no case gives nullptr.
QWidget* makeControl(int type) {
  switch (type) {
    case Label: return new QLabel(QStringLiteral("Label1"));
    case TextBox: return new QPlainTextEdit(QStringLiteral("Text1"));
    case ListBox: {
      auto* list = new QListWidget;
      // Each click toggles its own row and leaves the other rows as they are.
      list->setSelectionMode(QAbstractItemView::MultiSelection);
      return list;
    }
    case ComboBox: return new QComboBox;
    case Button: {
      auto* button = new QPushButton(QStringLiteral("Command1"));
      button->setIconSize(QSize(32, 32));
      return button;
    }
    case CheckBox: return new TwoStateCheckBox(QStringLiteral("Check1"));
    case OptionButton: return new QRadioButton(QStringLiteral("Option1"));
  }
  return nullptr;
}

}  // namespace

// The name is half of a control's object name, by which control() finds it again, so both sides
// have to build it here.
QString familyName(int type) {
  static const char* const names[] = {"",        "Label1",   "Text1",  "List1",
                                      "Combo1",  "Command1", "Check1", "Option1"};
  return type >= 1 && type <= 7 ? QString::fromLatin1(names[type]) : QString();
}

bool hasForeColor(int type) { return type != Button; }
int32_t templateFore(int type) { return isTextFamily(type) ? WindowText : ButtonText; }
int32_t templateBack(int type) { return isTextFamily(type) ? WindowBack : ButtonFace; }

// CustomizeWindowHint drops the default title bar buttons, leaving just the caption asked for. The
// default size is given in twips and divided down to pixels.
DialogForm::DialogForm(Machine& m)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      m_(m) {
  setWindowTitle(QStringLiteral("Form1"));
  setAutoFillBackground(true);
  setBackValue(ButtonFace);
  setOuterSize(6585.0 / TwipsPerPixel, 2250.0 / TwipsPerPixel);
  refuseUserClose(this);
}

// Keeps the wanted size unrounded, because the frame may be unknown now and fitFrame has to repeat
// the sum when the form is shown.
void DialogForm::setOuterSize(double width, double height) {
  outerWidth_ = width;
  outerHeight_ = height;
  fitFrame();
}

// Qt fixes the size of the client area, so the frame is subtracted: an outer 300 by 200 with a
// frame of 6 by 29 gives a client area of 294 by 171. Before the first show the two geometries are
// the same and nothing is subtracted. The result is at least one pixel each way.
void DialogForm::fitFrame() {
  QSize frame = frameGeometry().size() - geometry().size();
  setFixedSize(std::max(1, pixels(outerWidth_) - frame.width()),
               std::max(1, pixels(outerHeight_) - frame.height()));
}

QSize DialogForm::outerSize() const { return frameGeometry().size(); }

// The value is kept as given, because a system colour could not be recovered from the QColor in
// the palette. The constructor turned on background filling, which paints the Window role.
void DialogForm::setBackValue(int32_t value) {
  back_ = value;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, qtColor(value));
  setPalette(palette);
}

// The signals are connected after the widget has its template text, so creation raises no event.
// The slot must be the control's place in the control table, since handlers find their way back
// through the Tag.
QWidget* DialogForm::loadControl(int type, int slot) {
  QWidget* control = makeControl(type);
  if (!control) return nullptr;
  // Indexes start at 1 and are not given back: the second label is Label1_2 even when the first is
  // gone.
  int index = ++counts_[type];
  control->setParent(this);
  control->setObjectName(familyName(type) + u'_' + QString::number(index));
  control->setProperty("Tag", QString::number(slot));
  control->setFont(templateFont());
  control->setProperty("ForeColor", templateFore(type));
  control->setProperty("BackColor", templateBack(type));
  // Lets eventFilter see label clicks and text box keys, for which no signal is connected below.
  control->installEventFilter(this);
  switch (type) {
    case TextBox:
      connect(static_cast<QPlainTextEdit*>(control), &QPlainTextEdit::textChanged, this,
              [this, control] { emit textChanged(control); });
      break;
    case ListBox:
      // itemClicked comes from the mouse alone; a change made by the program is reported by
      // setCurrentItem itself.
      connect(static_cast<QListWidget*>(control), &QListWidget::itemClicked, this,
              [this, control] { emit clicked(control); });
      break;
    case ComboBox:
      connect(static_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this,
              [this, control] { emit clicked(control); });
      break;
    case Button:
      connect(static_cast<QPushButton*>(control), &QPushButton::clicked, this,
              [this, control] { emit clicked(control); });
      break;
    case CheckBox:
      // stateChanged also fires when the program changes the value, so setCheckValue raises a
      // click too.
      connect(static_cast<QCheckBox*>(control), &QCheckBox::stateChanged, this,
              [this, control] { emit clicked(control); });
      break;
    case OptionButton:
      connect(static_cast<QRadioButton*>(control), &QRadioButton::toggled, this,
              [this, control](bool on) {
                // Selecting one option button clears another, and both are toggled; only the newly
                // selected one reports a click.
                if (on) emit clicked(control);
              });
      break;
  }
  // A child added to a form that is already visible stays hidden until it is shown.
  control->show();
  return control;
}

QWidget* DialogForm::control(int type, int index) const {
  return findChild<QWidget*>(familyName(type) + u'_' + QString::number(index),
                             Qt::FindDirectChildrenOnly);
}

// An index whose control no longer exists is skipped, so places in the result need not match the
// indexes. The type must be in 0..7, the range of counts_.
QList<QWidget*> DialogForm::family(int type) const {
  QList<QWidget*> controls;
  for (int i = 1; i <= counts_[type]; ++i)
    if (QWidget* c = control(type, i)) controls << c;
  return controls;
}

void DialogForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window's frame may be known only now, so the client size is worked out again to keep the
  // outer size as asked.
  fitFrame();
}

// A label's click is a release of the mouse over it; a text box's key is
// seen before the box takes it: keys that type a character, Backspace and
// Enter.
bool DialogForm::eventFilter(QObject* watched, QEvent* event) {
  auto* control = qobject_cast<QWidget*>(watched);
  // Just direct children of the form count as controls. The filter returns false throughout, so
  // the widget still receives its event.
  if (!control || control->parentWidget() != this) return false;
  if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(control)) {
    // A press on the label that is released outside it is no click.
    if (control->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
      emit clicked(control);
  } else if (event->type() == QEvent::KeyPress && qobject_cast<QPlainTextEdit*>(control)) {
    // Backspace is reported as 8 and both Enter keys as 13. For the rest the first UTF-16 unit of
    // the key's text is sent if printable: "a" gives 97, while an arrow key has no text and gives
    // nothing.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backspace) emit keyTyped(control, 8);
    else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) emit keyTyped(control, 13);
    else if (!key->text().isEmpty() && key->text()[0].isPrint()) emit keyTyped(control, key->text()[0].unicode());
  }
  return false;
}

// ---- control settings ----

int controlTag(const QWidget* control) { return control->property("Tag").toString().toInt(); }

void placeControl(QWidget* control, int type, double left, double top, double width, double height) {
  // A combo box takes the height its font and style call for; the height passed in is ignored.
  int h = type == ComboBox ? control->sizeHint().height() : pixels(height);
  control->setGeometry(position(left), position(top), pixels(width), h);
}

// List and combo boxes have no caption and are left alone. Setting a text box raises textChanged,
// so its handler may run before this returns.
void setControlText(QWidget* control, int type, const QString& text) {
  switch (type) {
    case Label: static_cast<QLabel*>(control)->setText(text); break;
    case TextBox: static_cast<QPlainTextEdit*>(control)->setPlainText(text); break;
    case Button:
    case CheckBox:
    case OptionButton: static_cast<QAbstractButton*>(control)->setText(text); break;
  }
}

// A combo box gives its current item's text; a list box has no single text and gives an empty
// string.
QString controlText(const QWidget* control, int type) {
  switch (type) {
    case Label: return static_cast<const QLabel*>(control)->text();
    case TextBox: return static_cast<const QPlainTextEdit*>(control)->toPlainText();
    case ComboBox: return static_cast<const QComboBox*>(control)->currentText();
    case Button:
    case CheckBox:
    case OptionButton: return static_cast<const QAbstractButton*>(control)->text();
  }
  return {};
}

bool setAlignment(QWidget* control, int type, int align) {
  // Indexed by the alignment number: 0 left, 1 right, 2 centred. The range tests below guard the
  // lookup.
  static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
  switch (type) {
    case Label:
      if (align < 0 || align > 2) return false;
      static_cast<QLabel*>(control)->setAlignment(horizontal[align] | Qt::AlignTop);
      return true;
    case TextBox: {
      if (align < 0 || align > 2) return false;
      auto* box = static_cast<QPlainTextEdit*>(control);
      // The document's present option is copied and changed, so its other settings, such as
      // wrapping, are kept.
      QTextOption option = box->document()->defaultTextOption();
      option.setAlignment(horizontal[align]);
      box->document()->setDefaultTextOption(option);
      return true;
    }
    case CheckBox:
    case OptionButton:
      // 1 puts the box at the right of its caption.
      if (align < 0 || align > 1) return false;
      control->setLayoutDirection(align == 1 ? Qt::RightToLeft : Qt::LeftToRight);
      return true;
  }
  return false;
}

// The inverse of setAlignment: a label set with 2 reads back 2. Types without an alignment read 0.
int alignmentOf(const QWidget* control, int type) {
  auto horizontal = [](Qt::Alignment a) { return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0; };
  switch (type) {
    case Label: return horizontal(static_cast<const QLabel*>(control)->alignment());
    case TextBox:
      return horizontal(static_cast<const QPlainTextEdit*>(control)->document()->defaultTextOption().alignment());
    case CheckBox:
    case OptionButton: return control->layoutDirection() == Qt::RightToLeft ? 1 : 0;
  }
  return 0;
}

// The number indexes the states, so 2 is the greyed one. The click is raised only if the state
// really changes.
bool setCheckValue(QWidget* control, int value) {
  static const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
  if (value < 0 || value > 2) return false;
  static_cast<QCheckBox*>(control)->setCheckState(states[value]);
  return true;
}

// An option button of the form's one group can be cleared by the program.
void setOptionValue(QWidget* control, bool selected) {
  auto* option = static_cast<QRadioButton*>(control);
  // Selecting, or clearing a button that is already clear, needs no special handling.
  if (selected || !option->isChecked()) {
    option->setChecked(selected);
    return;
  }
  // Qt refuses to uncheck the checked button of an auto-exclusive group, so the button leaves the
  // group for the change and rejoins it. Clearing raises no click, as the form reports only a
  // button switched on.
  option->setAutoExclusive(false);
  option->setChecked(false);
  option->setAutoExclusive(true);
}

int controlValue(const QWidget* control, int type) {
  if (type == CheckBox) {
    switch (static_cast<const QCheckBox*>(control)->checkState()) {
      case Qt::Checked: return 1;
      case Qt::PartiallyChecked: return 2;
      default: return 0;
    }
  }
  if (type == OptionButton) return static_cast<const QRadioButton*>(control)->isChecked() ? -1 : 0;
  return 0;
}

// Builds a new font instead of changing the old one; a size of 0 or less leaves QFont's default
// size, not the control's former one.
void setControlFont(QWidget* control, const QString& name, double size, bool bold, bool italic,
                    bool underline) {
  QFont font(fontFamily(txt(name)));
  if (size > 0) font.setPointSizeF(size);
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  control->setFont(font);
}

// The property keeps the raw value for foreColor to read back. Labels, edits and buttons draw
// their text with different palette roles, so all three are set.
void setForeColor(QWidget* control, int32_t value) {
  control->setProperty("ForeColor", value);
  QPalette palette = control->palette();
  QColor color = qtColor(value);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, color);
  control->setPalette(palette);
}

void setBackColor(QWidget* control, int32_t value) {
  control->setProperty("BackColor", value);
  QPalette palette = control->palette();
  QColor color = qtColor(value);
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) palette.setColor(role, color);
  control->setPalette(palette);
  // A label does not paint its background by itself and would not show the new colour without
  // this.
  control->setAutoFillBackground(true);
}

int32_t foreColor(const QWidget* control) { return control->property("ForeColor").toInt(); }
int32_t backColor(const QWidget* control) { return control->property("BackColor").toInt(); }

// Elements count from 1, and any number other than 0 switches a style on: a name followed by 10 1
// 0 0 gives 10 points, bold.
void applyFontList(Machine& m, QWidget* control, Obj* font) {
  if (m.isNil(font) || ListLen(m, font) < 5) return;
  auto on = [&](int n) { return numberOf(m, nth(font, n)) != 0; };
  setControlFont(control, qs(atomText(m, nth(font, 1))), numberOf(m, nth(font, 2)), on(3), on(4),
                 on(5));
}

// ---- items ----

QStringList controlItems(const QWidget* control, int type) {
  // The order is that of the rows, so a place in the result is also the item's position. Other
  // types give an empty list.
  QStringList items;
  if (type == ListBox) {
    auto* list = static_cast<const QListWidget*>(control);
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  } else if (type == ComboBox) {
    auto* combo = static_cast<const QComboBox*>(control);
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  }
  return items;
}

// Item changes raise no event: only a change of the current item does.
void clearItems(QWidget* control, int type) {
  QSignalBlocker quiet(control);
  if (type == ListBox) static_cast<QListWidget*>(control)->clear();
  else if (type == ComboBox) static_cast<QComboBox*>(control)->clear();
}

// Adds at the end and keeps the current item. In an empty combo box Qt would make the new item
// current, moving the index from -1 to 0; it is put back to -1 while signals are still blocked, so
// no click is raised.
void addItem(QWidget* control, int type, const QString& item) {
  QSignalBlocker quiet(control);
  if (type == ListBox) {
    static_cast<QListWidget*>(control)->addItem(item);
  } else if (type == ComboBox) {
    auto* combo = static_cast<QComboBox*>(control);
    int current = combo->currentIndex();
    combo->addItem(item);
    combo->setCurrentIndex(current);  // adding to an empty box selects nothing
  }
}

void addItems(Machine& m, QWidget* control, int type, Obj* items) {
  // Holds the pairs visited, not their texts: equal texts in different pairs are all added, and a
  // list that comes round stops at the first pair met again.
  std::unordered_set<Obj*> seen;
  for (Obj* p = items; p && p->isPair() && seen.insert(p).second; p = asPair(p)->cdr)
    addItem(control, type, qs(atomText(m, asPair(p)->car)));
}

void removeItem(QWidget* control, int type, int position) {
  QSignalBlocker quiet(control);
  // takeItem hands the item over to the caller, who must delete it. For a position out of range it
  // gives null, and deleting null does nothing.
  if (type == ListBox) delete static_cast<QListWidget*>(control)->takeItem(position);
  else if (type == ComboBox) static_cast<QComboBox*>(control)->removeItem(position);
}

int currentItem(const QWidget* control, int type) {
  if (type == ListBox) return static_cast<const QListWidget*>(control)->currentRow();
  if (type == ComboBox) return static_cast<const QComboBox*>(control)->currentIndex();
  return -1;
}

// A list moves its focus mark without selecting; both raise the click.
void setCurrentItem(QWidget* control, int type, int position) {
  if (type == ListBox) {
    auto* list = static_cast<QListWidget*>(control);
    list->selectionModel()->setCurrentIndex(list->model()->index(position, 0),
                                            QItemSelectionModel::NoUpdate);
    // Moving the mark raises no itemClicked, so the click is emitted by hand, even if the position
    // is the same. A combo box reports through currentIndexChanged, and so only when the index
    // differs.
    auto* form = qobject_cast<DialogForm*>(control->parentWidget());
    if (form) emit form->clicked(control);
  } else if (type == ComboBox) {
    static_cast<QComboBox*>(control)->setCurrentIndex(position);
  }
}

// ---- icons ----

const std::vector<QPixmap>& controlIcons() {
  // Loaded at the first call and kept. Files are numbered from 01.png without gaps, since the
  // first missing number ends the search: with 01, 02 and 04 present, two icons are loaded.
  static const std::vector<QPixmap> icons = [] {
    std::vector<QPixmap> loaded;
    auto folder = shareFolder(executableDir()) / "icons" / "controls";
    for (int n = 1;; ++n) {
      QString name = QString::asprintf("%02d.png", n);
      QString path = QString::fromStdString((folder / name.toStdString()).string());
      if (!QFile::exists(path)) break;
      loaded.emplace_back(path);
    }
    return loaded;
  }();
  return icons;
}

// The number must be in 1..size of controlIcons(); callers test it first, because the index is not
// checked here.
void setButtonIcon(QWidget* button, int number) {
  static_cast<QPushButton*>(button)->setIcon(QIcon(controlIcons()[std::size_t(number - 1)]));
}

}  // namespace ql
