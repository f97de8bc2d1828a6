/*
 * Lets the user pick one of the control icons from a row of ten slots. The scroll bar drives page,
 * which fills the slots from FirstShown on; a press on a slot comes through the event filter to
 * choose, which marks it. Pictures and slots both count from 1, so slot s shows picture FirstShown
 * + s - 1. Accepting passes SelectedPicture to onAccept and stores it in Tag.
 */
#include "designer/iconpicker.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include "dialogs/dialogform.h"
#include "gui/units.h"

namespace ql::design {

namespace {
constexpr int RowTop = 8;  // pixels
// Image1 has 11 places with place 0 unused, so its size must grow with this number.
constexpr int Slots = 10;
}  // namespace

IconPicker& IconPicker::instance() {
  // Never deleted: a static widget held by value would be destroyed after the QApplication, which
  // Qt does not allow.
  static IconPicker* picker = new IconPicker;
  return *picker;
}

IconPicker::IconPicker() : QDialog(nullptr, Qt::FramelessWindowHint | Qt::Tool) {
  setModal(true);
  setFixedSize(toPixels(5265), toPixels(1770));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  Shape2 = new QFrame(this);
  Shape2->setStyleSheet(QStringLiteral("border: 3px solid #0000ff; background: transparent;"));
  Shape2->setGeometry(0, 0, width(), height());
  Shape2->setAttribute(Qt::WA_TransparentForMouseEvents);
  PictureCount = int(controlIcons().size());
  for (int i = 1; i <= Slots; ++i) {
    auto* slot = new QLabel(this);
    // 32 pixels of picture and a gap of 2: slot 1 starts at 8, slot 10 at 314.
    slot->setGeometry(8 + 34 * (i - 1), RowTop, 32, 32);
    // A QLabel has no click signal, so eventFilter watches for the press.
    slot->installEventFilter(this);
    Image1[size_t(i)] = slot;
  }
  Shape1 = new QFrame(this);
  Shape1->setStyleSheet(QStringLiteral("border: 3px solid #ff0000; background: transparent;"));
  Shape1->resize(toPixels(510), toPixels(510));
  // The marker lies over the chosen slot, and presses have to reach the label beneath it.
  Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
  HScroll1 = new QScrollBar(Qt::Horizontal, this);
  HScroll1->setGeometry(twipsRect(90, 720, 5085, 255));
  // With no pictures the range is still the valid 1 to 1.
  HScroll1->setRange(1, std::max(1, PictureCount));
  HScroll1->setPageStep(Slots);
  // Connected after setRange, whose own change of value would otherwise run page early; the
  // constructor calls page(1) itself at the end.
  connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { page(v); });
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSizeF(8.25);
  Command1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Принять"), this);
  Command1->setGeometry(twipsRect(120, 1080, 1215, 615));
  Command3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), this);
  Command3->setGeometry(twipsRect(1440, 1080, 1215, 615));
  for (QPushButton* b : {Command1, Command3}) {
    b->setFont(tahoma);
    // QDialog would otherwise let Enter press one of these buttons.
    b->setAutoDefault(false);
  }
  connect(Command1, &QPushButton::clicked, this, [this] { accept(); });
  connect(Command3, &QPushButton::clicked, this, [this] { reject(); });
  FirstShown = 1;
  page(1);
}

void IconPicker::MoveSelectionMarker(int slot) {
  // The marker stands a pixel out of the slot on every side.
  Shape1->move(34 * slot - 26 - 1, RowTop - 1);
  // Keeps the red frame above the slot labels.
  Shape1->raise();
}

void IconPicker::page(int value) {
  FirstShown = value;
  int last = value + Slots - 1;
  // The last page is kept full. With 25 pictures, value 20 would end at 29, so the slots show 16
  // to 25. With 4 pictures FirstShown is 1 and slots 5 to 10 are cleared.
  if (last > PictureCount) {
    FirstShown = std::max(1, PictureCount - Slots + 1);
    last = PictureCount;
  }
  const std::vector<QPixmap>& icons = controlIcons();
  for (int i = 1; i <= Slots; ++i) {
    int picture = FirstShown + i - 1;
    QLabel* slot = Image1[size_t(i)];
    if (picture <= last && picture >= 1) slot->setPixmap(icons[size_t(picture - 1)].scaled(32, 32));
    else slot->clear();
    slot->show();
  }
  // Paging drops the earlier choice and selects the first picture shown.
  MoveSelectionMarker(1);
  SelectedPicture = FirstShown;
}

void IconPicker::choose(int slot) {
  // Presses on an empty slot are ignored: with 4 pictures, slot 5 would mean picture 5.
  if (slot < 1 || slot > Slots || FirstShown + slot - 1 > PictureCount) return;
  MoveSelectionMarker(slot);
  SelectedPicture = FirstShown + slot - 1;
}

void IconPicker::accept() {
  // With no pictures this test fails, and the dialog closes without calling onAccept. Otherwise
  // the callback runs before Tag is set and while the picker is still open.
  if (SelectedPicture >= 1 && SelectedPicture <= PictureCount) {
    if (onAccept) onAccept(SelectedPicture);
    Tag = QString::number(SelectedPicture);
  }
  QDialog::accept();
}

void IconPicker::reject() { QDialog::reject(); }

void IconPicker::showModalOver(QWidget* owner) {
  if (owner) {
    QPoint centre = owner->mapToGlobal(owner->rect().center());
    move(centre - rect().center());
  }
  // Blocks in its own event loop until accept or reject hides the picker.
  exec();
}

bool IconPicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (int i = 1; i <= Slots; ++i)
      if (Image1[size_t(i)] == watched) {
        choose(i);
        // The press is used up here; other events take the dialog's normal path.
        return true;
      }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace ql::design
