// The fatal-error window frmError of the launchers and the stub: white and
// borderless above all other windows, it says what went wrong and names
// the file holding the report; its "Закрыть" ends the process at once with
// a failure status, saving nothing.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ql {

class FatalErrorWindow : public QWidget {
 public:
  explicit FatalErrorWindow(QWidget* owner = nullptr);

  // Fills the window and shows it until the process ends.
  void report(const QString& description, const QString& errorFile);

  QLabel* Label1 = nullptr;
  QPlainTextEdit* txtDescr = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* txtFile = nullptr;
  QLabel* lblClose = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
};

}  // namespace ql
