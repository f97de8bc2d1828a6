// The window list (frmWinList) and the arrangements: a modal list of the
// open graphics windows from which the user shows, hides, destroys and
// arranges them, and GRWSHOWALL and GRWHIDEALL, which reach the same
// arrangements from Lisp. Each arrangement hides the list first and answers
// the number of windows it showed.
#pragma once

#include <QDialog>

#include "core/machine.h"

class QListWidget;
class QMenu;
class QAction;

namespace ql {

// "[ " + name cut or padded to 8 + " ] " + the trimmed caption, or
// "*** Нет заголовка ***" for a blank one.
Text windowListLine(TextView name, TextView caption);

int grwShowAsIs(Machine& m);
int grwCascade(Machine& m);
int grwTile(Machine& m);

class WinList : public QDialog {
 public:
  WinList(Machine& m, QWidget* owner);
  // Empties the lists and adds a line for each window of slots 1..NWIN.
  void fill();

  QListWidget* List1 = nullptr;  // each line's data is its slot (List2)
  QMenu* mnuWin = nullptr;       // the list's pop-up menu
  QAction *mnuSelWin_Show = nullptr, *mnuSelWin_hide = nullptr, *mnuSelWin_Destroy = nullptr;
  QAction *mnuShow = nullptr, *mnuHide = nullptr, *mnuDestroy = nullptr;
  QAction *mnuAsIs = nullptr, *mnuCasc = nullptr, *mnuTable = nullptr;
  QAction *mnuAllWin_Hide = nullptr, *mnuAllWin_Destroy = nullptr, *mnuExit = nullptr;
  QAction *mnuShowAll = nullptr, *mnuHideAll = nullptr, *mnuDestroyAll = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void enableSelected(bool on);
  int selectedSlot() const;  // 0 without a selection
  void showSelected();
  void hideSelected();
  void destroySelected();
  void hideAll();
  void destroyAll();

  Machine& m_;
};

// The main window's window-management command: fills the list and shows it
// modally, owned by `owner`.
void showWindowList(Machine& m, QWidget* owner);

}  // namespace ql
