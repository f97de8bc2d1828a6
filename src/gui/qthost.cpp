#include "gui/qthost.h"

#include <QApplication>
#include <QColorDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include "dialogs/appliers.h"
#include "gui/guibindings.h"
#include "gui/progress.h"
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

Text QtHost::chooseFile(TextView filter, TextView folder, TextView title, bool save) {
  QFileDialog dialog(dialogOwner(), qs(title), qs(folder), qtFileFilter(filter));
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  if (!runChooser(dialog)) return {};
  QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? Text() : txt(chosen.front());
}

Text QtHost::chooseOpenFile(TextView filter, TextView folder, TextView title) {
  return chooseFile(filter, folder, title, false);
}

// The callers ask about overwriting themselves, as the system's own dialog
// did not.
Text QtHost::chooseSaveFile(TextView filter, TextView folder, TextView title) {
  return chooseFile(filter, folder, title, true);
}

bool QtHost::runChooser(QDialog& dialog) {
  if (!dialog.parentWidget())
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.raise();
      dialog.activateWindow();
    });
  return dialog.exec() == QDialog::Accepted;
}

std::optional<uint32_t> QtHost::chooseColor(TextView caption, std::optional<uint32_t> start) {
  QColorDialog dialog(dialogOwner());
  dialog.setWindowTitle(qs(caption));
  dialog.setCurrentColor(start ? QColor(QRgb(*start)) : lastColor_);
  if (!runChooser(dialog)) return {};
  lastColor_ = dialog.selectedColor();
  return uint32_t(lastColor_.rgb() & 0xFFFFFF);
}

std::optional<FontChoice> QtHost::chooseFont(TextView caption, const std::optional<FontChoice>& start) {
  QFontDialog dialog(dialogOwner());
  dialog.setWindowTitle(qs(caption));
  if (start) {
    QFont font(fontFamily(start->name));
    font.setPointSizeF(start->size);
    font.setBold(start->bold);
    font.setItalic(start->italic);
    dialog.setCurrentFont(font);
  } else if (lastFont_) {
    dialog.setCurrentFont(*lastFont_);
  }
  if (!runChooser(dialog)) return {};
  QFont font = dialog.selectedFont();
  lastFont_ = font;
  return FontChoice{txt(font.family()), font.pointSizeF(), font.bold(), font.italic()};
}

void QtHost::armTimer(int32_t ms, std::function<void()> tick) {
  timer_.stop();
  QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
  if (ms <= 0) return;
  QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
  timer_.start(ms);
}

void QtHost::showProgress(double percent, TextView label) {
  if (!progress_) progress_ = std::make_unique<ProgressWindow>();
  progress_->setProgress(percent, qs(label));
  progress_->showOnTop();
}

void QtHost::hideProgress() {
  if (!progress_) progress_ = std::make_unique<ProgressWindow>();
  progress_->hide();
}

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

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

bool QtHost::applyDialogPlist(Obj* plist) {
  return machine() && dlgApplyProps(*machine(), plist);
}

bool QtHost::applyControlPlist(Obj* plist, Atom* control) {
  return machine() && cntApplyProps(*machine(), plist, control);
}

QWidget* QtHost::dialogOwner() const { return QApplication::activeWindow(); }

QString qtFileFilter(TextView filter) {
  QStringList parts = qs(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + parts[i + 1].replace(u';', u' ') + u')';
  return filters.join(QStringLiteral(";;"));
}

}  // namespace ql
