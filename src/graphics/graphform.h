// The form of one graphics window (frmGraph): a fixed-size top-level window
// holding a menu bar ("Сохранить", "Печатать"), the drawing surface Picture1
// and a status bar with the mouse position. The form owns its drawing state
// (the persistent image, pen, fill, font, current point, user scale, turtle
// and captured keys) and knows nothing of Lisp or of the window table.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QWidget>

class QMenuBar;
class QAction;
class QStatusBar;

namespace ql {

class GraphForm;

// Picture1: a one-pixel frame round the drawing area; it takes the keys.
class PictureBox : public QWidget {
 public:
  explicit PictureBox(GraphForm& form);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  // Tab and Shift+Tab are keys like the others: the picture keeps the focus.
  bool focusNextPrevChild(bool) override { return false; }
  void mouseMoveEvent(QMouseEvent* e) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  GraphForm& form_;
};

// A single-precision number as the status bar shows it: up to seven
// significant digits, the decimal separator of the user's locale.
QString singleText(double v);

class GraphForm : public QWidget {
 public:
  explicit GraphForm(QWidget* owner);
  // Picture1 goes first, so that its losing the focus finds the form whole.
  ~GraphForm() override;

  // Gives the drawing area w x h pixels, the picture (w+2) x (h+2), and the
  // window the size that holds menu bar, picture and status bar, the picture
  // centred; what was drawn stays where it was.
  void sizeDrawing(int w, int h);
  int drawingWidth() const { return image.width(); }
  int drawingHeight() const { return image.height(); }
  // A new back colour clears the picture to it.
  void setBackColor(const QColor& color);
  // Clears the persistent image to the back colour (GRWCLS).
  void clearPicture();
  // Pixels of the image were drawn: Picture1 repaints them at the next pump.
  // Asks for that only when they are not yet waiting to be painted.
  void drawn(const QRect& pixels);
  // A key went down on the picture, these modifiers held.
  void keyDown(int code, Qt::KeyboardModifiers held);
  // The text of the status bar for a position over the drawing area.
  void showPosition(QPointF pixel);
  void clearPosition();

  // User coordinates and pixels; without a scale both are pixels.
  QPointF toPixelF(double x, double y) const;
  QPoint toPixel(double x, double y) const;  // rounded, halves to even
  QPointF toUser(QPointF pixel) const;
  // A length along x or y in user units as pixels, and back.
  double scaleX(double userWidth) const;
  double scaleY(double userHeight) const;

  // The outer frame in twips, as the window table records it.
  int frameWidthTwips() const;
  int frameHeightTwips() const;

  QMenuBar* menuBar = nullptr;
  QAction* mnuSave = nullptr;
  QAction* mnuPrint = nullptr;
  PictureBox* Picture1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;

  // The persistent image of the drawing area and the surface's settings.
  QImage image;
  QRect unpainted;  // drawn since Picture1 last painted
  QColor backColor = Qt::white;
  QColor foreColor;
  QColor fillColor = Qt::black;
  int drawWidth = 1;
  int fillStyle = 1;  // transparent
  QFont font;
  double currentX = 0, currentY = 0;  // in user units

  // The user scale: (XMin, YMin) the top-left corner, (XMax, YMax) the
  // bottom-right one.
  double XMax = 0, XMin = 0, YMax = 0, YMin = 0;
  bool flgScale = false;
  // Captured keys, cleared by GRWINKEY.
  int16_t m_KeyCode = 0;
  bool m_Shift = false, m_Ctrl = false, m_Alt = false;
  // The turtle's pen and turn.
  double Trx = 0, Try = 0, Fi = 0;
  // The alpha last set, "" until then.
  QString Tag;
};

}  // namespace ql
