// The printer choice frmAskPrinter: the caller lists the printers' names,
// the user takes one, and PrinterChoice says which (list index + 1) or
// that none was taken (0).
#pragma once

#include <QDialog>
#include <QPrinterInfo>
#include <optional>

class QComboBox;
class QPushButton;

namespace ql {

class AskPrinter : public QDialog {
 public:
  explicit AskPrinter(QWidget* owner = nullptr);

  // The caller's part: the list filled, the first name current, the choice 0.
  void fill(const QStringList& names);
  void accept() override;  // "Принять"
  void reject() override;  // "Закрыть"

  QComboBox* Combo1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  int16_t PrinterChoice = 0;
  int beeps = 0;
};

// The whole choice over `owner` among the installed printers, in the order
// the system lists them; nothing when none was taken.
std::optional<QPrinterInfo> choosePrinter(AskPrinter& dialog, QWidget* owner);

}  // namespace ql
