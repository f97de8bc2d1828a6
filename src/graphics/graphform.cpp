#include "graphics/graphform.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <cmath>
#include <cstdio>

#include "gui/units.h"

namespace ql {

namespace {

constexpr int32_t SysWindowText = int32_t(0x80000008);

struct KeyCode {
  int qt;
  int code;
};
const KeyCode KeyCodes[] = {
    {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},      {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},     {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},  {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},  {Qt::Key_End, 35},     {Qt::Key_Home, 36},     {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},        {Qt::Key_Right, 39},   {Qt::Key_Down, 40},     {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},    {Qt::Key_Meta, 91},    {Qt::Key_Menu, 93},     {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145}, {Qt::Key_Semicolon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Comma, 188},
    {Qt::Key_Minus, 189},    {Qt::Key_Period, 190}, {Qt::Key_Slash, 191},   {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220}, {Qt::Key_BracketRight, 221},
    {Qt::Key_Apostrophe, 222},
};

// Rounds to the nearest integer, halves to even, within int's range.
int roundPixel(double v) {
  float f = float(v);
  if (!(f > -2e9f)) return -2000000000;
  if (!(f < 2e9f)) return 2000000000;
  return int(std::nearbyint(f));
}

}  // namespace

int virtualKeyCode(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 48 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  for (const KeyCode& k : KeyCodes)
    if (k.qt == qtKey) return k.code;
  return 0;
}

QString singleText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", double(float(v)));
  return QString::fromLatin1(buf);
}

// ---- Picture1 ----

PictureBox::PictureBox(GraphForm& form) : QWidget(&form), form_(form) {
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QRect area = e->rect() & QRect(QPoint(1, 1), form_.image.size());
  p.drawImage(area.topLeft(), form_.image, area.translated(-1, -1));
  form_.unpainted = QRect();
}

void PictureBox::keyPressEvent(QKeyEvent* e) { form_.keyDown(virtualKeyCode(e->key())); }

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
}

GraphForm::~GraphForm() { delete Picture1; }

void GraphForm::sizeDrawing(int w, int h) {
  QImage drawn(w, h, QImage::Format_ARGB32);
  drawn.fill(backColor);
  if (!image.isNull()) {
    QPainter p(&drawn);
    p.drawImage(0, 0, image);
  }
  image = drawn;
  int pictureW = w + 2, pictureH = h + 2;
  int menuH = menuBar->sizeHint().height(), statusH = StatusBar1->sizeHint().height();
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
  if (area.isEmpty() || unpainted.contains(area)) return;
  unpainted |= area;
  Picture1->update(unpainted.translated(1, 1));
}

void GraphForm::keyDown(int code) {
  switch (code) {
    case 0: break;
    case 16: m_Shift = true; break;
    case 17: m_Ctrl = true; break;
    case 18: m_Alt = true; break;
    default: m_KeyCode = int16_t(code); break;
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
  return {scaleX(x - XMin), scaleY(y - YMin)};
}

QPoint GraphForm::toPixel(double x, double y) const {
  QPointF p = toPixelF(x, y);
  return {roundPixel(p.x()), roundPixel(p.y())};
}

QPointF GraphForm::toUser(QPointF pixel) const {
  if (!flgScale) return pixel;
  return {XMin + pixel.x() * (XMax - XMin) / image.width(),
          YMin + pixel.y() * (YMax - YMin) / image.height()};
}

double GraphForm::scaleX(double userWidth) const {
  return flgScale ? userWidth * image.width() / (XMax - XMin) : userWidth;
}

double GraphForm::scaleY(double userHeight) const {
  return flgScale ? userHeight * image.height() / (YMax - YMin) : userHeight;
}

int GraphForm::frameWidthTwips() const { return toTwips(frameGeometry().width()); }
int GraphForm::frameHeightTwips() const { return toTwips(frameGeometry().height()); }

}  // namespace ql
