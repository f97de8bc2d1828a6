// The executable builder's dialog frmAskStart "Построение EXE-файла": the
// output file and its picker, the start expression, the definitions to
// take, the ten table sizes with their row editor, and the built program's
// window settings. Made once and only hidden; the start expression, the
// caption and the check boxes keep what they held between builds.
#pragma once

#include <QDialog>

#include "ide/exebuilder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace ql {

class AskStartDialog : public QDialog {
 public:
  AskStartDialog(Machine& m, QWidget* owner);

  // The lists rebuilt from the machine; the output path back to "noname"
  // in the home folder.
  void prepare();
  ExeRequest request() const;

  bool flgConfirm = false;
  QLineEdit* Text2;
  QPushButton* Command3;
  QPlainTextEdit* Text1;
  QListWidget* List1;
  QListWidget* List2;
  QLineEdit* Text3;
  QToolButton* Command4;
  QCheckBox* chkShowDisp;
  QLabel* Label1;
  QLineEdit* Text4;
  QCheckBox* chkTerminate;
  QPushButton* Command1;
  QPushButton* Command2;

  void pickOutput();      // Command3
  void storeRow();        // Command4, Enter in Text3
  void rowClicked();      // List2's Click
  void showDispClicked(); // chkShowDisp's Click

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Machine& m_;
  int row_ = -1;  // the List2 row the editor works on
};

}  // namespace ql
