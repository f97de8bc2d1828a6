#include "graphics/printing.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "gui/printerchoice.h"
#include "gui/units.h"
#include "platform/paths.h"

namespace ql {

namespace {

// The last entry of the printer list: a PDF file instead of paper.
const QString pdfEntry = QStringLiteral("Файл PDF");

// The printer chosen over the form, set up for one page; false when the
// user chose nothing.
bool choosePrinterFor(Machine& m, GraphForm& form, QPrinter& printer) {
  QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
  QStringList names;
  for (const QPrinterInfo& p : printers) names << p.printerName();
  names << pdfEntry;
  AskPrinter dialog(&form);
  dialog.fill(names);
  dialog.exec();
  int choice = dialog.PrinterChoice;
  if (choice == 0) return false;
  if (choice <= printers.size()) {
    printer.setPrinterName(printers[choice - 1].printerName());
    return true;
  }
  Text file = m.host->chooseSaveFile(u"Файлы PDF|*.pdf", fromUtf8(homeFolder().string()), u"");
  if (file.empty()) return false;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(programPath(file).string()));
  return true;
}

}  // namespace

void paintOnPage(QPainter& p, const QImage& image, QSizeF page) {
  QRectF area(float(page.width() * 0.05), float(page.height() * 0.05), page.width() * 0.9, page.height() * 0.9);
  p.drawImage(area, image);
}

void printFromMenu(Machine& m, GraphForm& form) {
  QPrinter printer(QPrinter::HighResolution);
  if (!choosePrinterFor(m, form, printer)) return;
  printer.setFullPage(true);
  QPainter p;
  if (!p.begin(&printer)) {
    m.host->message(u"Ошибка печати");
    return;
  }
  paintOnPage(p, form.image, printer.paperRect(QPrinter::DevicePixel).size());
}

}  // namespace ql
