// The icon picker frmSelPic: a frameless modal window that shows ten of the
// button pictures at a time, pages through them with a scroll bar, marks
// the chosen one and hands its number back in Tag. It is made once and
// then only hidden, so it reopens on the page and picture last shown.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

namespace ql::design {

class IconPicker : public QDialog {
 public:
  static IconPicker& instance();

  // Shows the picker modally, centred over the owner, until it hides itself.
  void showModalOver(QWidget* owner);

  void page(int value);        // the scroll bar's Change
  void choose(int slot);       // a slot's Click, 1..10
  void accept() override;      // Command1
  void reject() override;      // Command3, Esc

  QString Tag;  // the accepted picture's number, "" when closed
  std::function<void(int)> onAccept;  // puts the picture on the button
  int PictureCount = 0, FirstShown = 1, SelectedPicture = 1;

  std::array<QLabel*, 11> Image1{};  // 1..10
  QFrame* Shape1 = nullptr;
  QFrame* Shape2 = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command3 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  IconPicker();
  void MoveSelectionMarker(int slot);
};

}  // namespace ql::design
