// The views laid over the boxes — the object view (every atom with its
// class flags and property list, and the details of the one selected) and
// the variables view (every global binding, deletable) — and the commands
// of the boxes' looks and of the configuration dialog, whose writer takes
// those looks from the window.
#include <QAction>
#include <QApplication>
#include <filesystem>

#include "core/printer.h"
#include "core/structure.h"
#include "gui/configdialog.h"
#include "gui/shell.h"
#include "gui/units.h"
#include "ide/assolist.h"
#include "ide/mainwindow.h"
#include "ide/objectlist.h"
#include "ide/textbox.h"
#include "platform/paths.h"

namespace ql {

namespace {

struct ClassName {
  uint32_t flag;
  const char16_t* name;
};
// COMPLEX has no name here.
constexpr ClassName ClassNames[] = {
    {Cls::Subr, u"SUBR"},     {Cls::Fsubr, u"FSUBR"},   {Cls::Expr, u"EXPR"},
    {Cls::Fexpr, u"FEXPR"},   {Cls::Apval, u"APVAL"},   {Cls::Fixed, u"FIXED"},
    {Cls::Rational, u"RATIONAL"}, {Cls::Bits, u"BITS"}, {Cls::String, u"STRING"},
    {Cls::Float, u"FLOAT"},   {Cls::Macro, u"MACRO"},   {Cls::Window, u"WINDOW"},
    {Cls::File, u"FILE"},     {Cls::Blob, u"BLOB"},     {Cls::Com, u"COM"},
    {Cls::Dialog, u"DIALOG"}, {Cls::Control, u"CONTROL"}, {Cls::Hash, u"HASH"},
};

QString classText(uint32_t cls) {
  QString text;
  for (const ClassName& c : ClassNames)
    if (cls & c.flag) text += qs(c.name) + u';';
  return text;
}

// A value's text in the variables view: 80 characters at most, then " ...".
QString valueText(Machine& m, Obj* value) {
  QString text = qs(ExprToStr(m, value));
  if (text.size() >= 80) text = text.left(80) + QStringLiteral(" ...");
  return text;
}

}  // namespace

ObjectList& MainWindow::objectList() {
  if (ObjList1) return *ObjList1;
  ObjList1 = new ObjectList(frame);
  ObjList1->hide();
  ObjList1->RowSelected = [this] { objectSelected(); };
  if (!columnWidths.isEmpty()) ObjList1->setColumnWidths(columnWidths);
  return *ObjList1;
}

AssocList& MainWindow::assocList() {
  if (assoList1) return *assoList1;
  assoList1 = new AssocList(frame);
  assoList1->hide();
  assoList1->CellClicked = [this] { variableClicked(); };
  imgDel = QPixmap(QString::fromStdString((shareFolder(executableDir()) / "icons/delete.png").string()));
  return *assoList1;
}

ConfigDialog& MainWindow::configDialog() {
  if (frmConfig) return *frmConfig;
  frmConfig = new ConfigDialog(Desktop, m_, this);
  frmConfig->takeLooks = [this](Settings& s) { takeBoxLooks(s); };
  return *frmConfig;
}

// Resizing keeps the views over the area from the output box's top down to
// the status bar's top.
void MainWindow::placeViews() {
  int height = StatusBar1->y() - rtfRes->y();
  if (ObjList1) ObjList1->resize(rtfRes->width(), height);
  if (assoList1) assoList1->setGeometry(rtfRes->x(), rtfRes->y(), rtfRes->width(), height);
}

// ---- the object view ----

void MainWindow::showObjects() {
  if (m_.busyFlag) return;
  ObjectList& list = objectList();
  ToggleViewMode(1);
  flgFill = true;
  if (list.isHidden()) {
    list.setGeometry(rtfRes->x(), rtfRes->y(), rtfRes->width(), StatusBar1->y() - rtfRes->y());
    list.setRowCount(1);
    m_.objList.forEach([this, &list](Atom* a) {
      list.setRowCount(list.RowCount() + 1);
      list.setCurRow(list.RowCount() - 1);
      list.setCurCol(0);
      list.setCellText(qs(a->storedName()));
      list.setCurCol(1);
      list.setCellText(classText(a->cls));
      if (a->plist && !m_.isNil(a->plist)) {
        list.setCurCol(2);
        list.setCellText(qs(ExprToStr(m_, a->plist)));
      }
    });
  }
  list.setVisible(list.isHidden());
  rtfInp->setVisible(!list.isVisible());
  if (list.isVisible()) list.raise();
  flgFill = false;
  ShowP(0);
  if (list.isHidden()) rtfInp->setFocus();
}

void MainWindow::objectSelected() {
  if (flgFill) return;
  ObjectList& list = objectList();
  int32_t column = list.CurCol();
  flgFill = true;
  list.setCurCol(0);
  Text name = txt(list.CellText());
  list.setCurCol(column);
  flgFill = false;
  Atom* found = nullptr;
  m_.objList.forEach([&](Atom* a) {
    if (!found && a->storedName() == name) found = a;
  });
  if (!found) return;
  QString caption, text;
  if (found->value) {
    caption = found->cls & Cls::Apval ? QStringLiteral("Значение")
                                      : QStringLiteral("Определяющее выражение функции ") + qs(name);
    text = qs(ExprToStr(m_, found->value));
  } else if (found->plist) {
    caption = QStringLiteral("Список нестандартных свойств атома ") + qs(name);
    text = qs(ExprToStr(m_, found->plist));
  } else {
    caption = qs(name);
  }
  list.setDetailCaption(caption);
  list.setDetailText(text);
}

// ---- the variables view ----

// The output box shows its end and the input box takes the focus.
void MainWindow::backToTheInput() {
  rtfRes->setFocus();
  SendKeysWsh(rtfRes, u"^{END}");
  m_.host->pump();
  rtfInp->setFocus();
  rtfInp->moveCursor(QTextCursor::Start);
  m_.host->pump();
}

void MainWindow::showVariables() {
  if (m_.busyFlag) return;
  if (m_.globCount == 0) {
    m_.host->message(u"Глобальных переменных нет");
    ShowP(0);
    backToTheInput();
    return;
  }
  AssocList& list = assocList();
  ToggleViewMode(2);
  list.PrepareView(1);
  if (list.isHidden()) {
    placeViews();
    list.setRowCount(1);
    list.setColCount(3);
    assoBindings.clear();
    ForEachPairOnce(m_.globCtx.get(), [&](Pair* e) {
      Obj* binding = e->car;
      Obj* value = argAt(binding, 1);
      list.setRowCount(list.RowCount() + 1);
      list.setCurRow(list.RowCount() - 1);
      list.setCurCol(0);
      list.setCellPicture(imgDel);
      list.setCurCol(1);
      list.setCellText(qs(ExprToStr(m_, first(binding))));
      list.setCurCol(2);
      list.setCellText(valueText(m_, value ? value : m_.nil));
      assoBindings.emplace_back(e);
      return true;
    });
  }
  list.setVisible(list.isHidden());
  rtfInp->setVisible(!list.isVisible());
  if (list.isVisible()) list.raise();
  ShowP(0);
  if (list.isHidden()) backToTheInput();
}

// Each row keeps the element of the global context it shows; deleting the
// row unlinks that very element, wherever it now stands, and nothing when
// it is gone already.
bool MainWindow::unlinkBinding(Obj* element) {
  Pair* previous = nullptr;
  for (RestWalk walk(m_.globCtx.get()); Pair* e = walk.pair(); previous = e, walk.next()) {
    if (e != element) continue;
    Ref keep(e);
    if (previous) assignCdr(previous, e->cdr);
    else m_.globCtx = e->cdr;
    return true;
  }
  return false;
}

void MainWindow::variableClicked() {
  AssocList& list = assocList();
  int32_t row = list.CurRow();
  if (list.CurCol() != 0 || row < 1) return;
  list.setCurCol(1);
  Text name = txt(list.CellText());
  if (!m_.host->askYesNo(u"Удалить переменную " + name + u" (Да/Нет)?")) return;
  if (unlinkBinding(assoBindings[std::size_t(row - 1)].get())) --m_.globCount;
  if (row > 1 || m_.globCount >= 1) {
    list.RemoveRow(row);
    assoBindings.erase(assoBindings.begin() + (row - 1));
  } else {
    list.setCurRow(1);
    list.setCurCol(0);
    list.setCellText(QString());
    list.setCurCol(1);
    list.setCellText(QString());
  }
  list.Redisplay();
  if (m_.globCount > 0) return;
  list.hide();
  rtfInp->show();
  rtfRes->show();
  mnuAsso.want(false);
  button(16).want(false);
  ToggleViewMode(2);
  ShowP(0);
}

// ---- the configuration and the boxes' looks ----

void MainWindow::showConfig() {
  if (m_.busyFlag) return;
  configDialog().flgChange = false;
  configDialog().exec();
}

// The configuration dialog's fields take the settings in force; its writer
// writes the file they were read from.
void MainWindow::settingsInForce(const Settings& settings) {
  configDialog().file = configFilePath();
  configDialog().folder = homeFolder();
  configDialog().fill(settings);
  inpFontName = settings.inputStyle.fontName;
  resFontName = settings.outputStyle.fontName;
  editorsInForce(settings);
}

void MainWindow::takeBoxLooks(Settings& s) {
  auto look = [](TextBox* box, const Text& fontName, int32_t foreColor, BoxStyle& style) {
    style.backColor = sysColor(box->palette().color(QPalette::Base));
    style.foreColor = foreColor;
    style.fontName = fontName;
    style.fontSize = box->font().pointSizeF();
    style.bold = box->font().bold();
    style.italic = box->font().italic();
  };
  look(rtfInp, inpFontName, iForeColor, s.inputStyle);
  look(rtfRes, resFontName, oForeColor, s.outputStyle);
}

// What is typed into the box next takes the colour; with `all`, also the
// text the box holds. The output box's new output takes it too.
void MainWindow::colourText(TextBox* box, int32_t colour, bool all) {
  if (box == rtfRes) flushOutput();  // waiting output keeps the colour it came in
  QTextCharFormat format;
  format.setForeground(qtColor(colour));
  if (all && !box->document()->isEmpty()) {
    QTextCursor whole(box->document());
    whole.select(QTextCursor::Document);
    whole.mergeCharFormat(format);
  }
  box->mergeCurrentCharFormat(format);
  if (box == rtfRes) outputFormat_.setForeground(qtColor(colour));
}

// The colour chooser speaks 0xRRGGBB, the window's colours are the window
// system's (red in the lowest byte): -1 when the chooser was cancelled.
int32_t MainWindow::chooseBoxColour(TextView caption, int32_t start) {
  auto chosen = m_.host->chooseColor(caption, uint32_t(qtColor(start).rgb() & 0xFFFFFF));
  return chosen ? sysColor(QColor(QRgb(*chosen))) : -1;
}

void MainWindow::chooseBackColor() {
  if (!popupBox) return;
  int32_t colour = chooseBoxColour(u"Цвет фона", sysColor(popupBox->palette().color(QPalette::Base)));
  if (colour < 0) return;
  QPalette p = popupBox->palette();
  p.setColor(QPalette::Base, qtColor(colour));
  popupBox->setPalette(p);
  configDialog().flgChange = true;
  configDialog().SaveConfig();
}

void MainWindow::chooseForeColor() {
  if (!popupBox) return;
  bool output = popupBox == rtfRes;
  int32_t colour = chooseBoxColour(u"Цвет текста", output ? oForeColor : iForeColor);
  if (colour < 0) return;
  QPalette p = popupBox->palette();
  p.setColor(QPalette::Text, qtColor(colour));
  popupBox->setPalette(p);
  colourText(popupBox, colour, true);
  (output ? oForeColor : iForeColor) = colour;
  configDialog().flgChange = true;
  configDialog().SaveConfig();
}

// As the system always did, the box's text then takes the output's colour,
// whichever box it is.
void MainWindow::chooseBoxFont() {
  if (!popupBox) return;
  Text& name = popupBox == rtfRes ? resFontName : inpFontName;
  QFont now = popupBox->font();
  auto font = m_.host->chooseFont(u"Шрифт", FontChoice{name, now.pointSizeF(), now.bold(), now.italic()});
  if (!font) return;
  QFont chosen(fontFamily(font->name));
  chosen.setPointSizeF(font->size);
  chosen.setBold(font->bold);
  chosen.setItalic(font->italic);
  popupBox->setFont(chosen);
  name = font->name;
  if (popupBox->document()->isEmpty()) colourText(popupBox, iForeColor, false);
  else colourText(popupBox, oForeColor, true);
  configDialog().flgChange = true;
  configDialog().SaveConfig();
}

}  // namespace ql
