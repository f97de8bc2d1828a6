/*
 * Builds the designer's tool and property panel, keeps it in step with the model and turns its
 * input into model changes. A choice in the list goes to the model, which answers through the
 * currentEntryChanged hook; objectChosen then moves the surface's handles, refills the grid and
 * swaps the event code. FillPropGrid lays out the grid from the static Rows table and leaves an
 * editor kind and a property code for each row it fills. The grid's signals record the current
 * cell, and the key filter opens or ends the in-place editors. The surface and frame pointers are
 * tested before use, since they are set after construction.
 */
#include "designer/toolbox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>

#include "designer/codebox.h"
#include "designer/frame.h"
#include "designer/numbers.h"
#include "designer/surface.h"
#include "gui/glyphs.h"
#include "gui/units.h"

namespace ql::design {

namespace {

// A place designed in twips.
QRect at(int left, int top, int width, int height) { return twipsRect(left, top, width, height); }

// The index is the tool number kept in currentTool: 0 is the pointer, which has no tip, and 1 to 7
// follow the control types.
struct ToolDesign {
  const char16_t* tip;
  const char16_t* glyph;
};
const ToolDesign Tools[8] = {{nullptr, u"➚"},          {u"Метка", u"A"},
                             {u"Поле ввода", u"ab|"},   {u"Список", u"☰"},
                             {u"Выпадающий список", u"▾"}, {u"Кнопка", u"▭"},
                             {u"Галочка (чек-бокс)", u"☑"}, {u"Радио-кнопка", u"◉"}};

// The order is the order of Rows, which is indexed by these values, so a new property needs its
// entry at the same place in both.
enum Property { Name, DialogCaption, LabelText, TextText, Caption, FontName, Back, Fore,
                Left, Top, Width, Height, Alignment, Icon, Value, Visible, PropertyCount };

// One property of the grid: kind and code are copied to RowEditorKind and RowPropertyCode for the
// row it lands on, and row is indexed by type, with the dialog at 0.
struct RowDesign {
  const char16_t* caption;
  int kind, code;
  int row[8];  // by type; -1 none
};
// The same property may stand on different rows: Width is row 2 for the dialog, 7 for type 1 and 5
// for type 5. Type 4 has no Height row. The two "Текст" entries differ in code, 5 against 6, and
// no type has both.
const RowDesign Rows[PropertyCount] = {
    {u"(Имя)", 0, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
    {u"Заголовок", 0, 5, {1, -1, -1, -1, -1, -1, -1, -1}},
    {u"Текст", 0, 5, {-1, 1, -1, -1, -1, -1, -1, -1}},
    {u"Текст", 0, 6, {-1, -1, 1, -1, -1, -1, -1, -1}},
    {u"Надпись", 0, 5, {-1, -1, -1, -1, -1, 1, 1, 1}},
    {u"Шрифт", 1, 0, {-1, 2, 2, 1, 1, 2, 2, 2}},
    {u"Цвет фона", 3, 0, {4, 3, 3, 2, 2, -1, 3, 3}},
    {u"Цвет текста", 2, 0, {-1, 4, 4, 3, 3, -1, 4, 4}},
    {u"Слева", 0, 1, {-1, 5, 5, 4, 4, 3, 5, 5}},
    {u"Сверху", 0, 2, {-1, 6, 6, 5, 5, 4, 6, 6}},
    {u"Ширина", 0, 3, {2, 7, 7, 6, 6, 5, 7, 7}},
    {u"Высота", 0, 4, {3, 8, 8, 7, -1, 6, 8, 8}},
    {u"Выравн.", 0, 8, {-1, 9, -1, -1, -1, -1, -1, -1}},
    {u"Иконка", 4, 9, {-1, -1, -1, -1, -1, 7, -1, -1}},
    {u"Значение", 0, 7, {-1, -1, -1, -1, -1, -1, 9, 9}},
    {u"Видимость", 5, 10, {-1, 10, 9, 8, 7, 8, 10, 10}},
};
// Must equal the number of entries in Rows that are not -1 for the type, as rows run from 0
// without gaps. The dialog has Name, DialogCaption, Width, Height and Back, so 5. A count may not
// exceed GridRows, the size of the row tables.
const int RowCounts[8] = {5, 11, 10, 9, 8, 9, 11, 11};

// The 'g' format drops trailing zeros, so whole pixels show without a decimal point while a
// fraction is kept, to ten significant digits.
QString pixelText(double twips) {
  return QString::number(twips / TwipsPerPixel, 'g', 10);
}

QString colourText(int32_t colour) { return QStringLiteral("&H") + qs(hexDigits(colour)); }

// A null control means the dialog. Name, Icon and Visible are read from tag fields 1, 3 and 6, the
// rest from the members; a property that has no case here gives an empty text.
QString valueText(const Model& model, const Control* c, Property p) {
  if (!c) {
    const DialogLook& d = model.dialog;
    switch (p) {
      case Name: return qs(GetTagField(d.tag, 1));
      case DialogCaption: return qs(d.caption);
      case Back: return colourText(d.back);
      case Width: return QString::number(pixelsOf(d.width));
      case Height: return QString::number(pixelsOf(d.height));
      default: return {};
    }
  }
  switch (p) {
    case Name: return qs(GetTagField(c->tag, 1));
    case LabelText:
    case TextText:
    case Caption: return qs(c->text);
    case FontName: return qs(c->font.name);
    case Back: return colourText(c->back);
    case Fore: return colourText(c->fore);
    case Left: return pixelText(c->left);
    case Top: return pixelText(c->top);
    case Width: return pixelText(c->width);
    case Height: return pixelText(c->height);
    case Alignment: return QString::number(c->alignment);
    case Icon: return qs(GetTagField(c->tag, 3));
    case Value:
      // An option button shows T or Nil to match the choice editor FillPropGrid gives its row; a
      // check box shows its number.
      if (c->type == OptionButton) return c->value ? QStringLiteral("T") : QStringLiteral("Nil");
      return QString::number(c->value);
    case Visible: return qs(GetTagField(c->tag, 6));
    default: return {};
  }
}

}  // namespace

Toolbox::Toolbox(Model& model, Host& host, QWidget* parent) : QWidget(parent), model_(model), host_(host) {
  createControls();
}

void Toolbox::createControls() {
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  auto* tools = new QButtonGroup(this);
  // Buttons count from 1 and tools from 0, so button n chooses tool n - 1.
  for (int n = 1; n <= 8; ++n) {
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setIcon(glyphIcon(Tools[n - 1].glyph));
    if (Tools[n - 1].tip) b->setToolTip(qs(Tools[n - 1].tip));
    int column = (n - 1) % 4, line = (n - 1) / 4;
    b->setGeometry(at(120 + 720 * column, 120 + 600 * line, 615, 495));
    tools->addButton(b, n);
    connect(b, &QToolButton::clicked, this, [this, n] { chooseTool(n - 1); });
    Option[size_t(n)] = b;
  }
  Shape1 = new QFrame(this);
  Shape1->setStyleSheet(QStringLiteral("border: 3px solid #0000ff; background: transparent;"));
  // The frame is raised above the chosen button, so it must let presses through to it.
  Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Shape1->hide();

  Frame2 = new QGroupBox(QStringLiteral("Свойства/события"), this);
  Frame2->setGeometry(at(120, 1320, 2775, 1095));
  // A group of its own, so that checking a mode does not uncheck the current tool.
  auto* modes = new QButtonGroup(this);
  const char16_t* modeTips[2] = {u"Свойства", u"События"};
  const char16_t* modeGlyphs[2] = {u"≡", u"λ"};
  for (int n = 9; n <= 10; ++n) {
    auto* b = new QToolButton(Frame2);
    b->setCheckable(true);
    b->setIcon(glyphIcon(modeGlyphs[n - 9]));
    b->setToolTip(qs(modeTips[n - 9]));
    b->setGeometry(at(n == 9 ? 120 : 1440, 240, 1215, 735));
    modes->addButton(b, n);
    Option[size_t(n)] = b;
  }
  Option[9]->setChecked(true);
  connect(Option[9], &QToolButton::clicked, this, [this] { propertiesClicked(); });
  connect(Option[10], &QToolButton::clicked, this, [this] { eventsClicked(); });

  Frame1 = new QGroupBox(QStringLiteral("Элементы управления"), this);
  Frame1->setGeometry(at(120, 2520, 2775, 855));
  cmbCntList = new QComboBox(Frame1);
  QFont listFont(QStringLiteral("Tahoma"));
  listFont.setPointSizeF(15.75);
  listFont.setBold(true);
  cmbCntList->setFont(listFont);
  // The height comes from the size hint, which depends on the font, so the font is set first.
  cmbCntList->setGeometry(toPixels(120), toPixels(240), toPixels(2535), cmbCntList->sizeHint().height());
  // The signal comes from the user's choice and not from setCurrentIndex, so syncList does not
  // come back here. A position is also an index into objects(), because syncList adds the names in
  // that order.
  connect(cmbCntList, &QComboBox::activated, this, [this](int position) {
    if (position >= 0 && size_t(position) < model_.objects().size())
      model_.selectObject(model_.objects()[size_t(position)]);
  });

  griMain = new QTableWidget(0, 2, this);
  griMain->setGeometry(at(120, 3480, 2775, 2295));
  griMain->horizontalHeader()->hide();
  griMain->verticalHeader()->hide();
  // The table's own editing stays off; values are edited in txtMain, cmbMain and through cmdMain.
  griMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
  griMain->setSelectionMode(QAbstractItemView::SingleSelection);
  griMain->setSelectionBehavior(QAbstractItemView::SelectItems);
  griMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  griMain->hide();
  griMain->installEventFilter(this);
  connect(griMain, &QTableWidget::currentCellChanged, this,
          [this](int row, int column) { recordCell(row, column); });
  // A click on the cell that is already current changes no current cell, so clicks are recorded
  // separately.
  connect(griMain, &QTableWidget::cellClicked, this, [this](int row, int column) { recordCell(row, column); });
  connect(griMain, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    recordCell(row, column);
    OpenCellEditor(Qt::Key_Return);
  });

  QFont bold = font();
  bold.setBold(true);
  txtMain = new QLineEdit(this);
  txtMain->setFont(bold);
  txtMain->setStyleSheet(QStringLiteral("background: #ffff80;"));
  txtMain->hide();
  txtMain->installEventFilter(this);
  // The design file splits at ";", so no value takes one.
  connect(txtMain, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!text.contains(u';')) return;
    // Counted before setText, which moves the cursor to the end. With "ab;c" and the cursor at 3,
    // one ";" lies before it, so it returns to 2. setText does not emit textEdited, so the handler
    // does not run again.
    int caret = txtMain->cursorPosition() - int(text.left(txtMain->cursorPosition()).count(u';'));
    txtMain->setText(QString(text).remove(u';'));
    txtMain->setCursorPosition(caret);
  });
  cmbMain = new QComboBox(this);
  cmbMain->setEditable(true);
  cmbMain->setFont(bold);
  cmbMain->hide();
  connect(cmbMain, &QComboBox::activated, this, [this] { applyChoice(); });
  cmdMain = new QPushButton(QStringLiteral("..."), this);
  QFont small = bold;
  small.setPointSize(9);
  cmdMain->setFont(small);
  cmdMain->resize(toPixels(375), toPixels(315));
  cmdMain->hide();
  cmdMain->installEventFilter(this);
  connect(cmdMain, &QPushButton::clicked, this, [this] { runCellDialog(); });
}

void Toolbox::load() {
  griMain->setColumnWidth(0, int(std::lround(griMain->width() * 0.45)));
  griMain->setColumnWidth(1, int(std::lround(griMain->width() * 0.55)) - 2);
  if (model_.dlgName.empty()) model_.dlgName = u"_Dlg_";
  // The name has to be in the object list before it can be selected as its current entry.
  model_.addObject(model_.dlgName);
  syncList();
  model_.selectObject(model_.dlgName);
}

void Toolbox::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Leaves 5 pixels under the grid; a window too short for that gives height 0, not a negative
  // one.
  griMain->resize(griMain->width(), std::max(0, height() - griMain->y() - 5));
}

// ---- tools and modes ----

void Toolbox::chooseTool(int tool) {
  // Takes tool numbers 0 to 7. setChecked does not emit clicked, so a call from the program does
  // not repeat itself.
  QToolButton* b = Option[size_t(tool + 1)];
  b->setChecked(true);
  // Three pixels wider on each side, the width of the border, so the border runs around the button
  // and not over it.
  Shape1->setGeometry(b->geometry().adjusted(-3, -3, 3, 3));
  Shape1->show();
  Shape1->raise();
  model_.currentTool = tool;
}

void Toolbox::pressPointer() { chooseTool(0); }

bool Toolbox::eventsMode() const { return !Option[9]->isChecked(); }

void Toolbox::propertiesClicked() {
  // A click has already checked the button; a call from propertiesMode has not, and CentralCheck
  // reads the mode from it.
  Option[9]->setChecked(true);
  CentralCheck();
}

void Toolbox::eventsClicked() {
  Option[10]->setChecked(true);
  // The dialog's template is written just while entry 0 has no owner, so code already there is
  // kept. It must be in place before CentralCheck calls ShowEventCode.
  if (model_.codes[0].owner.empty())
    model_.codes[0] = {model_.dlgName, EventCodeTemplate(model_.dlgName, u"0")};
  CentralCheck();
}

// Carries out the mode that Option 9 shows: tools can be chosen in properties mode alone, and the
// event code is shown after the frame has switched.
void Toolbox::CentralCheck() {
  bool properties = Option[9]->isChecked();
  for (int n = 1; n <= 8; ++n) Option[size_t(n)]->setEnabled(properties);
  if (frame) frame->showMode(properties);
  if (!properties) model_.ShowEventCode();
}

// ---- the object list ----

void Toolbox::syncList() {
  // Clearing and refilling would otherwise signal index changes that nobody chose.
  QSignalBlocker quiet(cmbCntList);
  cmbCntList->clear();
  for (const Text& name : model_.objects()) cmbCntList->addItem(qs(name));
  std::optional<Text> current = model_.currentEntry();
  int position = -1;
  if (current) {
    auto found = std::find(model_.objects().begin(), model_.objects().end(), *current);
    position = int(found - model_.objects().begin());
  }
  cmbCntList->setCurrentIndex(position);
  cmbCntList->setEnabled(!model_.objects().empty());
}

void Toolbox::objectChosen() {
  syncList();
  Text chosen = model_.currentEntry().value_or(Text());
  if (model_.dlgName == toUpper(chosen)) {
    if (!model_.currentOwner.empty()) model_.SaveCode();
    model_.currentOwner = model_.dlgName;
    model_.LoadCode(model_.dlgName, u"0");
    return;
  }
  for (Control& c : model_.controls) {
    // A control with an empty tag is passed over before its name is asked for.
    if (c.tag.empty() || c.name() != chosen) continue;
    if (surface) surface->showResizing(c);
    FillPropGrid(&c);
    // SaveCode takes no owner, so it runs while currentOwner still names the previous one; with no
    // previous owner there is nothing to save. LoadCode then gets the new name and its type as
    // decimal text.
    if (!model_.currentOwner.empty()) model_.SaveCode();
    model_.currentOwner = chosen;
    model_.LoadCode(chosen, decimal(c.type));
    return;
  }
  // No entry matched, or there is no current one: the handles go and the grid falls back to the
  // dialog, while currentOwner stays as it was.
  if (surface) surface->hide_Resizing();
  FillPropGrid(nullptr);
}

// ---- the grid ----

void Toolbox::FillPropGrid(Control* c) {
  int type = c ? c->type : Dialog;
  // The type indexes RowCounts and the row arrays, so one outside them leaves the grid untouched.
  if (type < Dialog || type > OptionButton) return;
  Text& tag = c ? c->tag : model_.dialog.tag;
  // Filling the grid can change the model: an empty name field gets the type's prefix and the
  // control's index, or the dialog's name, so the Name row has something to show.
  if (GetTagField(tag, 1).empty())
    SetTagField(tag, c ? namePrefix(type) + decimal(c->index) : model_.dlgName, 1);
  // Changing the row count can move the current cell; the blocker keeps that from reaching
  // recordCell and overwriting the recorded one.
  QSignalBlocker quiet(griMain);
  griMain->setRowCount(RowCounts[type]);
  for (int row = 0; row < RowCounts[type]; ++row) {
    griMain->setRowHeight(row, 21);
    RowEditorKind[size_t(row)] = RowPropertyCode[size_t(row)] = 0;
  }
  for (int p = 0; p < PropertyCount; ++p) {
    int row = Rows[p].row[type];
    if (row < 0) continue;
    auto* caption = new QTableWidgetItem(qs(Rows[p].caption));
    auto* value = new QTableWidgetItem(valueText(model_, c, Property(p)));
    value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (p == Name && type <= Button) caption->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The table owns the items and deletes those they replace.
    griMain->setItem(row, 0, caption);
    griMain->setItem(row, 1, value);
    // Value has kind 0 in Rows, right for a check box's number; an option button takes 5, the kind
    // of the Visible row, for its T or Nil.
    RowEditorKind[size_t(row)] = p == Value && type == OptionButton ? 5 : Rows[p].kind;
    RowPropertyCode[size_t(row)] = Rows[p].code;
  }
  griMain->show();
  if (!c) model_.selected = {Dialog, 0};
}

void Toolbox::surfaceResized() {
  if (!surface) return;
  // The dialog's size is that of the surface's parent, where it has one, stored in twips; the grid
  // then shows it in pixels. Filling with nullptr also makes the dialog the selection.
  QWidget* window = surface->parentWidget() ? surface->parentWidget() : surface;
  model_.dialog.width = toTwips(window->width());
  model_.dialog.height = toTwips(window->height());
  FillPropGrid(nullptr);
}

void Toolbox::recordCell(int row, int column) {
  // The table reports -1 when it has no current cell; the last real one is then kept.
  if (row < 0 || column < 0) return;
  recordedRow = row;
  recordedColumn = column;
}

// Returning true keeps the key from the watched widget, false lets the widget handle it.
bool Toolbox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == griMain) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      OpenCellEditor(Qt::Key_Return);
      return true;
    }
    // A key that produces text opens the editor with that text, so the first character typed is
    // not lost. Keys without text, such as the arrows, go on to the grid and move its current
    // cell.
    if (key->key() == Qt::Key_Escape || !key->text().isEmpty()) {
      OpenCellEditor(key->key(), key->text());
      return true;
    }
    return false;
  }
  if (watched == txtMain) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) applyText();
    else if (key->key() == Qt::Key_Escape) cancelText();
    else return false;
    return true;
  }
  if (watched == cmdMain && key->key() == Qt::Key_Delete) {
    removeIcon();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- hooks ----

void Toolbox::controlLoaded(Control& c) {
  if (surface) surface->loadWidget(c);
}

void Toolbox::controlsUnloaded() {
  if (surface) surface->unloadWidgets();
}

// Clears the full tables, whereas FillPropGrid resets just the rows the shown type uses.
void Toolbox::clearRowTables() {
  RowEditorKind.fill(0);
  RowPropertyCode.fill(0);
}

void Toolbox::propertiesMode() {
  if (frame) frame->showDialogSize();
  syncList();
  // Comes last, after the size and the list are up to date, and leaves events mode if it was on.
  propertiesClicked();
}

}  // namespace ql::design
