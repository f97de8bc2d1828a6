/*
 * Shows the progress, errors and questions of a setup program in Qt windows, or hands the work a
 * console interface when there is no display. runWithUi calls the work directly and never enters
 * Qt's main event loop, so the main window repaints only when a FormsUi method handles the waiting
 * events or a box runs its own loop. The key label and the progress bar share one place in that
 * window, and showScan and showRegistering switch between them.
 */
#include "setup/forms.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

#include "gui/units.h"
#include "platform/process.h"

namespace ql::setup {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The label belongs to `owner`, which deletes it, so callers keep only a plain pointer.
QLabel* redLine(QWidget* owner, const QString& text, QRect place) {
  auto* l = new QLabel(text, owner);
  l->setGeometry(place);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, Qt::red);
  l->setPalette(p);
  return l;
}

void pumpOnce() { QCoreApplication::processEvents(); }

}  // namespace

ProgressPicture::ProgressPicture(QWidget* owner) : QWidget(owner) {
  // Qt paints the white background before paintEvent runs, so the part of the bar not reached
  // needs no drawing there.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void ProgressPicture::setPart(int step, int steps) {
  // With no steps the bar stays empty instead of dividing by zero; step 3 of 12 gives 0.25.
  part_ = steps > 0 ? double(step) / steps : 0;
  // This only queues a repaint; the bar changes once events are handled, which showProgress does
  // right after.
  update();
}

void ProgressPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Adding 0.5 rounds to the nearest pixel: half of a bar 301 wide is 150.5, drawn as 151.
  p.fillRect(QRect(0, 0, int(width() * part_ + 0.5), height()), QColor(0, 0, 255));
  p.setPen(Qt::gray);
  // An outline reaches one pixel past its rectangle at the right and bottom, so it is shrunk by
  // one to stay inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

MainForm::MainForm() {
  setWindowTitle(QStringLiteral("Инсталлятор"));
  setFixedSize(toPixels(4800), toPixels(1500));
  Label1 = new QLabel(QString::fromUtf8(ScanHeading), this);
  Label1->setGeometry(twipsRect(240, 180, 4320, 375));
  QFont heading = Label1->font();
  heading.setBold(true);
  Label1->setFont(heading);
  Picture1 = new ProgressPicture(this);
  Picture1->setGeometry(twipsRect(240, 720, 4320, 375));
  // The key label sits where the bar is, and only one of them shows.
  Label2 = new QLabel(this);
  Label2->setGeometry(Picture1->geometry());
  Label2->hide();
}

ErrorForm::ErrorForm(const QString& first, const QString& second) {
  setWindowTitle(QStringLiteral("Внимание, ошибка!"));
  setModal(true);
  setFixedSize(toPixels(6000), toPixels(2280));
  lbl1 = redLine(this, first, twipsRect(240, 180, 5520, 600));
  lbl2 = redLine(this, second, twipsRect(240, 840, 5520, 600));
  Command1 = new QPushButton(QStringLiteral("Закрыть"), this);
  Command1->setGeometry(twipsRect(2280, 1620, 1440, 420));
  Command1->setDefault(true);
  connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
}

void FormsUi::showScan() {
  frmMain_.Label2->show();
  frmMain_.Picture1->hide();
  frmMain_.show();
  pumpOnce();
}

void FormsUi::showKey(const std::string& key) {
  frmMain_.Label2->setText(qs(key));
  pumpOnce();
}

void FormsUi::showRegistering() {
  frmMain_.Label2->hide();
  frmMain_.Picture1->show();
  // No events are handled here, so the new heading appears with the next showProgress or pump.
  frmMain_.Label1->setText(QString::fromUtf8(RegisterHeading));
}

void FormsUi::showProgress(int step, int steps) {
  frmMain_.Picture1->setPart(step, steps);
  pumpOnce();
}

void FormsUi::hideMain() { frmMain_.hide(); }

void FormsUi::pump() { pumpOnce(); }

void FormsUi::showError(const std::string& first, const std::string& second) {
  // exec() blocks until the form is closed, so the caller goes on only after the user has seen the
  // error.
  ErrorForm form(qs(first), qs(second));
  form.exec();
}

void FormsUi::message(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, qs(title), qs(text), QMessageBox::Ok);
  box.exec();
}

bool FormsUi::ask(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::Yes | QMessageBox::No);
  // The captions are set by hand, since Qt's own depend on the translations loaded.
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  return box.exec() == QMessageBox::Yes;
}

int runWithUi(int& argc, char** argv, const std::string& title, const std::function<int(SetupUi&)>& work) {
  // This is settled before a QApplication exists, because its constructor ends the process when it
  // cannot reach a display.
  if (!hasDisplay()) {
    ConsoleUi ui(title);
    return work(ui);
  }
  // The application must exist before any widget, and FormsUi holds its main form by value. Being
  // declared first, it is also destroyed last, after the form.
  QApplication app(argc, argv);
  FormsUi ui;
  return work(ui);
}

}  // namespace ql::setup
