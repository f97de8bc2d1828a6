// The design surface frmSamp: the client area that stands for the designed
// dialog. Every control of the model is shown by a widget that takes no
// input of its own; the surface filters their presses and keys. It draws
// the band that places a new control with the current tool, shows the eight
// handles around the selection, moves controls and handles by its own
// pointer tracking (an outline of the source follows the pointer and the
// widget under it decides what the move does), and deletes with Delete.
#pragma once

#include <QWidget>
#include <array>
#include <map>

#include "designer/geometry.h"
#include "designer/model.h"

class QComboBox;
class QFrame;
class QLabel;

namespace ql::design {

class Toolbox;

class Surface : public QWidget {
 public:
  Surface(Model& model, QWidget* parent = nullptr);

  Toolbox* toolbox = nullptr;

  // The widget of a control, its plain-combo partner; nullptr when unloaded.
  QWidget* widgetOf(const Control& c) const;
  QComboBox* partnerOf(const Control& c) const;
  // Creates the control's widgets and shows it as the model holds it.
  void loadWidget(Control& c);
  // Shows the model's settings of the control again.
  void apply(const Control& c);
  void unloadWidgets();

  // The Part's resize: the control becomes the selection, its handles
  // stand around it (only m3 and m7 for a combo) and it is shown.
  void showResizing(Control& c);
  void hide_Resizing();
  // The combo keeps its place and width and takes its partner's height.
  void SyncComboHeight(Control& c);
  // A combo's new font goes to its partner too, and the height follows.
  void setComboFont(Control& c);
  // The selected control while it still exists; nullptr for the dialog.
  Control* selectedControl();
  // The Delete key.
  void deleteSelected();
  // The surface's Click: the dialog becomes the selection.
  void selectDialog();

  QLabel* handle(int h) const { return m_[size_t(h - 1)]; }
  QFrame* shpDraw = nullptr;   // the band
  QFrame* outline = nullptr;   // what follows the pointer during a drag

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Widgets {
    QWidget* widget = nullptr;
    QComboBox* partner = nullptr;
  };
  enum class Dragging { Nothing, Band, Control, Handle };
  // What the pointer is over during a drag.
  struct Target {
    bool surface = false;
    Control* control = nullptr;
  };

  Control* controlOf(QObject* o);
  int handleOf(QObject* o) const;
  void watch(QWidget* w);
  Point twipsAt(QPointF global) const;
  Target targetAt(QPointF global);

  void pressed(QObject* on, QMouseEvent* e);
  void moved(QMouseEvent* e);
  void released(QMouseEvent* e);
  void pressControl(Control& c, Point grab);
  void placeControl(Point pointer);
  void dragOver(const Target& t, Point pointer);
  void drop(const Target& t, Point pointer, bool handleDrag);
  void setRect(Control& c, const Rect& r);
  void showOutline(Point pointer);

  Model& model_;
  std::map<std::pair<int, int>, Widgets> widgets_;
  std::array<QLabel*, 8> m_{};
  Dragging dragging_ = Dragging::Nothing;
  int dragHandle_ = 0;
  Point BandAnchor, GrabOffset;
  Rect dragSize_;
};

}  // namespace ql::design
