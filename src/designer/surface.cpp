/*
 * Shows the model's controls as widgets and turns pointer and key input into placing, selecting,
 * moving, resizing and deleting them. Input on a child widget is caught by eventFilter and joins
 * the surface's own events in pressed, moved and released, which use global positions because the
 * event may come from different widgets. pressed sets dragging_ and the grab data, moved reads
 * them, and released clears dragging_ before it places or drops. Places and sizes live in the
 * Control in twips and reach its widget through apply.
 */
#include "designer/surface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "designer/combo.h"
#include "designer/numbers.h"
#include "designer/toolbox.h"
#include "dialogs/dialogform.h"
#include "gui/units.h"

namespace ql::design {

namespace {

QFont qtFont(const Font& f) {
  QFont font(qs(f.name));
  // Qt does not accept a point size of zero or below, so such a font falls back to 8.25.
  font.setPointSizeF(f.size > 0 ? f.size : 8.25);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  return font;
}

QRect pixelRect(const Rect& r) {
  return twipsRect(int(std::lround(r.left)), int(std::lround(r.top)), int(std::lround(r.width)),
                   int(std::lround(r.height)));
}

Rect rectOf(const Control& c) { return {c.left, c.top, c.width, c.height}; }

// Indexed by the handle's number less one. Opposite handles share a cursor; 3 is on the right edge
// and 7 on the left.
const Qt::CursorShape HandleCursors[8] = {Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                          Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                          Qt::SizeHorCursor, Qt::SizeFDiagCursor};

QWidget* makeWidget(int type, QWidget* parent) {
  switch (type) {
    case Label: {
      auto* label = new QLabel(parent);
      label->setWordWrap(true);
      label->setAutoFillBackground(true);
      return label;
    }
    case TextBox: {
      auto* box = new QPlainTextEdit(parent);
      box->setReadOnly(true);
      return box;
    }
    case ListBox: return new QListWidget(parent);
    case ComboBox: return new ExtendedCombo(parent);
    case Button: return new QPushButton(parent);
    case CheckBox: {
      auto* check = new QCheckBox(parent);
      check->setTristate(true);
      check->setAutoFillBackground(true);
      return check;
    }
    default: {
      auto* option = new QRadioButton(parent);
      option->setAutoFillBackground(true);
      return option;
    }
  }
}

}  // namespace

Surface::Surface(Model& model, QWidget* parent) : QWidget(parent), model_(model) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  setFont(qtFont(surfaceFont()));
  setAutoFillBackground(true);
  for (int h = 1; h <= 8; ++h) {
    auto* m = new QLabel(this);
    m->setGeometry(0, 0, toPixels(HandleSize), toPixels(HandleSize));
    m->setStyleSheet(QStringLiteral("background: #ffff00; border: 1px solid black;"));
    m->setCursor(HandleCursors[h - 1]);
    m->setObjectName(QStringLiteral("m%1").arg(h));
    m->hide();
    m->installEventFilter(this);
    m_[size_t(h - 1)] = m;
  }
  shpDraw = new QFrame(this);
  shpDraw->setStyleSheet(QStringLiteral("border: 2px dotted #ff8000; background: transparent;"));
  shpDraw->setAttribute(Qt::WA_TransparentForMouseEvents);
  shpDraw->hide();
  outline = new QFrame(this);
  outline->setStyleSheet(QStringLiteral("border: 1px dashed black; background: transparent;"));
  // childAt passes over widgets that are transparent for the mouse, so targetAt finds what lies
  // beneath the outline during a drag.
  outline->setAttribute(Qt::WA_TransparentForMouseEvents);
  outline->hide();
}

// ---- the controls' widgets ----

QWidget* Surface::widgetOf(const Control& c) const {
  auto at = widgets_.find({c.type, c.index});
  return at == widgets_.end() ? nullptr : at->second.widget;
}

QComboBox* Surface::partnerOf(const Control& c) const {
  auto at = widgets_.find({c.type, c.index});
  return at == widgets_.end() ? nullptr : at->second.partner;
}

// Inner widgets are filtered as well, because a text box or list gets its pointer events on its
// viewport. None of them takes the focus, so key presses stay with the surface.
void Surface::watch(QWidget* w) {
  w->setFocusPolicy(Qt::NoFocus);
  w->installEventFilter(this);
  for (QWidget* inner : w->findChildren<QWidget*>()) {
    inner->setFocusPolicy(Qt::NoFocus);
    inner->installEventFilter(this);
  }
}

void Surface::loadWidget(Control& c) {
  Widgets w;
  w.widget = makeWidget(c.type, this);
  w.widget->setObjectName(qs(namePrefix(c.type)) + QString::number(c.index));
  watch(w.widget);
  if (c.type == ComboBox) {
    w.partner = new QComboBox(this);
    w.partner->setFont(qtFont(comboPartnerFont()));
    w.partner->hide();
  }
  // Entered before apply, which finds the widget through this map.
  widgets_[{c.type, c.index}] = w;
  apply(c);
  w.widget->show();
  // A new child lies on top of its siblings, so the handles are lifted above it again.
  for (QLabel* m : m_) m->raise();
}

// Pushes the Control's fields into its widget and does nothing when it has none. Callers change
// the fields first and then call this; they need not say which field changed.
void Surface::apply(const Control& c) {
  QWidget* w = widgetOf(c);
  if (!w) return;
  w->setGeometry(pixelRect(rectOf(c)));
  w->setFont(qtFont(c.font));
  QPalette palette = w->palette();
  QColor fore = qtColor(c.fore), back = qtColor(c.back);
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) palette.setColor(role, back);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, fore);
  w->setPalette(palette);
  QString text = qs(c.text);
  switch (c.type) {
    case Label: {
      auto* label = static_cast<QLabel*>(w);
      label->setText(text);
      Qt::Alignment across = c.alignment == 1 ? Qt::AlignRight : c.alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
      label->setAlignment(across | Qt::AlignTop);
      break;
    }
    case TextBox: static_cast<QPlainTextEdit*>(w)->setPlainText(text); break;
    case ListBox: {
      auto* list = static_cast<QListWidget*>(w);
      list->clear();
      auto* item = new QListWidgetItem(text, list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
      break;
    }
    case ComboBox: static_cast<ExtendedCombo*>(w)->setText(text); break;
    case Button: {
      auto* button = static_cast<QPushButton*>(w);
      button->setText(text);
      int icon = int(wholeNumber(GetTagField(c.tag, 3)));
      // Icons count from 1; a number outside the list clears an icon set earlier.
      if (icon >= 1 && size_t(icon) <= controlIcons().size()) setButtonIcon(button, icon);
      else button->setIcon(QIcon());
      break;
    }
    case CheckBox: {
      auto* check = static_cast<QCheckBox*>(w);
      check->setText(text);
      check->setCheckState(c.value == 1 ? Qt::Checked : c.value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
      break;
    }
    default: {
      auto* option = static_cast<QRadioButton*>(w);
      option->setText(text);
      option->setChecked(c.value != 0);
    }
  }
}

// Touches the widgets only and leaves the model's controls as they are. A partner is a child of
// the surface, not of the combo's widget, so it needs its own delete.
void Surface::unloadWidgets() {
  for (auto& [key, w] : widgets_) {
    delete w.widget;
    delete w.partner;
  }
  widgets_.clear();
  hide_Resizing();
}

// ---- handles ----

void Surface::showResizing(Control& c) {
  std::array<Point, 8> places = handlePlaces(rectOf(c));
  for (int h = 0; h < 8; ++h) {
    QLabel* m = m_[size_t(h)];
    m->raise();
    m->move(toPixels(int(places[size_t(h)].x)), toPixels(int(places[size_t(h)].y)));
    // A combo's height comes from its partner, so it keeps only the side handles 3 and 7, which
    // are h 2 and 6 here.
    m->setVisible(c.type != ComboBox || h == 2 || h == 6);
  }
  model_.selected = {c.type, c.index};
  if (QWidget* w = widgetOf(c)) w->show();
}

void Surface::hide_Resizing() {
  for (QLabel* m : m_) m->hide();
}

// Takes the height that the hidden plain combo asks for in its own font. Other types have no
// partner and are left unchanged, so placeControl can call this without testing the type.
void Surface::SyncComboHeight(Control& c) {
  QComboBox* partner = partnerOf(c);
  if (!partner) return;
  c.height = toTwips(partner->sizeHint().height());
  apply(c);
}

void Surface::setComboFont(Control& c) {
  // The partner's font is set first, since the height is measured from it.
  if (QComboBox* partner = partnerOf(c)) partner->setFont(qtFont(c.font));
  SyncComboHeight(c);
}

Control* Surface::selectedControl() {
  if (!isControlType(model_.selected.type)) return nullptr;
  return model_.findControl(model_.selected.type, model_.selected.index);
}

void Surface::selectDialog() {
  hide_Resizing();
  if (toolbox) toolbox->FillPropGrid(nullptr);
}

void Surface::deleteSelected() {
  Control* c = selectedControl();
  if (!c) return;
  // Name and key are copied because c no longer points at this control once it is erased.
  Text name = c->name();
  auto key = std::pair(c->type, c->index);
  auto at = widgets_.find(key);
  if (at != widgets_.end()) {
    delete at->second.widget;
    delete at->second.partner;
    widgets_.erase(at);
  }
  model_.controls.erase(model_.controls.begin() + (c - model_.controls.data()));
  // Set before the list picks its first entry, since the hook that runs then may select another
  // control.
  model_.selected = {Dialog, 0};
  const std::vector<Text>& objects = model_.objects();
  if (std::find(objects.begin(), objects.end(), name) != objects.end()) {
    model_.removeObject(name);
    if (toolbox) toolbox->syncList();
    if (!model_.objects().empty()) model_.selectObject(model_.objects().front());
  }
  // Unless the list's choice selected another control, the grid's rows
  // would still be the removed control's while its edits act on the dialog.
  if (!selectedControl() && toolbox) toolbox->FillPropGrid(nullptr);
  hide_Resizing();
}

// ---- pointer and keys ----

Control* Surface::controlOf(QObject* o) {
  while (o && o->parent() != this) o = o->parent();
  // The climb ends at a direct child of the surface, so a text box's viewport leads to its box.
  // The surface itself, or an object outside it, ends at null; a handle is reached but matches no
  // control.
  if (!o) return nullptr;
  for (auto& [key, w] : widgets_)
    if (w.widget == o) return model_.findControl(key.first, key.second);
  return nullptr;
}

int Surface::handleOf(QObject* o) const {
  for (int h = 0; h < 8; ++h)
    if (m_[size_t(h)] == o) return h + 1;
  return 0;
}

Point Surface::twipsAt(QPointF global) const {
  QPointF at = mapFromGlobal(global);
  return {std::round(at.x()) * TwipsPerPixel, std::round(at.y()) * TwipsPerPixel};
}

// Tells apart a pointer outside the surface, over the bare surface and over a child. A handle
// beneath the pointer gives neither the flag nor a control, and dragOver then changes nothing.
Surface::Target Surface::targetAt(QPointF global) {
  QPoint at = mapFromGlobal(global).toPoint();
  if (!rect().contains(at)) return {};
  QWidget* under = childAt(at);
  if (!under) return {true, nullptr};
  return {false, controlOf(under)};
}

bool Surface::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Returning true keeps the input from the widgets, so a press does not toggle a check box or
    // push a button. A double click counts as a press.
    case QEvent::MouseButtonDblClick: pressed(watched, static_cast<QMouseEvent*>(event)); return true;
    case QEvent::MouseMove: moved(static_cast<QMouseEvent*>(event)); return true;
    case QEvent::MouseButtonRelease: released(static_cast<QMouseEvent*>(event)); return true;
    case QEvent::KeyPress: keyPressEvent(static_cast<QKeyEvent*>(event)); return true;
    case QEvent::Wheel:
    case QEvent::ContextMenu: return true;
    default: return QWidget::eventFilter(watched, event);
  }
}

void Surface::mousePressEvent(QMouseEvent* e) { pressed(this, e); }
void Surface::mouseMoveEvent(QMouseEvent* e) { moved(e); }
void Surface::mouseReleaseEvent(QMouseEvent* e) { released(e); }

void Surface::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete) deleteSelected();
}

void Surface::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (toolbox) toolbox->surfaceResized();
}

void Surface::pressed(QObject* on, QMouseEvent* e) {
  setFocus();
  Point pointer = twipsAt(e->globalPosition());
  if (on == this) {
    BandAnchor = pointer;
    dragging_ = Dragging::Band;
    return;
  }
  if (int h = handleOf(on)) {
    if (!selectedControl()) return;
    dragging_ = Dragging::Handle;
    dragHandle_ = h;
    dragSize_ = {0, 0, double(HandleSize), double(HandleSize)};
    // A handle is dragged by its middle, whatever point of it was pressed.
    GrabOffset = {HandleSize / 2.0, HandleSize / 2.0};
    return;
  }
  if (Control* c = controlOf(on)) {
    QWidget* w = widgetOf(*c);
    QPointF inside = w->mapFromGlobal(e->globalPosition());
    pressControl(*c, {std::round(inside.x()) * TwipsPerPixel, std::round(inside.y()) * TwipsPerPixel});
  }
}

void Surface::pressControl(Control& c, Point grab) {
  model_.selected = {c.type, c.index};
  GrabOffset = grab;
  if (c.type == ListBox) showResizing(c);
  dragging_ = Dragging::Control;
  dragSize_ = rectOf(c);
  // Hiding the pressed widget ends the window system's hold of the press on
  // it, so the surface takes the pointer until the release.
  widgetOf(c)->hide();
  grabMouse();
  // Copied because FillPropGrid and selectObject can run code that changes the model. Afterwards
  // the control is looked up anew and c is not used.
  Text name = c.name();
  int type = c.type, index = c.index;
  if (toolbox) toolbox->FillPropGrid(&c);
  model_.selectObject(name);
  // The list's choice may have re-shown it; while dragged it stays hidden
  // unless that happened.
  if (Control* still = model_.findControl(type, index); still && !widgetOf(*still)->isVisible())
    outline->show();
}

void Surface::showOutline(Point pointer) {
  Point corner = dropPlace(pointer, GrabOffset);
  outline->setGeometry(pixelRect({corner.x, corner.y, dragSize_.width, dragSize_.height}));
  outline->show();
  outline->raise();
}

void Surface::moved(QMouseEvent* e) {
  Point pointer = twipsAt(e->globalPosition());
  switch (dragging_) {
    case Dragging::Band:
      // Without a tool, a drag over the bare surface draws no band.
      if (model_.currentTool == 0) return;
      shpDraw->setGeometry(pixelRect(bandStep(BandAnchor, pointer)));
      shpDraw->show();
      shpDraw->raise();
      return;
    case Dragging::Control:
    case Dragging::Handle:
      showOutline(pointer);
      dragOver(targetAt(e->globalPosition()), pointer);
      return;
    case Dragging::Nothing: return;
  }
}

void Surface::released(QMouseEvent* e) {
  Point pointer = twipsAt(e->globalPosition());
  Dragging was = dragging_;
  // The drag is over before placeControl or drop runs; its kind lives on in was for the branches
  // below.
  dragging_ = Dragging::Nothing;
  if (mouseGrabber() == this) releaseMouse();
  outline->hide();
  if (was == Dragging::Band) {
    shpDraw->hide();
    placeControl(pointer);
    // The surface's Click follows the release over it.
    if (rect().contains(mapFromGlobal(e->globalPosition()).toPoint())) selectDialog();
    return;
  }
  if (was == Dragging::Control || was == Dragging::Handle)
    drop(targetAt(e->globalPosition()), pointer, was == Dragging::Handle);
}

void Surface::setRect(Control& c, const Rect& r) {
  c.left = r.left;
  c.top = r.top;
  c.width = r.width;
  c.height = r.height;
  apply(c);
}

// Creates a control of the current tool's type from BandAnchor to the pointer, then drops the
// tool. For the third button the name is "_BUT_3", the text "Кнопка-3" and the tag
// "_BUT_3;;;;5;T;;;;;".
void Surface::placeControl(Point pointer) {
  int type = model_.currentTool;
  Text name;
  if (isControlType(type)) {
    if (Control* c = model_.loadControl(type)) {
      Text n = decimal(c->index);
      static const char16_t* const texts[] = {u"", u"Метка-", u"Поле_ввода-", u"", u"Combo",
                                              u"Кнопка-", u"Галочка-", u"Радиокнопка-"};
      name = namePrefix(type) + n;
      c->text = type == ListBox ? name : texts[type] + n;
      Rect r = placedRect(BandAnchor, pointer);
      SetTagField(c->tag, name, 1);
      // ShowEventCode hands this digit to LoadCode, which picks the code template by it.
      SetTagField(c->tag, decimal(type), 5);
      SetTagField(c->tag, u"T", 6);
      c->left = r.left;
      c->top = r.top;
      c->width = r.width;
      c->height = r.height;
      loadWidget(*c);
      SyncComboHeight(*c);
    }
  }
  // The name is still empty when no control was made, with no tool chosen or the counter at its
  // limit, and the list then stays unchanged. The entry must be added before it can be selected.
  if (!name.empty()) {
    model_.addObject(name);
    if (toolbox) toolbox->syncList();
    model_.selectObject(name);
  }
  model_.currentTool = 0;
  if (toolbox) toolbox->pressPointer();
}

void Surface::dragOver(const Target& t, Point pointer) {
  Control* selection = selectedControl();
  if (!selection) return;
  if (t.surface) {
    // A moved control keeps its place until drop; only a handle drag changes it on the way.
    if (dragging_ != Dragging::Handle) return;
    setRect(*selection, surfaceHandleDrag(dragHandle_, rectOf(*selection), pointer.x, pointer.y));
    showResizing(*selection);
    return;
  }
  if (!t.control) return;
  if (t.control != selection) {
    showResizing(*selection);
    return;
  }
  if (dragging_ != Dragging::Handle) return;
  // Both positions are in the surface's twips, so the difference is the pointer's place within the
  // control.
  Point inside = {pointer.x - selection->left, pointer.y - selection->top};
  if (selection->type == ComboBox) {
    if (dragHandle_ != 3 && dragHandle_ != 7) return;
    Rect r = rectOf(*selection);
    // Handle 3 moves the right edge, handle 7 the left one. With left 1000, width 2000 and
    // inside.x 300, handle 7 gives left 1300 and width 1700, so the right edge stays at 3000. The
    // width does not go below 0.
    if (dragHandle_ == 3) r.width = std::max(0.0, inside.x);
    else r = {r.left + inside.x, r.top, std::max(0.0, r.width - inside.x), r.height};
    setRect(*selection, r);
  } else if (auto r = DragResizeHandle(dragHandle_, rectOf(*selection), inside.x, inside.y)) {
    setRect(*selection, *r);
  } else {
    return;
  }
  showResizing(*selection);
}

void Surface::drop(const Target& t, Point pointer, bool handleDrag) {
  dragHandle_ = 0;
  Control* selection = selectedControl();
  if (!selection) return;
  QWidget* w = widgetOf(*selection);
  // Only a moved control gets its place here; a resize was already applied step by step in
  // dragOver. Let go over another control or outside the surface, a moved control keeps its old
  // place.
  if (t.surface && !handleDrag) {
    Point corner = dropPlace(pointer, GrabOffset);
    setRect(*selection, {corner.x, corner.y, selection->width, selection->height});
    showResizing(*selection);
  }
  // Shown again wherever the drop lands, so that a control let go outside
  // the surface does not vanish.
  w->show();
  if (selection->type == ComboBox) {
    // Sets the height from the partner again, whatever the drag did. The handles follow last
    // because their places come from the final rectangle.
    SyncComboHeight(*selection);
    static_cast<ExtendedCombo*>(w)->relayout();
    showResizing(*selection);
  }
  // The grid shows the place and size the drag left, not those of the press.
  if (toolbox) toolbox->FillPropGrid(selection);
}

}  // namespace ql::design
