#include "gui/qthost.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include "gui/guibindings.h"
#include "gui/units.h"

namespace ql {

namespace {
const QString Title = QStringLiteral("Quillane");
}

// A pass over Qt's events costs as much as several evaluation steps; two
// hundred passes a second keep the windows and Break just as lively.
void QtHost::pump() {
  constexpr auto interval = std::chrono::milliseconds(5);
  auto now = std::chrono::steady_clock::now();
  if (now - lastPump_ < interval) return;
  lastPump_ = now;
  QCoreApplication::processEvents();
}

void QtHost::waitPass(int ms) {
  QCoreApplication::processEvents();
  if (ms <= 0) return;
  QEventLoop idle;
  QTimer::singleShot(ms, &idle, &QEventLoop::quit);
  idle.exec();
}

void QtHost::message(TextView text) {
  QMessageBox box(QMessageBox::NoIcon, Title, qs(text), QMessageBox::Ok, dialogOwner());
  box.exec();
}

Text QtHost::inputBox(TextView prompt) {
  bool accepted = false;
  QString answer = QInputDialog::getText(dialogOwner(), Title, qs(prompt), QLineEdit::Normal,
                                         QString(), &accepted);
  return accepted ? txt(answer) : Text();
}

Text QtHost::chooseOpenFile(TextView filter, TextView folder, TextView title) {
  return txt(QFileDialog::getOpenFileName(dialogOwner(), qs(title), qs(folder), qtFileFilter(filter)));
}

// The callers ask about overwriting themselves, as the system's own dialog
// did not.
Text QtHost::chooseSaveFile(TextView filter, TextView folder, TextView title) {
  return txt(QFileDialog::getSaveFileName(dialogOwner(), qs(title), qs(folder), qtFileFilter(filter),
                                          nullptr, QFileDialog::DontConfirmOverwrite));
}

bool QtHost::askYesNo(TextView question) {
  QMessageBox box(QMessageBox::NoIcon, Title, qs(question), QMessageBox::Yes | QMessageBox::No,
                  dialogOwner());
  return box.exec() == QMessageBox::Yes;
}

void QtHost::setBusyPointer(bool busy) {
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

std::span<const std::span<const Binding>> QtHost::extraBindings() const { return guiBindings(); }

QWidget* QtHost::dialogOwner() const { return QApplication::activeWindow(); }

QString qtFileFilter(TextView filter) {
  QStringList parts = qs(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + parts[i + 1].replace(u';', u' ') + u')';
  return filters.join(QStringLiteral(";;"));
}

}  // namespace ql
