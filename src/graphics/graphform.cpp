/*
 * Keeps a window's drawing in a persistent image and shows it through a child widget. Drawing code
 * changes the image and reports the pixels to drawn(), which gathers them in unpainted and asks
 * for an update; the picture's paint event copies the image to the screen and empties unpainted.
 * Key and mouse events on the picture are passed to the form, which records keys and shows the
 * position. The scaled conversions depend on the image's size, so sizeDrawing must have given it
 * one before they are used.
 */
#include "graphics/graphform.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <cmath>
#include <cstdio>

#include "graphics/keycodes.h"
#include "gui/shell.h"
#include "gui/units.h"

namespace ql {

namespace {

constexpr int32_t SysWindowText = int32_t(0x80000008);

// Rounds to the nearest integer, halves to even, within int's range.
int roundPixel(double v) {
  // Narrowing to single precision comes first and can decide the result: 3.4999999999 becomes 3.5
  // and rounds to 4, where the double would give 3.
  float f = float(v);
  // Written as a negation so that NaN lands here as well. Both limits keep the final cast within
  // int, outside which its result would be undefined.
  if (!(f > -2e9f)) return -2000000000;
  if (!(f < 2e9f)) return 2000000000;
  return int(std::nearbyint(f));
}

}  // namespace

QString singleText(double v) {
  char buf[32];
  // Seven digits turn 1234567.8 into 1234568, and 12345678 into 1.234568E+07.
  std::snprintf(buf, sizeof buf, "%.7G", double(float(v)));
  return QString::fromLatin1(buf).replace(u'.', QLocale().decimalPoint());
}

// ---- Picture1 ----

PictureBox::PictureBox(GraphForm& form) : QWidget(&form), form_(form) {
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends move events only while a button is held, and the status bar would
  // not follow the mouse.
  setMouseTracking(true);
  // Qt no longer erases the background before painting, so paintEvent must cover the whole widget:
  // the frame and the image together do.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // Image pixel (0, 0) sits at widget pixel (1, 1), inside the frame. The exposed area is cut to
  // the image's part and moved back by one to find the source pixels.
  QRect area = e->rect() & QRect(QPoint(1, 1), form_.image.size());
  p.drawImage(area.topLeft(), form_.image, area.translated(-1, -1));
  // Unless this is emptied, drawn() would take later changes in the same area as still waiting and
  // ask for no update.
  form_.unpainted = QRect();
}

void PictureBox::keyPressEvent(QKeyEvent* e) { form_.keyDown(virtualKeyCode(*e), e->modifiers()); }

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
  form_.showPosition(e->position() - QPointF(1, 1));
}

void PictureBox::focusOutEvent(QFocusEvent*) { form_.clearPosition(); }

// ---- the form ----

GraphForm::GraphForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  QFont formFont(fontFamily(u"Tahoma"));
  formFont.setPointSize(9);
  formFont.setBold(true);
  setFont(formFont);
  menuBar = new QMenuBar(this);
  // The bar must stay inside the window on every platform, since sizeDrawing reserves height for
  // it.
  menuBar->setNativeMenuBar(false);
  mnuSave = menuBar->addAction(QStringLiteral("Сохранить"));
  mnuPrint = menuBar->addAction(QStringLiteral("Печатать"));
  Picture1 = new PictureBox(*this);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  foreColor = qtColor(SysWindowText);
  font = QFont(fontFamily(u"Courier New"));
  font.setPointSizeF(8.25);
  font.setStyleStrategy(QFont::NoAntialias);
  image = QImage(0, 0, QImage::Format_ARGB32);
  refuseUserClose(this);
}

GraphForm::~GraphForm() { delete Picture1; }

void GraphForm::sizeDrawing(int w, int h) {
  // The new image starts in the back colour and the old one is copied to its top left corner.
  // Going from 100 x 50 to 200 x 40 keeps the upper 40 rows and leaves the right 100 columns
  // blank.
  QImage drawn(w, h, QImage::Format_ARGB32);
  drawn.fill(backColor);
  if (!image.isNull()) {
    QPainter p(&drawn);
    p.drawImage(0, 0, image);
  }
  image = drawn;
  int pictureW = w + 2, pictureH = h + 2;
  int menuH = menuBar->sizeHint().height(), statusH = StatusBar1->sizeHint().height();
  // The menu bar sets a minimum width. For a drawing 50 wide the picture is 52; with a menu of 150
  // the window is 150 wide and the picture starts at x = 49.
  int clientW = std::max(pictureW, menuBar->sizeHint().width());
  setFixedSize(clientW, menuH + pictureH + statusH);
  menuBar->setGeometry(0, 0, clientW, menuH);
  Picture1->setGeometry((clientW - pictureW) / 2, menuH, pictureW, pictureH);
  StatusBar1->setGeometry(0, menuH + pictureH, clientW, statusH);
}

void GraphForm::setBackColor(const QColor& color) {
  backColor = color;
  clearPicture();
}

void GraphForm::clearPicture() {
  image.fill(backColor);
  drawn(image.rect());
}

void GraphForm::drawn(const QRect& pixels) {
  QRect area = pixels & image.rect();
  // unpainted is one bounding rectangle, not a list. Dots at (0, 0) and (99, 99) make it 100 x
  // 100, and a further drawing inside it needs no new request.
  if (area.isEmpty() || unpainted.contains(area)) return;
  unpainted |= area;
  Picture1->update(unpainted.translated(1, 1));
}

// Codes 16 to 18 only set their flag and leave m_KeyCode alone; code 0, a key without a code,
// changes nothing. Another key overwrites the last one, and the flags are never cleared here.
void GraphForm::keyDown(int code, Qt::KeyboardModifiers held) {
  switch (code) {
    case 0: break;
    case 16: m_Shift = true; break;
    case 17: m_Ctrl = true; break;
    case 18: m_Alt = true; break;
    default:
      // A modifier whose own press went elsewhere still counts.
      m_KeyCode = int16_t(code);
      m_Shift = m_Shift || held.testFlag(Qt::ShiftModifier);
      m_Ctrl = m_Ctrl || held.testFlag(Qt::ControlModifier);
      m_Alt = m_Alt || held.testFlag(Qt::AltModifier);
      break;
  }
}

void GraphForm::showPosition(QPointF pixel) {
  QPointF at = toUser(pixel);
  StatusBar1->showMessage(QStringLiteral("X=") + singleText(at.x()) + QStringLiteral(" Y=") +
                          singleText(at.y()));
}

void GraphForm::clearPosition() { StatusBar1->clearMessage(); }

QPointF GraphForm::toPixelF(double x, double y) const {
  if (!flgScale) return {x, y};
  // With XMin -10, XMax 10 and an image 200 wide, x = 0 gives 10 * 200 / 20 = pixel 100. YMin may
  // exceed YMax, which makes y grow upwards.
  return {scaleX(x - XMin), scaleY(y - YMin)};
}

QPoint GraphForm::toPixel(double x, double y) const {
  QPointF p = toPixelF(x, y);
  return {roundPixel(p.x()), roundPixel(p.y())};
}

// The inverse of toPixelF: in the same scale pixel 100 gives -10 + 100 * 20 / 200 = 0.
QPointF GraphForm::toUser(QPointF pixel) const {
  if (!flgScale) return pixel;
  return {XMin + pixel.x() * (XMax - XMin) / image.width(),
          YMin + pixel.y() * (YMax - YMin) / image.height()};
}

// Needs XMax and XMin to differ while flgScale is set. The result is negative when XMax is the
// smaller, which toPixelF relies on for reversed axes.
double GraphForm::scaleX(double userWidth) const {
  return flgScale ? userWidth * image.width() / (XMax - XMin) : userWidth;
}

double GraphForm::scaleY(double userHeight) const {
  return flgScale ? userHeight * image.height() / (YMax - YMin) : userHeight;
}

int GraphForm::frameWidthTwips() const { return toTwips(frameGeometry().width()); }
int GraphForm::frameHeightTwips() const { return toTwips(frameGeometry().height()); }

}  // namespace ql
