/*
 * Builds the dialog designer's window and steers it: one model, kept outside the frame, is shown
 * through a design surface, a toolbox and a code editor that sit as child windows in an MDI
 * workspace. Toolbar and menu actions carry a number from 1 to 8 into runCommand, which calls the
 * command's method. The constructor must create the commands before the children, because the
 * editor's callback switches those buttons and menu entries. The file commands pass the model to
 * the reader, writer or generator after chooseFile has settled the name and remembered the folder.
 * Closing unhooks the model first, then hides the frame and leaves its deletion to the event loop.
 */
#include "designer/frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <filesystem>

#include "designer/codebox.h"
#include "designer/designfile.h"
#include "designer/geometry.h"
#include "designer/program.h"
#include "designer/surface.h"
#include "designer/toolbox.h"
#include "gui/glyphs.h"
#include "gui/templates.h"
#include "gui/units.h"
#include "platform/paths.h"

namespace ql::design {

namespace {

// A command shows either a standard pixmap or a glyph: where glyph is null the pixmap counts, and
// where a glyph stands pixmap is NoPixmap.
struct CommandDesign {
  const char16_t* caption;
  const char16_t* tip;
  QStyle::StandardPixmap pixmap;
  const char16_t* glyph;
};
constexpr auto NoPixmap = QStyle::SP_CustomBase;
// The order is a contract: entry n - 1 belongs to button n, to place n of the menus array in
// createCommands and to case n in runCommand. Loops that switch buttons 3 to 6 rely on it too, so
// a moved entry means changing them together.
const CommandDesign Commands[8] = {
    {u"Открыть", u"Загрузить диалог", QStyle::SP_DialogOpenButton, nullptr},
    {u"Сохранить", u"Сохранить диалог", QStyle::SP_DialogSaveButton, nullptr},
    {u"Вырезать", u"Вырезать", NoPixmap, u"✂"},
    {u"Скопировать", u"Копировать в буфер обмена", NoPixmap, u"❐"},
    {u"Вставить", u"Вставить из буфера обмена", NoPixmap, u"⇩"},
    {u"Шаблон", u"Вставить шаблон", NoPixmap, u"{}"},
    {u"Сгенерировать", u"Сгенерировать Лисп-код", NoPixmap, u"λ"},
    {u"Закрыть", u"Закрыть и вернуться", QStyle::SP_DialogCloseButton, nullptr},
};

// A child window of the workspace without minimise, maximise and close
// buttons; the toolbox's cannot be moved either.
class ChildWindow : public QMdiSubWindow {
 public:
  ChildWindow(QWidget* inside, Qt::WindowFlags flags, bool movable) : movable_(movable) {
    setWidget(inside);
    setWindowFlags(flags);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The system menu offers a Move entry of its own, so an immovable child loses the menu as
    // well.
    if (!movable) setSystemMenu(nullptr);
  }

 protected:
  // QMdiSubWindow both drags and resizes from this handler, so swallowing the event stops either
  // one.
  void mouseMoveEvent(QMouseEvent* e) override {
    if (movable_) QMdiSubWindow::mouseMoveEvent(e);
  }
  // The frame keeps plain pointers to its child windows, so a close request must not take one
  // away.
  void closeEvent(QCloseEvent* e) override { e->ignore(); }

 private:
  bool movable_;
};

constexpr Qt::WindowFlags Titled = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
constexpr int ToolboxWidth = 3015, ToolboxHeight = 5865;  // twips

}  // namespace

DesignerState& designerState() {
  // Made at the first call and kept until the program ends, so a later frame finds the same model
  // and folders.
  static DesignerState state;
  return state;
}

DesignerFrame::DesignerFrame(DesignerState& state, Host& host, DesignerLook look, std::function<void()> closed)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint),
      state_(state),
      host_(host),
      closed_(std::move(closed)) {
  setWindowTitle(QStringLiteral("Конструктор диалогов"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  area = new QMdiArea(this);
  area->setBackground(qtColor(int32_t(0x8000000C)));
  setCentralWidget(area);
  createCommands();
  // layoutChildren uses toolWindow and codeWindow unchecked, so they must exist before the first
  // resize or show event arrives.
  createChildren(look);
  resize(toPixels(12750), toPixels(8640));
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

DesignerFrame::~DesignerFrame() {
  // The area is a child object, deleted by the base class after this class's members are gone. A
  // window activation signalled during that teardown would otherwise run the lambda from
  // createChildren on a half-destroyed frame.
  area->disconnect(this);  // the workspace goes after this frame's own part
  detach();
}

// The model outlives the frame and must not reach into its windows.
void DesignerFrame::detach() {
  // Runs from Close and again from the destructor. The comparisons make the second run harmless:
  // if another frame has hooked itself into the model before this one is deleted, its pointers
  // stay.
  Model& model = state_.model;
  if (model.hooks == frmToolBox) model.hooks = nullptr;
  if (model.editor == rtfCode) model.editor = nullptr;
}

void DesignerFrame::createCommands() {
  Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
  Toolbar1->setMovable(false);
  Toolbar1->setFixedHeight(toPixels(660));
  // Place 0 is a filler so that n indexes the menu members as it does Buttons. The array holds the
  // members' addresses, which lets the loop store each new action in its own member.
  std::array<QAction**, 9> menus{nullptr,    &mnuOpen,   &mnuSave,   &mnuCut,     &mnuCopy,
                                 &mnuPaste, &mnuInsert, &mnuGenerate, &mnuExit};
  for (int n = 1; n <= 8; ++n) {
    const CommandDesign& d = Commands[n - 1];
    Buttons[size_t(n)] = addToolButton(Toolbar1, d.tip, d.pixmap, d.glyph);
    // n is captured by value; a reference would dangle once the loop is over.
    connect(Buttons[size_t(n)], &QAction::triggered, this, [this, n] { runCommand(n); });
    QAction* menu = menuBar()->addAction(qs(d.caption));
    connect(menu, &QAction::triggered, this, [this, n] { runCommand(n); });
    *menus[size_t(n)] = menu;
  }
  // The editing buttons start disabled because the code editor starts hidden; showMode and
  // editorSelectionChanged switch them from then on.
  for (int n = 3; n <= 6; ++n) Buttons[size_t(n)]->setEnabled(false);
  for (QAction* a : {mnuCut, mnuCopy, mnuPaste}) a->setEnabled(false);
}

void DesignerFrame::createChildren(DesignerLook look) {
  Model& model = state_.model;
  // The panes are created without a parent. ChildWindow's setWidget adopts them and the area
  // adopts the child windows, so Qt deletes them with the frame.
  frmSamp = new Surface(model);
  frmToolBox = new Toolbox(model, host_);
  rtfCode = new CodeBox(model, look.foreColor, look.backColor);
  // The links are set after construction because the surface and the toolbox point at each other
  // and neither could receive both pointers when made.
  frmSamp->toolbox = frmToolBox;
  frmToolBox->surface = frmSamp;
  frmToolBox->codeBox = rtfCode;
  frmToolBox->frame = this;
  rtfCode->selectionChanged = [this] { editorSelectionChanged(); };
  model.hooks = frmToolBox;

  sampWindow = new ChildWindow(frmSamp, Titled, true);
  area->addSubWindow(sampWindow);
  // A provisional place: showDialogSize resizes the window, and firstActivation sets its geometry
  // anew once the workspace has its real size.
  sampWindow->setGeometry(twipsRect(2865, 345, 6705, 4020));
  sampWindow->hide();
  toolWindow = new ChildWindow(frmToolBox, Titled, false);
  toolWindow->setWindowTitle(QStringLiteral("Инструменты"));
  area->addSubWindow(toolWindow);
  toolWindow->setGeometry(twipsRect(0, 0, ToolboxWidth, ToolboxHeight));
  // The surface's activation takes the handles and the "..." button away.
  connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // The signal also comes for the other children, and with null when no child is active.
    if (w != sampWindow) return;
    frmSamp->hide_Resizing();
    frmToolBox->hideButtonEditor();
  });
  codeWindow = new ChildWindow(rtfCode, Qt::SubWindow | Qt::FramelessWindowHint, false);
  area->addSubWindow(codeWindow);
  codeWindow->hide();

  // A fresh surface: the designed controls went with the last frame.
  model.controls.clear();
  model.clearObjects();
  model.selected = {};
  model.dialog = DialogLook();
  showDialogSize();
  // Loading comes last, when the panes are linked and the model has been emptied.
  frmToolBox->load();
}

// ---- layout ----

void DesignerFrame::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Show events also arrive when a minimised window is restored; the flag keeps the initial
  // arrangement from being repeated then.
  if (!flgBeg) firstActivation();
}

void DesignerFrame::firstActivation() {
  // Forces the pending layout through now, since the sizes read below would otherwise be those
  // from before the workspace was fitted into the frame.
  if (layout()) layout()->activate();
  layoutChildren();
  // The surface gets the middle 80 percent of the space right of the toolbox. In a workspace of
  // 12000 by 8000 twips with a toolbox 3000 wide, 9000 remain: left is 3000 + 900 = 3900, width
  // 7200, top 800 and height 6400.
  double sw = toTwips(area->viewport()->width()), sh = toTwips(area->viewport()->height());
  double tw = toTwips(toolWindow->width());
  sampWindow->setGeometry(QRect(toPixels(int(std::lround(tw + 0.1 * (sw - tw)))), toPixels(int(std::lround(0.1 * sh))),
                                toPixels(int(std::lround(0.8 * (sw - tw)))), toPixels(int(std::lround(0.8 * sh)))));
  sampWindow->show();
  codeWindow->hide();
  toolWindow->show();
  flgBeg = true;
}

void DesignerFrame::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // While minimised the children keep the arrangement they had.
  if (!isMinimized()) layoutChildren();
}

void DesignerFrame::layoutChildren() {
  QSize client = area->viewport()->size();
  toolWindow->setGeometry(0, 0, toolWindow->width(), client.height());
  // The editor is placed even while hidden, so showMode has only to show it. A workspace narrower
  // than the toolbox gives width 0 instead of a negative one. The surface's window is left alone
  // here and stays where the user put it.
  codeWindow->setGeometry(toolWindow->width(), 0, std::max(0, client.width() - toolWindow->width()), client.height());
}

void DesignerFrame::showDialogSize() {
  const DialogLook& d = state_.model.dialog;
  sampWindow->setWindowTitle(qs(d.caption));
  sampWindow->resize(toPixels(int(std::lround(d.width))), toPixels(int(std::lround(d.height))));
  // Changing one role in a copy of the palette leaves the surface's other colours as they were.
  QPalette back = frmSamp->palette();
  back.setColor(QPalette::Window, qtColor(d.back));
  frmSamp->setPalette(back);
}

void DesignerFrame::showMode(bool properties) {
  if (properties) {
    codeWindow->hide();
    for (int n = 3; n <= 6; ++n) Buttons[size_t(n)]->setEnabled(false);
    mnuInsert->setEnabled(false);
    sampWindow->show();
    return;
  }
  // Selection and clipboard may have changed while the editor was hidden, so the button states are
  // worked out afresh.
  bool selection = rtfCode->textCursor().hasSelection();
  Buttons[3]->setEnabled(selection);
  Buttons[4]->setEnabled(selection);
  Buttons[5]->setEnabled(!QApplication::clipboard()->text().isEmpty());
  Buttons[6]->setEnabled(true);
  mnuInsert->setEnabled(true);
  codeWindow->show();
  codeWindow->raise();
  sampWindow->hide();
}

void DesignerFrame::editorSelectionChanged() {
  bool selection = rtfCode->textCursor().hasSelection();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  // mimeData can return null, hence the first test; hasText asks whether text is on offer without
  // fetching it.
  bool text = data && data->hasText();
  Buttons[3]->setEnabled(selection);
  Buttons[4]->setEnabled(selection);
  mnuCut->setEnabled(selection);
  mnuCopy->setEnabled(selection);
  Buttons[5]->setEnabled(text);
  mnuPaste->setEnabled(text);
}

// Close requests are refused here, so Close() leaves through hide and deleteLater, which send no
// close event.
void DesignerFrame::closeEvent(QCloseEvent* e) { e->ignore(); }

// ---- commands ----

void DesignerFrame::runCommand(int button) {
  switch (button) {
    case 1: Open(); break;
    case 2: Save(); break;
    case 3: Cut(); break;
    case 4: Copy(); break;
    case 5: Paste(); break;
    case 6: Template(); break;
    case 7: Generate(); break;
    case 8: Close(); break;
    default: break;
  }
}

// Works on the caller's folder in place: it is where the chooser starts, and it changes to the
// chosen file's folder. An empty result means that no file was chosen.
Text DesignerFrame::chooseFile(Text& folder, bool open, TextView title, TextView filter, TextView extension) {
  if (folder.empty()) folder = fromUtf8(homeFolder().string());
  std::error_code ignored;
  // A folder that no longer exists just leaves the working directory as it is; the error code
  // overload keeps that from throwing.
  std::filesystem::current_path(std::filesystem::path(toUtf8(folder)), ignored);
  Text name = open ? host_.chooseOpenFile(filter, folder, title) : host_.chooseSaveFile(filter, folder, title);
  if (name.empty()) return {};
  if (!extension.empty()) name = forceExtension(name, extension);
  size_t slash = name.rfind(u'/');
  // "/home/u/a.dlg" leaves "/home/u". For "/a.dlg" the slash is at 0 and one character is kept,
  // because an empty folder would be replaced by the home folder next time.
  if (slash != Text::npos) folder = name.substr(0, slash == 0 ? 1 : slash);
  return name;
}

void DesignerFrame::Open() {
  Text name = chooseFile(state_.OpenFolder, true, u"Загружаем диалог", u"Диалоги (*.dlg)|*.dlg", u"");
  if (!name.empty()) ReadDesignFile(state_.model, host_, name);
}

void DesignerFrame::Save() {
  // Comes before the file is chosen, so the code under edit is saved into the model even if the
  // chooser is then cancelled.
  if (!state_.model.currentOwner.empty()) state_.model.SaveCode();
  Text name = chooseFile(state_.SaveFolder, false, u"Сохраняем диалог", u"Диалоги (*.dlg)|*.dlg", u".dlg");
  if (!name.empty()) WriteDesignFile(state_.model, host_, name);
}

void DesignerFrame::Generate() {
  if (!state_.model.currentOwner.empty()) state_.model.SaveCode();
  // Shares SaveFolder with Save, so either command moves the other's starting folder.
  Text name = chooseFile(state_.SaveFolder, false, u"Генерируем программный код",
                         u"Лисп-программы (*.lsp)|*.lsp", u".lsp");
  if (!name.empty()) GenerateDialogProgram(state_.model, host_, name);
}

void DesignerFrame::Cut() {
  // Qt separates paragraphs in selectedText with U+2029; other programs expect a newline. The copy
  // must precede the removal, which empties the selection.
  QApplication::clipboard()->setText(rtfCode->textCursor().selectedText().replace(QChar(0x2029), u'\n'));
  rtfCode->textCursor().removeSelectedText();
  Buttons[5]->setEnabled(true);
  mnuPaste->setEnabled(true);
}

void DesignerFrame::Copy() {
  QApplication::clipboard()->setText(rtfCode->textCursor().selectedText().replace(QChar(0x2029), u'\n'));
  // Copying leaves the selection unchanged, so editorSelectionChanged cannot be relied on to
  // enable pasting.
  Buttons[5]->setEnabled(true);
  mnuPaste->setEnabled(true);
}

// Replaces the selection, if there is one, and drops any formatting.
void DesignerFrame::Paste() { rtfCode->insertPlainText(QApplication::clipboard()->text()); }

void DesignerFrame::Template() {
  // Made at first use and kept for the frame's life; as a member it is destroyed before the base
  // class deletes the frame's children.
  if (!frmAskPatt) frmAskPatt = std::make_unique<TemplatePicker>(templateFilePath(), this);
  frmAskPatt->showFor(rtfCode, this);
}

void DesignerFrame::Close() {
  detach();
  hide();
  // Close usually runs inside a signal from an action the frame owns, so deleting at once would
  // destroy the sender in mid-call. The frame still exists while closed_ runs.
  deleteLater();
  if (closed_) closed_();
}

// The frame has no parent and deletes itself after its Close command, so the returned pointer is
// good only until then. The main window is captured as a plain pointer and must outlive the frame.
DesignerFrame* openDesigner(Host& host, QWidget* mainWindow, DesignerLook look) {
  DesignerState& state = designerState();
  mainWindow->hide();
  state.model.dlgName.clear();
  auto* frame = new DesignerFrame(state, host, look, [mainWindow] { mainWindow->show(); });
  frame->flgBeg = false;
  frame->show();
  return frame;
}

}  // namespace ql::design
