/*
 * Shows the about dialog, with one of two pictures and labels that act as links. Moves over a
 * label are caught by eventFilter, which paints it blue; moves over the bare form reach
 * mouseMoveEvent, which turns all the labels navy again. A left click opens the label's own text
 * as an address or, on Label5, hides the dialog, which keeps its widgets for the next showing.
 */
#include "gui/about.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include "gui/shell.h"
#include "gui/units.h"
#include "platform/paths.h"
#include "startup/version.h"

namespace ql {

namespace {

const QColor Navy(0, 0, 128), Blue(0, 0, 255);

// The member pointer lets the constructor's loop store each label in its own field. Tops are in
// twips.
struct Link {
  QLabel* AboutBox::*label;
  const char16_t* text;
  const char16_t* tip;
  int top;
};
const Link Links[] = {
    {&AboutBox::Label3, u"https://quillane.org/", u"Сайт проекта", 1920},
    {&AboutBox::Label4, u"mailto:team@quillane.org", u"Письмо разработчику", 2520},
    {&AboutBox::Label6, u"https://quillane.org/team/", u"Сайт разработчика", 3120},
};

// Starts from the label's current palette so that its other colours are kept.
void paint(QLabel* label, const QColor& colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

QLabel* label(QWidget* owner, const QString& text, QRect place, double points) {
  auto* l = new QLabel(text, owner);
  l->setGeometry(place);
  l->setAlignment(Qt::AlignCenter);
  QFont font(fontFamily(u"Tahoma"));
  font.setPointSizeF(points);
  font.setBold(true);
  l->setFont(font);
  l->setWordWrap(true);
  paint(l, Navy);
  return l;
}

QLabel* picture(QWidget* owner, const char* file, QRect place) {
  auto* l = new QLabel(owner);
  l->setGeometry(place);
  // A file that cannot be loaded gives a null pixmap, and the label stays blank.
  l->setPixmap(QPixmap(QString::fromStdString((shareFolder(executableDir()) / file).string())));
  l->setScaledContents(true);
  return l;
}

}  // namespace

AboutBox::AboutBox(Host& host, const QString& product, QWidget* owner) : QDialog(owner), host_(host) {
  setWindowTitle(QStringLiteral("О программе и разработчике"));
  // The flags leave out the close button; Label5 does that job.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(toPixels(6570), toPixels(4305));
  // Without tracking, moves arrive only while a button is held, and the colours would not follow
  // the pointer.
  setMouseTracking(true);
  Image1 = picture(this, "about1.png", twipsRect(120, 120, 3090, 4125));
  // The shorter picture is centred against the taller: (4125 - 3660) / 2 is 232, so its top is
  // 352.
  Image2 = picture(this, "about2.png", twipsRect(120, 120 + (4125 - 3660) / 2, 3090, 3660));
  Image2->hide();
  Label1 = label(this, product + qs(versionNumber()), twipsRect(3360, 120, 3015, 375), 15.75);
  Label2 = label(this, QStringLiteral("Разработчики проекта Quillane"), twipsRect(3360, 840, 3015, 735),
                 15.75);
  for (const Link& link : Links) {
    QLabel* l = label(this, qs(link.text), twipsRect(3360, link.top, 3015, 255), 9);
    QFont font = l->font();
    font.setUnderline(true);
    l->setFont(font);
    // An address must stay on one line, unlike the other labels.
    l->setWordWrap(false);
    l->setToolTip(qs(link.tip));
    this->*link.label = l;
  }
  Label5 = label(this, QStringLiteral("Закрыть"), twipsRect(3360, 3720, 3015, 375), 15.75);
  for (QLabel* l : {Label3, Label4, Label6, Label5}) {
    l->setCursor(Qt::PointingHandCursor);
    l->setMouseTracking(true);
    l->installEventFilter(this);
  }
}

void AboutBox::Activate() {
  // At 10:07 Image1 is shown, at 10:08 Image2.
  bool odd = clock().minute() % 2 == 1;
  Image1->setVisible(odd);
  Image2->setVisible(!odd);
}

void AboutBox::linksNavy() {
  for (QLabel* l : {Label3, Label4, Label5, Label6}) paint(l, Navy);
}

void AboutBox::closeBox() {
  hide();
  // Otherwise a label left blue would still be blue at the next showing.
  linksNavy();
}

bool AboutBox::event(QEvent* e) {
  // Coming back to an open dialog chooses the picture again, not just opening it.
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) Activate();
  return QDialog::event(e);
}

void AboutBox::mouseMoveEvent(QMouseEvent* e) {
  linksNavy();
  QDialog::mouseMoveEvent(e);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* e) {
  auto* l = qobject_cast<QLabel*>(watched);
  if (!l) return QDialog::eventFilter(watched, e);
  if (e->type() == QEvent::MouseMove) {
    paint(l, Blue);
    return true;  // not the form's: the link stays blue
  }
  if (e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    if (l == Label5) closeBox();
    else ShellErrMsg(host_, ShellOpen(txt(l->text())));
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace ql
