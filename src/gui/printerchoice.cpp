/*
 * Runs a modal dialog in which the user picks one of the system's printers, from the list or by
 * typing its name. choosePrinter fills the dialog, waits in exec and then judges the result by
 * PrinterChoice alone; accept and reject both set that field before they close the dialog.
 */
#include "gui/printerchoice.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include "gui/units.h"

namespace ql {

namespace {

QFont tahoma(double points) {
  QFont font(fontFamily(u"Tahoma"));
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

}  // namespace

AskPrinter::AskPrinter(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Выбор принтера"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(toPixels(4680), toPixels(1680));
  setFont(tahoma(8.25));
  Combo1 = new QComboBox(this);
  Combo1->setEditable(true);
  Combo1->setInsertPolicy(QComboBox::NoInsert);
  Combo1->setGeometry(twipsRect(120, 120, 4455, 465));
  Combo1->setFont(tahoma(14.25));
  Command1 = new QPushButton(QStringLiteral("Принять"), this);
  Command1->setGeometry(twipsRect(120, 720, 2175, 855));
  Command2 = new QPushButton(QStringLiteral("Закрыть"), this);
  Command2->setGeometry(twipsRect(2400, 720, 2175, 855));
  for (QPushButton* b : {Command1, Command2}) b->setAutoDefault(false);
  connect(Command1, &QPushButton::clicked, this, [this] { accept(); });
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
}

void AskPrinter::fill(const QStringList& names) {
  Combo1->clear();
  Combo1->addItems(names);
  Combo1->setCurrentIndex(names.isEmpty() ? -1 : 0);
  PrinterChoice = 0;
}

// A typed text that is no printer's name selects nothing.
void AskPrinter::accept() {
  int index = Combo1->currentIndex();
  // Typing in an editable combo box can leave currentIndex at the earlier item, so the index
  // counts only while its text equals the edit field; otherwise the typed text is looked up, case
  // included.
  if (index < 0 || Combo1->itemText(index) != Combo1->currentText())
    index = Combo1->findText(Combo1->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    ++beeps;
    QApplication::beep();
    return;
  }
  // The third name, index 2, is stored as 3, and choosePrinter turns it back into printers[2].
  PrinterChoice = int16_t(index + 1);
  QDialog::accept();
}

void AskPrinter::reject() {
  PrinterChoice = 0;
  QDialog::reject();
}

std::optional<QPrinterInfo> choosePrinter(AskPrinter& dialog, QWidget* owner) {
  QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
  QStringList names;
  for (const QPrinterInfo& p : printers) names << p.printerName();
  // setParent resets the window flags unless they are passed along; without them the dialog would
  // become a child inside its owner.
  if (dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags());
  dialog.fill(names);
  dialog.exec();
  if (dialog.PrinterChoice == 0) return std::nullopt;
  return printers[dialog.PrinterChoice - 1];
}

}  // namespace ql
