/*
 * Shows a fatal error in a fixed-size window and holds the caller there. The constructor lays out
 * the labels and read-only boxes; report fills them, shows the window and enters an event loop of
 * its own, in which painting and clicks go on. The way out of the process is eventFilter, which
 * watches lblClose.
 */
#include "gui/fatalerror.h"

#include <unistd.h>

#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>

#include "gui/shell.h"
#include "gui/units.h"

namespace ql {

namespace {

const QColor DarkRed(192, 0, 0);

QLabel* redLabel(QWidget* owner, const QString& text, QRect place) {
  auto* l = new QLabel(text, owner);
  l->setGeometry(place);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, DarkRed);
  l->setPalette(p);
  return l;
}

}  // namespace

FatalErrorWindow::FatalErrorWindow(QWidget* owner) : QWidget(owner) {
  setWindowTitle(QStringLiteral("Quillane"));
  // Qt::Tool makes this a window of its own even with an owner, where a plain QWidget would be
  // drawn inside it. Changing flags hides a widget, so this is done before showing.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(toPixels(4635), toPixels(3960));
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  QFont font(fontFamily(u"Tahoma"));
  font.setPointSizeF(14.25);
  font.setBold(true);
  setFont(font);
  Label1 = redLabel(this, QStringLiteral("Извините, ошибка!"), twipsRect(120, 120, 4335, 375));
  txtDescr = new QPlainTextEdit(this);
  txtDescr->setGeometry(twipsRect(120, 600, 4335, 975));
  txtDescr->setReadOnly(true);
  Label2 = redLabel(this, QStringLiteral("Пожалуйста, передайте разработчику содержание файла:"),
                    twipsRect(120, 1680, 4335, 1095));
  txtFile = new QLineEdit(this);
  txtFile->setGeometry(twipsRect(120, 2880, 4335, 375));
  txtFile->setReadOnly(true);
  lblClose = redLabel(this, QStringLiteral("Закрыть"), twipsRect(1560, 3360, 1575, 375));
  lblClose->setCursor(Qt::PointingHandCursor);
  // QLabel has no clicked signal, so the window watches the label's mouse events instead.
  lblClose->installEventFilter(this);
  SetTopMost(this, -1);
}

void FatalErrorWindow::report(const QString& description, const QString& errorFile) {
  txtDescr->setPlainText(description);
  txtFile->setText(errorFile);
  // Without an owner to be placed by, the window is centred on the screen's free area.
  if (!parentWidget()) move(screen()->availableGeometry().center() - rect().center());
  show();
  // Nothing here quits this loop; it keeps the caller from going on after the error.
  QEventLoop untilClosed;
  untilClosed.exec();
}

// The frame just inside the window's edge.
void FatalErrorWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(DarkRed, 3));
  // A 3-pixel pen reaches one pixel to either side of its line. At width 100 the sides run at x =
  // 1 and x = 98, covering pixels 0 to 2 and 97 to 99.
  p.drawRect(QRect(1, 1, width() - 3, height() - 3));
}

bool FatalErrorWindow::eventFilter(QObject* watched, QEvent* e) {
  // _exit skips exit handlers, static destructors and the flushing of stdio buffers, so no further
  // program code runs after the failure.
  if (watched == lblClose && e->type() == QEvent::MouseButtonRelease) _exit(1);
  return QWidget::eventFilter(watched, e);
}

}  // namespace ql
